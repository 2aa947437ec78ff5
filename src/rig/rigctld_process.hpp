#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

#include "base/result.hpp"
#include "rig/rig_error.hpp"

namespace didada {

// How to start rigctld for the operator. It always listens on 127.0.0.1 only, so the rig is
// never offered to the network.
struct RigctldOptions {
  int model = 1;       // hamlib's rig model number (rigctl -l); 1 is the dummy rig
  std::string device;  // the rig's serial device, e.g. /dev/ttyUSB0; empty: none (the dummy)
  int baud = 0;        // serial speed; 0: the model's default
  std::string port = "4532";
};

// One rigctld child process, started with an argument vector (never through a shell), stopped
// and reaped by Stop or at destruction. Owner thread only.
class RigctldProcess {
 public:
  RigctldProcess() = default;
  ~RigctldProcess();
  RigctldProcess(const RigctldProcess&) = delete;
  RigctldProcess& operator=(const RigctldProcess&) = delete;

  // Starts `program` (looked up in PATH when it has no "/") with the options, or says why
  // not. A process already started is stopped first.
  Result<void, RigError> Start(const RigctldOptions& options, const std::string& program = "rigctld");
  // SIGTERM, then SIGKILL if it has not ended within two seconds; always reaped.
  void Stop();
  // Whether the child is still running (reaps it if it has ended).
  bool Running();
  std::optional<pid_t> Pid() const { return pid_; }

 private:
  std::optional<pid_t> pid_;
};

// Whether these options can be passed to rigctld, and why not. Start passes them as
// rigctld -m 1 -r /dev/ttyUSB0 -s 9600 -T 127.0.0.1 -t 4532.
Result<void, RigError> CheckRigctldOptions(const RigctldOptions& options);

}  // namespace didada
