#pragma once

// A WinKeyer on a pty, from the host protocol: enough of it for the station's port to open it,
// fill its buffer under flow control, clear it, and hear its paddle and speed pot. It keys one
// buffered sign every `perSign` unless held, and records what it keyed.
#include <chrono>
#include <deque>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace didada::testing {

class WinKeyerEmulator {
 public:
  static constexpr std::size_t kBufferBytes = 128;
  static constexpr std::size_t kFullAt = kBufferBytes * 2 / 3;  // XOFF from here
  static constexpr std::size_t kRoomAt = kBufferBytes / 3;      // and off again below this

  explicit WinKeyerEmulator(std::chrono::milliseconds perSign = std::chrono::milliseconds(2), bool answers = true)
      : perSign_(perSign), answers_(answers) {
    char name[128] = {};
    openpty(&master_, &slave_, name, nullptr, nullptr);
    device_ = name;
    termios raw{};
    tcgetattr(slave_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
  }
  ~WinKeyerEmulator() {
    thread_.request_stop();
    thread_.join();
    close(master_);
    close(slave_);
  }

  const std::string& Device() const { return device_; }

  // The operator's paddle: it breaks in (the buffer is cleared, the status says so), and its
  // letters come back when paddle echo is on.
  void Paddle(const std::string& letters) {
    const std::lock_guard lock(mutex_);
    buffer_.clear();
    bufferBytes_ = 0;
    full_ = false;
    Write(std::string(1, static_cast<char>(0xC2)));
    if (paddleEcho_) Write(letters);
    Status();
  }
  // The speed pot at `position` (0..63 of its range).
  void Pot(int position) {
    const std::lock_guard lock(mutex_);
    Write(std::string(1, static_cast<char>(0x80 | (position & 0x3F))));
  }
  // Held: nothing is keyed, so the buffer fills.
  void Hold(bool held) {
    const std::lock_guard lock(mutex_);
    held_ = held;
  }

  struct State {
    bool hostOpen = false;
    int version = 23;
    int wpm = 0;
    bool paddleEcho = false;
    int keyMode = 0;  // the mode byte's bits 5-4: 0 iambic B, 1 iambic A, 2 ultimatic, 3 bug
    bool swap = false;
    int dahRatio = 50;
    int switchpoint = 50;
    int farnsworth = 0;
    std::string keyed;  // letters; merged pairs as "[AB]"; buffered key-downs as "{seconds}"
    std::size_t buffered = 0;
    std::size_t mostBuffered = 0;
    bool overrun = false;
    int fullReports = 0;  // XOFF status bytes sent
    int clears = 0;
  };
  State Now() {
    const std::lock_guard lock(mutex_);
    State state = state_;
    state.buffered = bufferBytes_;
    return state;
  }

 private:
  // Bytes each host command takes after its own; 0x00 is read by sub-command.
  static int ArgumentsOf(unsigned char command) {
    static constexpr int kArguments[0x20] = {0, 1, 1, 1, 2, 3, 1, 0, 0, 1, 0, 1, 1, 1, 1, 15,
                                             1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 2, 1, 1, 0, 0};
    return command < 0x20 ? kArguments[command] : 0;
  }

  void Write(const std::string& bytes) { static_cast<void>(write(master_, bytes.data(), bytes.size())); }

  void Status() { Write(std::string(1, static_cast<char>(0xC0 | (full_ ? 0x01 : 0) | (bufferBytes_ > 0 ? 0x04 : 0)))); }

  void UpdateFull() {
    const bool full = full_ ? bufferBytes_ >= kRoomAt : bufferBytes_ >= kFullAt;
    if (full == full_) return;
    full_ = full;
    if (full) ++state_.fullReports;
    Status();
  }

  void Buffer(std::string token, std::size_t bytes) {
    if (!state_.hostOpen) return;
    buffer_.push_back({std::move(token), bytes});
    bufferBytes_ += bytes;
    state_.overrun = state_.overrun || bufferBytes_ > kBufferBytes;
    state_.mostBuffered = std::max(state_.mostBuffered, bufferBytes_);
    UpdateFull();
  }

  void Command(const std::string& c) {
    const auto byte = [&c](std::size_t i) { return static_cast<unsigned char>(c[i]); };
    switch (byte(0)) {
      case 0x00:
        if (c.size() > 1 && byte(1) == 0x02) {
          state_.hostOpen = true;
          Write(std::string(1, static_cast<char>(state_.version)));
        } else if (c.size() > 1 && byte(1) == 0x03) {
          state_.hostOpen = false;
        } else if (c.size() > 2 && byte(1) == 0x04) {
          Write(c.substr(2, 1));
        }
        break;
      case 0x02:
        state_.wpm = byte(1);
        break;
      case 0x0A:
        buffer_.clear();
        bufferBytes_ = 0;
        ++state_.clears;
        UpdateFull();
        break;
      case 0x0E:
        state_.paddleEcho = (byte(1) & 0x40) != 0;
        state_.keyMode = (byte(1) >> 4) & 0x03;
        state_.swap = (byte(1) & 0x08) != 0;
        paddleEcho_ = state_.paddleEcho;
        break;
      case 0x0D:
        state_.farnsworth = byte(1);
        break;
      case 0x12:
        state_.switchpoint = byte(1);
        break;
      case 0x17:
        state_.dahRatio = byte(1);
        break;
      case 0x19:
        Buffer("{" + std::to_string(byte(1)) + "}", 2);
        break;
      case 0x1B:
        Buffer("[" + c.substr(1, 2) + "]", 3);
        break;
      default:
        break;
    }
  }

  // A whole command collected from the host's bytes.
  std::size_t Needed(const std::string& c) const {
    const auto first = static_cast<unsigned char>(c[0]);
    if (first >= 0x20) return 1;
    if (first != 0x00) return 1 + static_cast<std::size_t>(ArgumentsOf(first));
    if (c.size() < 2) return 2;
    return c[1] == 0x04 ? 3 : 2;
  }

  void OnHostBytes(const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      pending_ += bytes[i];
      if (pending_.size() < Needed(pending_)) continue;
      if (static_cast<unsigned char>(pending_[0]) >= 0x20) {
        Buffer(pending_, 1);
      } else if (answers_) {
        Command(pending_);
      }
      pending_.clear();
    }
  }

  void Run(std::stop_token stop) {
    while (!stop.stop_requested()) {
      pollfd readable{master_, POLLIN, 0};
      if (poll(&readable, 1, static_cast<int>(perSign_.count())) == 1 && (readable.revents & POLLIN)) {
        char bytes[256];
        const ssize_t n = read(master_, bytes, sizeof(bytes));
        const std::lock_guard lock(mutex_);
        if (n > 0) OnHostBytes(bytes, static_cast<std::size_t>(n));
        continue;
      }
      const std::lock_guard lock(mutex_);
      if (held_ || buffer_.empty()) continue;
      state_.keyed += buffer_.front().first;
      bufferBytes_ -= buffer_.front().second;
      buffer_.pop_front();
      UpdateFull();
    }
  }

  std::chrono::milliseconds perSign_;
  bool answers_;
  int master_ = -1;
  int slave_ = -1;
  std::string device_;
  std::mutex mutex_;
  State state_;
  bool paddleEcho_ = false;
  bool held_ = false;
  bool full_ = false;
  std::string pending_;
  std::deque<std::pair<std::string, std::size_t>> buffer_;
  std::size_t bufferBytes_ = 0;
  std::jthread thread_;
};

}  // namespace didada::testing
