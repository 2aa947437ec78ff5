/*
 * Holds the process-wide planner lock, constructed on first use.
 */
#include "audio/fftw_planner.hpp"

namespace didada {

std::mutex& FftwPlannerMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace didada
