#pragma once

#include <cerrno>
#include <cstdint>
#include <linux/ppdev.h>
#include <string>
#include <sys/ioctl.h>
#include <vector>

#include "port/ppdev_port.hpp"

namespace didada::testing {

// A parallel port in memory behind the ppdev seam; any call can be made to fail with an errno.
class FakePpdev final : public PpdevSystem {
 public:
  static constexpr int kFd = 7;
  static constexpr unsigned long kOpen = 0;  // stands for open() in `failing`

  unsigned long failing = ~0ul;  // the request (or kOpen) that fails
  int failErrno = 0;
  std::uint8_t data = 0;
  std::uint8_t status = 0;
  std::vector<unsigned long> requests;  // every ioctl, in order
  std::vector<std::uint8_t> written;    // every PPWDATA byte
  std::string openedPath;
  int openFlags = 0;
  int closes = 0;

  int Open(const char* path, int flags) override {
    openedPath = path;
    openFlags = flags;
    return Fail(kOpen) ? -1 : kFd;
  }
  int Ioctl(int fd, unsigned long request, void* argument) override {
    requests.push_back(request);
    if (fd != kFd || Fail(request)) return -1;
    if (request == PPRDATA) *static_cast<unsigned char*>(argument) = data;
    if (request == PPRSTATUS) *static_cast<unsigned char*>(argument) = status;
    if (request == PPWDATA) {
      data = *static_cast<unsigned char*>(argument);
      written.push_back(data);
    }
    return 0;
  }
  int Close(int fd) override {
    if (fd == kFd) ++closes;
    errno = EIO;  // a close must not spoil the errno of the step that failed
    return 0;
  }

 private:
  bool Fail(unsigned long request) {
    if (request != failing) return false;
    errno = failErrno;
    return true;
  }
};

}  // namespace didada::testing
