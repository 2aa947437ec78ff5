#pragma once

#include <array>
#include <vector>

namespace didada {

// Edge detection for F1..F12, polled every 33 ms. Before the first poll every key counts as up;
// a held key acts once, and a release does nothing.
class FunctionKeyPoller {
 public:
  // down[i]: key F(i+1) held now. Returns the indices (0 = F1) that went from up to down since
  // the last poll, in the order F1..F12.
  std::vector<int> Poll(const std::array<bool, 12>& down);

 private:
  std::array<bool, 12> last_{};
};

}  // namespace didada
