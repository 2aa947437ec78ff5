#pragma once

#include <mutex>

namespace didada {

// fftw's planner is not thread-safe: every plan of the process is made and destroyed under
// this one lock (the station's ports, the tuning display and the pitch search each make theirs
// on their own thread); plans are executed without it.
std::mutex& FftwPlannerMutex();

}  // namespace didada
