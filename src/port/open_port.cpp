#include "port/open_port.hpp"

#include <string>
#include <utility>

#include "port/key_log_port.hpp"
#include "port/loopback_port.hpp"
#include "port/no_access_port.hpp"
#include "port/open_serial_port.hpp"
#include "port/ppdev_port.hpp"
#include "port/replay_port.hpp"
#include "port/winkeyer_port.hpp"
#include "text/cp1251_literal.hpp"

namespace didada {
namespace {

using namespace didada::literals;

constexpr std::string_view kDefaultDevice = "/dev/parport0";
constexpr std::string_view kLoopback = "loopback";
constexpr std::string_view kReplayPrefix = "replay:";
constexpr std::string_view kSerialPrefix = "serial:";
constexpr std::string_view kUnknownParallelOption =
    "после имени параллельного порта можно указать только ,paddle (контакты на выводах 12 и 13) или "
    ",handkey (ключ на выводе 12)"_w;
constexpr std::string_view kWinKeyerPrefix = "winkeyer:";

}  // namespace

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

PortOpenResult OpenPort(std::string_view portName, const std::filesystem::path& keyLogFile) {
  return OpenPort(portName, keyLogFile, RealPpdevSystem());
}

PortOpenResult OpenPort(std::string_view portName, const std::filesystem::path& keyLogFile, PpdevSystem& system) {
  return OpenPort(portName, keyLogFile, system, {});
}

PortOpenResult OpenPort(std::string_view portName, const std::filesystem::path& keyLogFile, PpdevSystem& system,
                        const PortBackend& backend) {
  PortOpenResult result;
  std::optional<PortOpenResult> fromBackend = backend ? backend(portName) : std::nullopt;
  if (fromBackend) {
    result = std::move(*fromBackend);
  } else if (portName == kLoopback) {
    result.port = std::make_unique<LoopbackPort>();
  } else if (portName.starts_with(kSerialPrefix)) {
    result = OpenSerialPort(portName.substr(kSerialPrefix.size()));
  } else if (portName.starts_with(kWinKeyerPrefix)) {
    TakeOpened(WinKeyerPort::Open(std::string(portName.substr(kWinKeyerPrefix.size()))), result);
  } else if (portName.starts_with(kReplayPrefix)) {
    const std::string_view file = portName.substr(kReplayPrefix.size());
    if (file.empty()) {
      result.port = std::make_unique<NoAccessPort>();
      result.error = PortError{
          std::string(portName), std::string("не указан файл: нужно replay:ФАЙЛ"_w), {}, PortErrorKind::PortOptions};
    } else {
      TakeOpened(ReplayPort::Open(std::filesystem::path(file)), result);
    }
  } else {
    // "/dev/parport0,paddle" or ",handkey": contacts on the status lines.
    std::string_view device = portName.empty() ? kDefaultDevice : portName;
    PpdevKeyInput keyInput = PpdevKeyInput::None;
    if (const std::size_t comma = device.find(','); comma != std::string_view::npos) {
      const std::string_view option = device.substr(comma + 1);
      device = device.substr(0, comma);
      if (option == "paddle") {
        keyInput = PpdevKeyInput::Paddle;
      } else if (option == "handkey") {
        keyInput = PpdevKeyInput::HandKey;
      } else {
        result.port = std::make_unique<NoAccessPort>();
        result.error = PortError{std::string(portName), std::string(kUnknownParallelOption), {}, PortErrorKind::Device};
        return result;
      }
    }
    TakeOpened(PpdevPort::Open(std::string(device), system, keyInput), result);
  }

  if (!keyLogFile.empty()) {
    auto logged = KeyLogPort::Open(result.port, keyLogFile);
    if (auto* port = std::get_if<std::unique_ptr<KeyLogPort>>(&logged)) {
      result.port = std::move(*port);
    } else {
      PortError& logError = std::get<PortError>(logged);
      // The port keeps working without the log; only the log is reported.
      if (result.error) {
        // Both failed: one message, the port first; the log's failure is not hidden.
        result.error->detail += std::string("\n"_w) + PortErrorMessage(logError);
      } else {
        result.error = std::move(logError);
      }
    }
  }
  return result;
}

}  // namespace didada
