/*
 * Turns a port choice into a Port and at most one PortError. The text overloads parse the value
 * and pass it to the PortSpec overload, which opens the sound part, the line part through
 * OpenLinePort, or both joined in a SplitPort, and puts the key log around the result last. Where
 * there is nothing to open, a NoAccessPort takes the place, so the later steps need no null
 * checks. Later failures are folded into the first error by AddError.
 */
#include "port/open_port.hpp"

#include <string>
#include <utility>

#include "port/key_log_port.hpp"
#include "port/loopback_port.hpp"
#include "port/no_access_port.hpp"
#include "port/ppdev_port.hpp"
#include "port/replay_port.hpp"
#include "port/serial_port.hpp"
#include "port/split_port.hpp"
#include "port/winkeyer_port.hpp"
#include "text/cp1251.hpp"
#include "text/cp1251_literal.hpp"

namespace didada {
namespace {

using namespace didada::literals;

// A second failure goes into the first one's message, so that neither is hidden.
void AddError(std::optional<PortError>& first, PortError second) {
  if (first) {
    // The second error is kept as finished text, since a PortError has room for one kind and one
    // device. PortErrorMessage prints the detail last, so the first failure still leads the
    // message.
    first->detail += std::string("\n"_w) + PortErrorMessage(second);
  } else {
    first = std::move(second);
  }
}

}  // namespace

// The kind picks the opening sentence, and `missing` its wording for the device kinds; the reason
// and the detail follow on lines of their own when they are not empty.
std::string PortErrorMessage(const PortError& error) {
  std::string message;
  switch (error.kind) {
    case PortErrorKind::Device:
      // The README's help is written for the parallel port: it is named only there.
      message = error.missing ? std::string("Не найдено устройство "_w) + error.device +
                                    std::string(" для работы с LPT! См. справку."_w)
                              : std::string("Устройство "_w) + error.device +
                                    std::string(" не удалось открыть для работы с LPT. См. справку."_w);
      break;
    case PortErrorKind::SerialDevice:
      message = error.missing ? std::string("Не найдено устройство "_w) + error.device +
                                    std::string(" для работы с COM-портом."_w)
                              : std::string("Устройство "_w) + error.device +
                                    std::string(" не удалось открыть для работы с COM-портом."_w);
      break;
    case PortErrorKind::AudioDevice:
      message = error.missing ? std::string("Не найдено звуковое устройство "_w) + error.device + "."
                              : std::string("Не удалось открыть звуковое устройство "_w) + error.device + ".";
      break;
    case PortErrorKind::ReplayFile:
      message = std::string("Не удалось прочитать запись сигнала "_w) + error.device + ".";
      break;
    case PortErrorKind::KeyLog:
      message = std::string("Не удалось создать протокол манипуляции "_w) + error.device + ".";
      break;
    case PortErrorKind::PortOptions:
      message = std::string("Ошибка в указании порта "_w) + error.device + ".";
      break;
  }
  if (!error.reason.empty()) message += "\n" + error.reason;
  if (!error.detail.empty()) message += "\n" + error.detail;
  return message;
}

PortOpenResult OpenLinePort(const LinePortSpec& line, PpdevSystem& system) {
  switch (line.kind) {
    case LinePortKind::Loopback:
      // Nothing is opened for a loopback, so this case has no error to report.
      return PortOpenResult{std::make_unique<LoopbackPort>(), std::nullopt};
    case LinePortKind::Replay:
      return OpenedOrNoAccess(ReplayPort::Open(std::filesystem::path(line.path)));
    case LinePortKind::Serial:
      return OpenedOrNoAccess(SerialPort::Open(line.serial, RealSerialSystem()));
    case LinePortKind::WinKeyer:
      return OpenedOrNoAccess(WinKeyerPort::Open(line.path));
    // Leaves the switch for the return below it, which gives the function a result on every path.
    case LinePortKind::Parallel:
      break;
  }
  return OpenedOrNoAccess(PpdevPort::Open(line.path, system, line.keyInput));
}

PortOpenResult OpenPort(const PortSpec& chosen, const std::filesystem::path& keyLogFile, PpdevSystem& system,
                        const SoundOpener& sound) {
  PortOpenResult result;
  if (chosen.sound) {
    if (sound) {
      result = sound(*chosen.sound);
    } else {
      result = PortOpenResult{std::make_unique<NoAccessPort>(),
                              PortError{Utf8ToCp1251Dropping(FormatSoundSpec(*chosen.sound)),
                                        std::string("звуковой вход здесь не поддерживается"_w),
                                        {},
                                        PortErrorKind::AudioDevice}};
    }
    if (chosen.line) {
      PortOpenResult key = OpenLinePort(*chosen.line, system);
      // Both halves go in even when one failed to open, so a sound failure does not stop the key
      // line from being opened, nor the reverse. Only the port is replaced here: result.error
      // still holds the sound's error, and the key's is added to it.
      result.port = std::make_unique<SplitPort>(std::move(result.port), std::move(key.port));
      if (key.error) AddError(result.error, std::move(*key.error));
    }
  } else if (chosen.line) {
    result = OpenLinePort(*chosen.line, system);
  } else {
    result = PortOpenResult{
        std::make_unique<NoAccessPort>(),
        PortError{{}, std::string("не выбран ни порт, ни звуковой вход"_w), {}, PortErrorKind::PortOptions}};
  }

  if (!keyLogFile.empty()) {
    // Open takes result.port by reference and moves from it only on success, so the failure branch
    // below still has a port to return. Coming after the choice above, the log also wraps a
    // SplitPort or a port without access.
    auto logged = KeyLogPort::Open(result.port, keyLogFile);
    // The port keeps working without the log; only the log is reported.
    if (logged) {
      result.port = std::move(*logged);
    } else {
      AddError(result.error, std::move(logged).error());
    }
  }
  return result;
}

PortOpenResult OpenPort(std::string_view portName, const std::filesystem::path& keyLogFile) {
  return OpenPort(portName, keyLogFile, RealPpdevSystem());
}

PortOpenResult OpenPort(std::string_view portName, const std::filesystem::path& keyLogFile, PpdevSystem& system) {
  auto chosen = ParsePortSpec(portName);
  // No sound opener is passed on, so a value with a sound part ends in the AudioDevice error of
  // the overload above.
  if (chosen) return OpenPort(*chosen, keyLogFile, system);
  const PortSpecError& error = chosen.error();
  // The offending part is shown when it is not the whole value.
  const std::string item = error.item == portName ? std::string() : Utf8ToCp1251Dropping(error.item);
  return PortOpenResult{std::make_unique<NoAccessPort>(),
                        PortError{Utf8ToCp1251Dropping(portName), error.reason, item, PortErrorKind::PortOptions}};
}

}  // namespace didada
