#include "port/serial_port.hpp"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <limits>
#include <linux/serial.h>
#include <string_view>
#include <sys/ioctl.h>

#include "port/system_reason.hpp"
#include "text/cp1251.hpp"
#include "text/cp1251_literal.hpp"

namespace didada {
namespace {

using namespace didada::literals;

constexpr int kOpenFlags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
constexpr std::int64_t kPollPeriodNs = 1'000'000;      // the fallback polling of TIOCMGET
constexpr std::int64_t kReopenPeriodNs = 500'000'000;  // how often an unplugged device is looked for
constexpr std::int64_t kNsPerMs = 1'000'000;
constexpr LineLevels kNoSignal{};  // what an unplugged adapter is heard as

struct ReasonRow {
  int errorNumber;
  std::string_view reason;
};

// First matching row wins.
constexpr ReasonRow kReasons[] = {
    {ENOENT, "нет такого устройства (подключён ли адаптер?)"_w},
    {ENODEV, "нет такого устройства"_w},
    {ENXIO, "нет такого устройства"_w},
    {EACCES, "нет прав доступа: пользователь должен быть в группе dialout"_w},
    {EPERM, "нет прав доступа: пользователь должен быть в группе dialout"_w},
    {EBUSY, "порт занят другой программой"_w},
    {ENOTTY, "это не последовательный порт с линиями модема (псевдотерминал или другое устройство)"_w},
    {EINVAL, "это не последовательный порт с линиями модема (псевдотерминал или другое устройство)"_w},
    {EISDIR, "это папка, а не устройство"_w},
    {EIO, "устройство не отвечает (адаптер отключён?)"_w},
};

// Drivers that report a line as always on, whatever the wire carries.
struct StuckLine {
  std::string_view driver;
  ModemLine line;
};
constexpr StuckLine kStuckLines[] = {
    {"cdc_acm", ModemLine::Cts},
};

constexpr std::string_view kNotePrefix = "didada: "_w;
constexpr std::string_view kNoWaitNote =
    ": драйвер не сообщает об изменениях линий (TIOCMIWAIT), вход опрашивается каждую миллисекунду"_w;
constexpr std::string_view kStuckNote =
    " всегда показывает CTS включённым: сигнал на CTS не принимается, подключите его к DSR или DCD (in=dsr, in=dcd)"_w;
constexpr std::string_view kUnpluggedNote =
    ": адаптер отключён, ключ отпущен; порт откроется снова, когда он вернётся"_w;
constexpr std::string_view kBackNote = ": адаптер снова подключён"_w;

std::string ReasonFor(int errorNumber) {
  for (const ReasonRow& row : kReasons) {
    if (row.errorNumber == errorNumber) return std::string(row.reason);
  }
  return SystemReason(errorNumber, SystemReasonKind::Device);
}

bool IsUnplugging(int errorNumber) { return errorNumber == EIO || errorNumber == ENODEV || errorNumber == ENXIO; }

void* MaskArgument(int mask) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(mask)); }

// open, then the three steps every opening (the first and each reopening) takes; -1 with errno
// and the failed step's name.
// `counts` is taken before the level, so an edge between the two shows as a count not yet seen
// (nullopt: the driver keeps no counts).
int OpenDevice(SerialSystem& system, const std::string& device, int supplyBit, const char*& failedStep, int& modemBits,
               std::optional<serial_icounter_struct>& counts) {
  failedStep = "open";
  const int fd = system.Open(device.c_str(), kOpenFlags);
  if (fd < 0) return -1;
  const auto undo = [&](const char* step) {
    const int errorNumber = errno;
    system.Close(fd);
    errno = errorNumber;
    failedStep = step;
    return -1;
  };
  // Linux raised DTR and RTS on open: a transmitter keyed on either is down until this call.
  int both = TIOCM_DTR | TIOCM_RTS;
  if (system.Ioctl(fd, TIOCMBIC, &both) < 0) return undo("TIOCMBIC");
  if (system.Ioctl(fd, TIOCEXCL, nullptr) < 0) return undo("TIOCEXCL");
  if (supplyBit != 0 && system.Ioctl(fd, TIOCMBIS, &supplyBit) < 0) return undo("TIOCMBIS");
  serial_icounter_struct taken{};
  counts.reset();
  if (system.Ioctl(fd, TIOCGICOUNT, &taken) == 0) counts = taken;
  if (system.Ioctl(fd, TIOCMGET, &modemBits) < 0) return undo("TIOCMGET");
  return fd;
}

}  // namespace

PortResult<SerialPort> SerialPort::Open(const SerialOptions& options, SerialSystem& system) {
  const char* step = nullptr;
  int modemBits = 0;
  std::optional<serial_icounter_struct> counts;
  const int fd = OpenDevice(system, options.device, ModemLineBit(options.supplyLine), step, modemBits, counts);
  if (fd < 0) {
    const int errorNumber = errno;
    return PortError{Utf8ToCp1251Dropping(options.device), ReasonFor(errorNumber), SystemErrorDetail(step, errorNumber),
                     PortErrorKind::SerialDevice, DeviceIsMissing(errorNumber)};
  }
  auto port = std::unique_ptr<SerialPort>(new SerialPort(options, system, fd));
  port->TakeCounts(counts);
  port->Publish(modemBits, system.NowNs());
  port->input_ = std::jthread([raw = port.get()](std::stop_token stop) { raw->InputThread(std::move(stop)); });
  return port;
}

SerialPort::SerialPort(const SerialOptions& options, SerialSystem& system, int fd)
    : options_(options),
      system_(system),
      fd_(fd),
      keyBit_(ModemLineBit(options.keyLine)),
      pttBit_(ModemLineBit(options.pttLine)),
      inputMask_(ModemLineBit(options.inputLine) | ModemLineBit(options.frequencyLine) | ModemLineBit(options.ditLine) |
                 ModemLineBit(options.dahLine) | ModemLineBit(options.handKeyLine)),
      leadNs_(options.lead.count() * kNsPerMs),
      tailNs_(options.tail.count() * kNsPerMs),
      output_(std::make_unique<OutputChange[]>(kOutputCapacity)) {
  for (const StuckLine& stuck : kStuckLines) {
    if (stuck.line != options.inputLine) continue;
    const std::string driver = system_.DriverName(options.device);
    if (driver != stuck.driver) continue;
    system_.Note(Cp1251ToUtf8(std::string(kNotePrefix) + Utf8ToCp1251Dropping(options.device) + " (" +
                              std::string(stuck.driver) + ")" + std::string(kStuckNote)));
    polling_.store(true, std::memory_order_relaxed);
  }
}

SerialPort::~SerialPort() {
  int lines = keyBit_ | pttBit_;
  system_.Ioctl(fd_, TIOCMBIC, &lines);
  // A stop request alone cannot end a TIOCMIWAIT. The interruption is repeated because one
  // that lands just before the thread enters the wait is lost.
  input_.request_stop();
  while (!inputDone_.load(std::memory_order_acquire)) {
    system_.Interrupt(input_.native_handle());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  input_.join();
  system_.Close(fd_);
}

// ---- input thread ----

void SerialPort::TakeCounts(const std::optional<serial_icounter_struct>& counts) {
  haveCounts_ = counts.has_value();
  if (!counts) return;
  lastCounts_[0] = counts->cts;
  lastCounts_[1] = counts->dsr;
  lastCounts_[2] = counts->dcd;
}

void SerialPort::InputThread(std::stop_token stop) {
  std::int64_t deadlineNs = system_.NowNs();
  while (!stop.stop_requested()) {
    if (unplugged_.load(std::memory_order_relaxed)) {
      TryReopen();
      if (unplugged_.load(std::memory_order_relaxed)) system_.SleepUntilNs(system_.NowNs() + kReopenPeriodNs);
      deadlineNs = system_.NowNs();
    } else if (!polling_.load(std::memory_order_relaxed)) {
      if (!WaitForChange(stop)) {
        polling_.store(true, std::memory_order_relaxed);
        system_.Note(
            Cp1251ToUtf8(std::string(kNotePrefix) + Utf8ToCp1251Dropping(options_.device) + std::string(kNoWaitNote)));
        deadlineNs = system_.NowNs();
      }
    } else {
      PollOnce(deadlineNs);
    }
  }
  inputDone_.store(true, std::memory_order_release);
}

bool SerialPort::WaitForChange(std::stop_token& stop) {
  // TIOCMIWAIT waits for a change after the call begins: an edge that came while the last one
  // was being handled shows only in the counts, and is taken now instead of at the next edge.
  bool pending = false;
  serial_icounter_struct atEntry{};
  if (haveCounts_ && system_.Ioctl(fd_, TIOCGICOUNT, &atEntry) == 0) {
    pending = ((inputMask_ & TIOCM_CTS) && atEntry.cts != lastCounts_[0]) ||
              ((inputMask_ & TIOCM_DSR) && atEntry.dsr != lastCounts_[1]) ||
              ((inputMask_ & TIOCM_CD) && atEntry.dcd != lastCounts_[2]);
  }
  const int waited = pending ? 0 : system_.Ioctl(fd_, TIOCMIWAIT, MaskArgument(inputMask_));
  const std::int64_t nowNs = system_.NowNs();
  if (waited < 0) {
    const int errorNumber = errno;
    if (errorNumber == EINTR || stop.stop_requested()) return true;
    if (IsUnplugging(errorNumber)) {
      OnUnplugged(errorNumber);
      return true;
    }
    return false;  // EINVAL, ENOTTY: the driver has no TIOCMIWAIT
  }

  int changes[3] = {0, 0, 0};  // edges the driver counted since the last wake-up
  serial_icounter_struct counts{};
  if (haveCounts_ && system_.Ioctl(fd_, TIOCGICOUNT, &counts) == 0) {
    const int now[3] = {counts.cts, counts.dsr, counts.dcd};
    for (int i = 0; i < 3; ++i) {
      changes[i] = now[i] - lastCounts_[i];
      lastCounts_[i] = now[i];
    }
  }
  int modemBits = 0;
  if (system_.Ioctl(fd_, TIOCMGET, &modemBits) < 0) {
    const int errorNumber = errno;
    if (IsUnplugging(errorNumber)) OnUnplugged(errorNumber);
    return true;
  }

  // Every counted edge beyond the one the level shows was never seen: a pulse shorter than a
  // wake-up, or two changes in one.
  const std::optional<LineLevels> before = lastLevels_;
  Publish(modemBits, nowNs);
  if (haveCounts_ && before) {
    const ModemLine lines[3] = {ModemLine::Cts, ModemLine::Dsr, ModemLine::Dcd};
    const LineLevels after = *lastLevels_;
    for (int i = 0; i < 3; ++i) {
      int seen = 0;
      if (lines[i] == options_.inputLine) {
        seen = before->signal != after.signal ? 1 : 0;
      } else if (lines[i] == options_.frequencyLine) {
        seen = before->counter != after.counter ? 1 : 0;
      } else {
        continue;
      }
      if (changes[i] > seen) missedEdges_.fetch_add(changes[i] - seen, std::memory_order_relaxed);
    }
  }
  return true;
}

void SerialPort::PollOnce(std::int64_t& deadlineNs) {
  deadlineNs += kPollPeriodNs;
  system_.SleepUntilNs(deadlineNs);
  int modemBits = 0;
  const int read = system_.Ioctl(fd_, TIOCMGET, &modemBits);
  const std::int64_t nowNs = system_.NowNs();
  // Far behind (a suspended machine, a stop): start the period afresh rather than catch up.
  if (nowNs - deadlineNs > 100 * kPollPeriodNs) deadlineNs = nowNs;
  if (read < 0) {
    const int errorNumber = errno;
    if (IsUnplugging(errorNumber)) OnUnplugged(errorNumber);
    return;
  }
  Publish(modemBits, nowNs);
}

void SerialPort::OnUnplugged(int errorNumber) {
  if (unplugged_.exchange(true, std::memory_order_relaxed)) return;
  system_.Note(Cp1251ToUtf8(std::string(kNotePrefix) + Utf8ToCp1251Dropping(options_.device) +
                            std::string(kUnpluggedNote) + " (" + SystemErrorDetail("", errorNumber).substr(2) + ")"));
  const std::int64_t nowNs = system_.NowNs();
  if (lastLevels_ != kNoSignal) {
    HandOver(TimedLevels{nowNs, kNoSignal});
    lastLevels_ = kNoSignal;
  }
}

void SerialPort::TryReopen() {
  const char* step = nullptr;
  int modemBits = 0;
  std::optional<serial_icounter_struct> counts;
  const int fd = OpenDevice(system_, options_.device, ModemLineBit(options_.supplyLine), step, modemBits, counts);
  if (fd < 0) return;
  const int moved = system_.Dup3(fd, fd_, O_CLOEXEC);
  system_.Close(fd);
  if (moved < 0) return;
  TakeCounts(counts);
  reopenings_.fetch_add(1, std::memory_order_release);
  system_.Note(Cp1251ToUtf8(std::string(kNotePrefix) + Utf8ToCp1251Dropping(options_.device) + std::string(kBackNote)));
  Publish(modemBits, system_.NowNs());
  unplugged_.store(false, std::memory_order_release);
}

LineLevels SerialPort::LevelsOf(int modemBits) const {
  const bool asserted = (modemBits & ModemLineBit(options_.inputLine)) != 0;
  const auto closed = [&](ModemLine line) {
    return line != ModemLine::None && ((modemBits & ModemLineBit(line)) != 0) != options_.paddleInvert;
  };
  LineLevels levels;
  levels.signal = asserted != options_.invert;
  levels.counter = options_.frequencyLine != ModemLine::None && (modemBits & ModemLineBit(options_.frequencyLine)) != 0;
  levels.dit = closed(options_.ditLine);
  levels.dah = closed(options_.dahLine);
  levels.handKey = closed(options_.handKeyLine);
  return levels;
}

void SerialPort::Publish(int modemBits, std::int64_t timeNs) {
  const LineLevels levels = LevelsOf(modemBits);
  if (lastLevels_ == levels) return;
  lastLevels_ = levels;
  HandOver(TimedLevels{timeNs, levels});
}

void SerialPort::HandOver(const TimedLevels& change) {
  if (!ring_.Push(change)) missedEdges_.fetch_add(1, std::memory_order_relaxed);
  inputWake_.Notify();
}

// ---- worker ----

std::optional<TimedLevels> SerialPort::NextTimedLevels(std::int64_t untilNs) {
  const std::optional<TimedLevels> next = ring_.Peek();
  if (!next || next->timeNs > untilNs) return std::nullopt;
  ring_.Pop();
  return next;
}

std::int64_t SerialPort::OnPassTime(std::int64_t passTimeNs) {
  lastPassNs_ = passTimeNs == kNever ? system_.NowNs() : passTimeNs;
  ServiceOutput(lastPassNs_);
  if (outputSize_ > 0) return output_[outputHead_].dueNs;
  if (pttUp_ && !requestedDown_) return pttDownNs_;
  return kNever;
}

void SerialPort::WriteLines(unsigned long request, int bits) {
  int argument = bits;
  // A failed write has nowhere to go from the worker: an unplugging is noted by the input
  // thread, and after a reopening every line is written afresh.
  if (system_.Ioctl(fd_, request, &argument) < 0) {
    writtenBits_ = -1;
    return;
  }
  if (writtenBits_ < 0) writtenBits_ = 0;
  writtenBits_ = request == TIOCMBIS ? (writtenBits_ | bits) : (writtenBits_ & ~bits);
}

void SerialPort::SetKeyingLine(bool keyDown) {
  const std::int64_t nowNs = lastPassNs_ != 0 ? lastPassNs_ : system_.NowNs();
  if (pttBit_ == 0) {
    ServiceOutput(nowNs);
    if (writtenBits_ >= 0 && ((writtenBits_ & keyBit_) != 0) == keyDown) return;
    WriteLines(keyDown ? TIOCMBIS : TIOCMBIC, keyBit_);
    return;
  }

  if (keyDown == requestedDown_) return;
  requestedDown_ = keyDown;
  if (keyDown) {
    if (!pttUp_) WriteLines(TIOCMBIS, pttBit_);
    pttUp_ = true;
  } else {
    pttDownNs_ = nowNs + leadNs_ + tailNs_;
  }
  if (outputSize_ == kOutputCapacity) {
    // Cannot happen at any speed the keyer makes within the longest lead; were it to, the
    // oldest change goes out early rather than the newest being lost.
    const OutputChange& oldest = output_[outputHead_];
    WriteLines(oldest.keyDown ? TIOCMBIS : TIOCMBIC, keyBit_);
    outputHead_ = (outputHead_ + 1) % kOutputCapacity;
    --outputSize_;
  }
  output_[(outputHead_ + outputSize_) % kOutputCapacity] = OutputChange{nowNs + leadNs_, keyDown};
  ++outputSize_;
  ServiceOutput(nowNs);
}

void SerialPort::ServiceOutput(std::int64_t nowNs) {
  const std::uint32_t reopenings = reopenings_.load(std::memory_order_acquire);
  if (reopenings != seenReopenings_) {
    // The reopened device starts with every line clear.
    seenReopenings_ = reopenings;
    writtenBits_ = 0;
    if (pttUp_) WriteLines(TIOCMBIS, pttBit_);
  }
  if (pttBit_ == 0) return;
  while (outputSize_ > 0 && output_[outputHead_].dueNs <= nowNs) {
    const bool down = output_[outputHead_].keyDown;
    outputHead_ = (outputHead_ + 1) % kOutputCapacity;
    --outputSize_;
    if (writtenBits_ < 0 || ((writtenBits_ & keyBit_) != 0) != down) WriteLines(down ? TIOCMBIS : TIOCMBIC, keyBit_);
  }
  if (pttUp_ && outputSize_ == 0 && !requestedDown_ && nowNs >= pttDownNs_) {
    WriteLines(TIOCMBIC, pttBit_);
    pttUp_ = false;
  }
}

void SerialPort::ReleaseKeyNow() noexcept {
  int lines = keyBit_ | pttBit_;
  system_.Ioctl(fd_, TIOCMBIC, &lines);
}

}  // namespace didada
