#pragma once

#include <stop_token>
#include <thread>
#include <utility>

namespace didada {

// Owns the worker thread. Start, Stop and Running belong to the owning (GUI) thread. The
// destructor stops and joins, so a worker declared after the blocks its loop uses is gone
// before they are.
class StationWorker {
 public:
  StationWorker() = default;
  ~StationWorker() { Stop(); }
  StationWorker(const StationWorker&) = delete;
  StationWorker& operator=(const StationWorker&) = delete;

  // Runs loop.Run(stop_token) in a new thread; nothing while a thread runs. After Stop() it
  // may start again, on the same loop or another (a station that changes its port runs a new
  // loop on it). `loop` must outlive the thread (until Stop() or the destructor).
  template <class Loop>
  void Start(Loop& loop) {
    if (thread_.joinable()) return;
    thread_ = std::jthread([&loop](std::stop_token stop) { loop.Run(std::move(stop)); });
  }

  // Asks the loop to stop after its current pass and waits for it. Does nothing when the
  // thread is not running.
  void Stop() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    thread_.join();
  }

  bool Running() const { return thread_.joinable(); }

  // The running thread, for a benchmark that pins it to a core or reads its processor time.
  std::jthread::native_handle_type NativeHandle() { return thread_.native_handle(); }

 private:
  std::jthread thread_;
};

}  // namespace didada
