#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace didada {

// The station's three port operations (opening is OpenPort below). After opening, every call
// comes from the worker thread; a backend needs no locking unless it says otherwise.
class Port {
 public:
  virtual ~Port() = default;

  // Sets (key down) or clears bit 7 of the data shadow byte and writes the whole byte, also
  // when the state does not change.
  virtual void SetKeyingLine(bool keyDown) = 0;

  // The status register byte as the hardware presents it: bit 7 is the received signal
  // (0 = signal present), bit 6 the frequency counter's input. nullopt: no port access.
  virtual std::optional<std::uint8_t> ReadStatus() = 0;

  // Called once by the worker as the station loop starts: replays and the key log count
  // their time from here.
  virtual void OnLoopStart(std::chrono::steady_clock::time_point /*start*/) {}
};

// Which part of the port could not be opened; decides the first line of the message.
enum class PortErrorKind {
  Device,      // a parallel port device
  ReplayFile,  // the timing file of replay:FILE
  KeyLog,      // the --key-log file
};

// Every text is Windows-1251.
struct PortError {
  std::string device;  // the device or file as the operator named it
  std::string reason;  // what is wrong, in the station's words
  std::string detail;  // the system's own text or the offending line, e.g. "строка 3: mark 60xs"
  PortErrorKind kind = PortErrorKind::Device;
};

// The station's one message for a port that cannot be opened, Windows-1251, lines separated by
// "\n": «Не найдено устройство /dev/parport0 для работы с LPT! См. справку.», then the reason,
// then the detail when there is one.
std::string PortErrorMessage(const PortError& error);

// On failure `port` is still a usable Port without access (writes only change the shadow
// byte, ReadStatus returns nullopt), wrapped in the key log when one was asked for.
struct PortOpenResult {
  std::unique_ptr<Port> port;
  std::optional<PortError> error;
};

class PpdevSystem;

// portName, the --port value: "/dev/parportN" (empty means "/dev/parport0"; any other path is taken as a ppdev
// device, so udev links work), "loopback" or "replay:FILE"; paths in the file-name encoding.
// keyLogFile empty: no key log. A key log that cannot be created is an open failure too.
PortOpenResult OpenPort(std::string_view portName, const std::filesystem::path& keyLogFile);
// The same with the ppdev system calls going through `system`, which must outlive the port.
PortOpenResult OpenPort(std::string_view portName, const std::filesystem::path& keyLogFile, PpdevSystem& system);

}  // namespace didada
