#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <vector>

namespace didada::testing {

// A PulseAudio daemon of the caller's own with a null sink `sink` (the default sink, its
// monitor the default source) and silent `extraSinks` beside it, in a private runtime folder:
// a test or a benchmark plays into it and records from it without a sound card, and stops
// only this daemon (through its folder) when it goes. Sets the process's PulseAudio
// environment, so one at a time.
class NullSinkServer {
 public:
  explicit NullSinkServer(const std::string& sink, const std::vector<std::string>& extraSinks = {}) {
    std::string folder = (std::filesystem::temp_directory_path() / "didada-pulse-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) return;
    folder_ = folder;
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", (folder_ + "/pulse").c_str(), 1);
    setenv("HOME", folder_.c_str(), 1);
    setenv("PULSE_SINK", sink.c_str(), 1);
    setenv("PULSE_SOURCE", (sink + ".monitor").c_str(), 1);
    std::string start = "pulseaudio -D --exit-idle-time=-1 -n --load='module-null-sink sink_name=" + sink + "'";
    for (const std::string& extra : extraSinks) start += " --load='module-null-sink sink_name=" + extra + "'";
    if (Run(start + " --load=module-native-protocol-unix >/dev/null 2>&1") != 0) return;
    for (int i = 0; i < 50 && !running_; ++i) {
      running_ = Run("pactl info >/dev/null 2>&1") == 0;
      if (!running_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ~NullSinkServer() {
    if (folder_.empty()) return;
    Run("pulseaudio --kill >/dev/null 2>&1");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  NullSinkServer(const NullSinkServer&) = delete;
  NullSinkServer& operator=(const NullSinkServer&) = delete;

  bool running() const { return running_; }

 private:
  // The daemon and its client without a preloaded shim of the caller's (the serial one).
  static int Run(const std::string& command) {
    const int status = std::system(("env -u LD_PRELOAD " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string folder_;
  bool running_ = false;
};

}  // namespace didada::testing
