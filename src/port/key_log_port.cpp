/*
 * Puts a log between the station and a port: a key write goes to the inner port first, then as a
 * time-stamped record into a ring, which a second thread turns into text and writes to the file.
 * Push and Drain share the ring through two counters that only grow, written_ moved by Push and
 * taken_ by Drain. Shutdown depends on its order: key-up record, stop request, join, close.
 */
#include "port/key_log_port.hpp"

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "port/system_reason.hpp"
#include "text/cp1251.hpp"

namespace didada {
namespace {

// Well under the promised 100 ms, so that a late wake-up still keeps it.
constexpr auto kWriterPeriod = std::chrono::milliseconds(50);

static_assert((KeyLogPort::kRingRecords & (KeyLogPort::kRingRecords - 1)) == 0, "the ring's size is a power of 2");

// The log exit() writes out: the first one open (the station has one).
std::atomic<KeyLogPort*> logAtExit{nullptr};

}  // namespace

PortResult<KeyLogPort> KeyLogPort::Open(std::unique_ptr<Port>& inner, const std::filesystem::path& file, Now now) {
  int fd;
  do {
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int errorNumber = errno;
    return PortError{Utf8ToCp1251Dropping(file.string()), SystemReason(errorNumber, SystemReasonKind::File),
                     SystemErrorDetail("open", errorNumber), PortErrorKind::KeyLog};
  }
  return std::unique_ptr<KeyLogPort>(new KeyLogPort(std::move(inner), fd, file.string(), now));
}

KeyLogPort::KeyLogPort(std::unique_ptr<Port> inner, int fd, std::string name, Now now)
    : inner_(std::move(inner)),
      fd_(fd),
      name_(std::move(name)),
      now_(now),
      start_(now()),
      ring_(new Record[kRingRecords]),
      writer_([this](std::stop_token stop) { WriterLoop(std::move(stop)); }) {
  // The handler is registered once per process, however many logs are opened; the exchange
  // succeeds only while the slot is empty, so a later log does not displace the first.
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(&KeyLogPort::WriteOutAtExit); });
  KeyLogPort* none = nullptr;
  logAtExit.compare_exchange_strong(none, this);
}

void KeyLogPort::WriteOutAtExit() {
  // The writer thread may still be running at this point; the mutex in Drain keeps the two from
  // taking the same records.
  if (KeyLogPort* log = logAtExit.load()) {
    std::string text;
    log->Drain(text);
  }
}

KeyLogPort::~KeyLogPort() {
  KeyLogPort* self = this;
  // Withdrawn before the teardown, so that a later exit() does not find a destroyed log; a slot
  // held by another log stays as it is.
  logAtExit.compare_exchange_strong(self, nullptr);
  SetKeyingLine(false);
  writer_.request_stop();
  writer_.join();  // its last round writes everything the ring still holds
  ::close(fd_);
  const std::uint64_t lost = lost_.load();
  if (lost != 0) {
    std::fprintf(stderr, "didada: %s: %llu records of the key log were lost (the writer fell behind)\n", name_.c_str(),
                 static_cast<unsigned long long>(lost));
  }
}

void KeyLogPort::SetKeyingLine(bool keyDown) {
  inner_->SetKeyingLine(keyDown);
  // Stamped after the inner port's write, so the time includes that call. Key down 1.5 ms after
  // start_ becomes the line `1500 1`.
  Push({std::chrono::duration_cast<std::chrono::microseconds>(now_() - start_).count(), keyDown});
}

void KeyLogPort::OnLoopStart(Clock::time_point start) {
  // Records pushed earlier keep their times from the opening, so the numbers in the file can step
  // back here.
  if (!loopStarted_) start_ = start;
  loopStarted_ = true;
  inner_->OnLoopStart(start);
}

std::unique_ptr<Port> KeyLogPort::ReplaceInner(std::unique_ptr<Port> inner) {
  std::swap(inner_, inner);
  return inner;
}

KeyLogPort::Problems KeyLogPort::problems() const { return {lost_.load(), writeError_.load()}; }

void KeyLogPort::Push(Record record) {
  const std::uint64_t at = written_.load(std::memory_order_relaxed);
  // The difference of the counters is the fill, and the mask below turns a count into a slot. With
  // taken_ at 0, counts 0 to 16383 fit and 16384 is dropped, as it would land on slot 0 again. The
  // acquire pairs with the release in Drain: a slot is reused only after it has been read.
  if (at - taken_.load(std::memory_order_acquire) >= kRingRecords) {
    lost_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  ring_[at & (kRingRecords - 1)] = record;
  written_.store(at + 1, std::memory_order_release);
}

void KeyLogPort::WriterLoop(std::stop_token stop) {
  std::mutex mutex;  // only for the timed wait; nobody else takes it
  std::condition_variable_any wake;
  std::string text;
  // A record takes at most 20 characters of number and 3 more, so a full ring fits without
  // reallocation.
  text.reserve(kRingRecords * 24);
  for (;;) {
    // Read before Drain: a stop that arrives during Drain brings one more round, so records pushed
    // before the request are still taken.
    const bool stopping = [&] {
      std::unique_lock lock(mutex);
      wake.wait_for(lock, stop, kWriterPeriod, [] { return false; });
      return stop.stop_requested();
    }();
    Drain(text);
    if (stopping) return;
  }
}

void KeyLogPort::Drain(std::string& text) {
  const std::lock_guard lock(drainMutex_);
  const std::uint64_t until = written_.load(std::memory_order_acquire);
  for (std::uint64_t at = taken_.load(std::memory_order_relaxed); at != until; ++at) {
    const Record record = ring_[at & (kRingRecords - 1)];
    char line[32];
    char* end = std::to_chars(line, line + sizeof line - 3, record.micros).ptr;
    *end++ = ' ';
    *end++ = record.keyDown ? '1' : '0';
    *end++ = '\n';
    text.append(line, end);
  }
  // The slots are given back before the file write, so a slow disk does not keep them occupied.
  taken_.store(until, std::memory_order_release);
  WriteOut(text);
}

void KeyLogPort::WriteOut(std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t got = ::write(fd_, text.data() + done, text.size() - done);
    if (got >= 0) {
      done += static_cast<std::size_t>(got);
      continue;
    }
    if (errno == EINTR) continue;
    const int errorNumber = errno;
    int none = 0;
    if (writeError_.compare_exchange_strong(none, errorNumber)) {
      std::fprintf(stderr, "didada: %s: the key log cannot be written: %s\n", name_.c_str(),
                   std::strerror(errorNumber));
    }
    break;  // these lines are lost; the next round tries again, the disk may have room by then
  }
  text.clear();
}

}  // namespace didada
