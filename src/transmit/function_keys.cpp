/*
 * Compares each poll with the state stored by the previous one, then replaces it.
 */
#include "transmit/function_keys.hpp"

namespace didada {

std::vector<int> FunctionKeyPoller::Poll(const std::array<bool, 12>& down) {
  std::vector<int> pressed;
  for (int i = 0; i < 12; ++i) {
    if (down[i] && !last_[i]) pressed.push_back(i);
    last_[i] = down[i];
  }
  return pressed;
}

}  // namespace didada
