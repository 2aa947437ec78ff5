/*
 * Translates a --port value to a PortSpec and back, and words it for the operator. ParsePortSpec
 * first looks for a "+" that introduces a key port, then hands the pieces to ParseSound and
 * ParseLine, whose errors it passes on unchanged. The Format functions rebuild the value from the
 * same prefix constants the parser matches, so the two directions must be changed together. The
 * Label functions produce display text that is not meant to be parsed again.
 */
#include "port/port_spec.hpp"

#include <array>
#include <utility>

#include "text/cp1251.hpp"
#include "text/cp1251_literal.hpp"

namespace didada {
namespace {

using namespace didada::literals;

constexpr std::string_view kLoopback = "loopback";
constexpr std::string_view kReplayPrefix = "replay:";
constexpr std::string_view kSerialPrefix = "serial:";
constexpr std::string_view kWinKeyerPrefix = "winkeyer:";
constexpr std::string_view kAudio = "audio";
constexpr std::string_view kAudioPrefix = "audio:";
constexpr std::string_view kWavPrefix = "wav:";

constexpr std::string_view kUnknown =
    "неизвестный порт (/dev/parportN, serial:УСТРОЙСТВО, winkeyer:УСТРОЙСТВО, loopback, replay:ФАЙЛ, "
    "audio[:УСТРОЙСТВО], wav:ФАЙЛ)"_w;
constexpr std::string_view kNoReplayFile = "не указан файл: нужно replay:ФАЙЛ"_w;
constexpr std::string_view kNoWavFile = "не указан файл: нужно wav:ФАЙЛ"_w;
constexpr std::string_view kNoWinKeyer = "не указано устройство: нужно winkeyer:УСТРОЙСТВО"_w;
constexpr std::string_view kBadSerial = "неверные параметры порта: "_w;
constexpr std::string_view kUnknownParallelOption =
    "после имени параллельного порта можно указать только ,paddle (контакты на выводах 12 и 13) или "
    ",handkey (ключ на выводе 12)"_w;
constexpr std::string_view kPaddle = "paddle";
constexpr std::string_view kHandKey = "handkey";
constexpr std::string_view kSoundAsKey = "после «+» нужен порт ключа, а не звуковой вход"_w;

// How a line port's value begins, in matching order: `exact` values are the whole text.
struct LineStart {
  std::string_view text;
  bool exact;
  LinePortKind kind;
};
// Both ParseLine and KeySplit rely on this table, so a new row also changes where a sound value is
// split from its key port.
constexpr std::array kLineStarts = {
    LineStart{kLoopback, true, LinePortKind::Loopback},    LineStart{kReplayPrefix, false, LinePortKind::Replay},
    LineStart{kSerialPrefix, false, LinePortKind::Serial}, LineStart{kWinKeyerPrefix, false, LinePortKind::WinKeyer},
    LineStart{"/", false, LinePortKind::Parallel},
};

// The result points into kLineStarts, or is null when nothing matches. A bare "replay:" does
// match, which lets ParseLine report the missing file name instead of an unknown port; "loopback2"
// does not, because that row is exact.
const LineStart* FindLineStart(std::string_view value) {
  for (const LineStart& start : kLineStarts) {
    if (start.exact ? value == start.text : value.starts_with(start.text)) return &start;
  }
  return nullptr;
}

// "audio" has to be the whole text or be followed by a colon, so "audio2" is not a sound input.
bool IsSound(std::string_view value) {
  return value == kAudio || value.starts_with(kAudioPrefix) || value.starts_with(kWavPrefix);
}

Result<LinePortSpec, PortSpecError> ParseLine(std::string_view value) {
  const LineStart* start = FindLineStart(value);
  if (start == nullptr) {
    return PortSpecError{std::string(IsSound(value) ? kSoundAsKey : kUnknown), std::string(value)};
  }
  LinePortSpec line;
  line.kind = start->kind;
  // A new LinePortSpec already holds /dev/parport0. Left in place, it would stay in loopback and
  // serial specs, which never set the path, and make them compare unequal to specs built with an
  // empty one.
  line.path.clear();
  switch (start->kind) {
    case LinePortKind::Parallel: {
      // The first comma ends the path: "/dev/parport0,paddle" gives the path "/dev/parport0" and
      // the option "paddle". A trailing comma leaves an empty option, which is refused.
      const std::size_t comma = value.find(',');
      line.path = std::string(value.substr(0, comma));
      if (comma == std::string_view::npos) break;
      const std::string_view option = value.substr(comma + 1);
      if (option == kPaddle) {
        line.keyInput = PpdevKeyInput::Paddle;
      } else if (option == kHandKey) {
        line.keyInput = PpdevKeyInput::HandKey;
      } else {
        return PortSpecError{std::string(kUnknownParallelOption), std::string(value)};
      }
      break;
    }
    case LinePortKind::Loopback:
      break;
    case LinePortKind::Replay:
      line.path = std::string(value.substr(kReplayPrefix.size()));
      if (line.path.empty()) return PortSpecError{std::string(kNoReplayFile), std::string(value)};
      break;
    case LinePortKind::Serial: {
      auto parsed = ParseSerialOptions(value.substr(kSerialPrefix.size()));
      // The item here is the part ParseSerialOptions objected to, not the whole value as in the
      // other errors.
      if (!parsed) return PortSpecError{std::string(kBadSerial) + parsed.error().reason, parsed.error().item};
      line.serial = *std::move(parsed);
      break;
    }
    case LinePortKind::WinKeyer:
      line.path = std::string(value.substr(kWinKeyerPrefix.size()));
      if (line.path.empty()) return PortSpecError{std::string(kNoWinKeyer), std::string(value)};
      break;
  }
  return line;
}

// Expects a value that IsSound accepted, since whatever lacks the wav prefix is taken as a sound
// input. "audio:" with nothing after it gives an empty name, the same default input as "audio".
Result<SoundSpec, PortSpecError> ParseSound(std::string_view value) {
  if (value.starts_with(kWavPrefix)) {
    const std::string_view file = value.substr(kWavPrefix.size());
    if (file.empty()) return PortSpecError{std::string(kNoWavFile), std::string(value)};
    return SoundSpec{SoundKind::Recording, std::string(file)};
  }
  return SoundSpec{SoundKind::Input,
                   std::string(value.starts_with(kAudioPrefix) ? value.substr(kAudioPrefix.size()) : "")};
}

// The position of the "+" before the key port, or npos.
std::size_t KeySplit(std::string_view value) {
  // Tries the plus signs from right to left and takes the first one followed by a line port. In
  // "wav:a+b.wav+loopback" the plus at 11 is followed by "loopback", so the file is "a+b.wav"; in
  // "audio:USB+2" the text "2" starts no line port and the result is npos. The test for 0 ends the
  // search there, because plus - 1 would wrap to npos and find the same plus again.
  for (std::size_t plus = value.rfind('+'); plus != std::string_view::npos;
       plus = plus == 0 ? std::string_view::npos : value.rfind('+', plus - 1)) {
    if (FindLineStart(value.substr(plus + 1)) != nullptr) return plus;
  }
  return std::string_view::npos;
}

std::string Shown(std::string_view text) { return Utf8ToCp1251Dropping(text); }

}  // namespace

Result<PortSpec, PortSpecError> ParsePortSpec(std::string_view value) {
  if (value.empty()) return PortSpec{};
  PortSpec chosen;
  const std::size_t plus = KeySplit(value);
  // Without a sound input in front, the split is ignored and the whole value is one line port:
  // "replay:a+/b" names the file "a+/b". When KeySplit returns npos, substr takes the entire
  // value.
  if (!IsSound(value.substr(0, plus))) {
    auto line = ParseLine(value);
    if (!line) return std::move(line).error();
    chosen.line = std::move(*line);
    return chosen;
  }
  auto sound = ParseSound(value.substr(0, plus));
  if (!sound) return std::move(sound).error();
  chosen.sound = std::move(*sound);
  // PortSpec starts out with a parallel port as its line. Without the reset, plain "audio" would
  // also key /dev/parport0 instead of being receive only.
  chosen.line.reset();
  if (plus != std::string_view::npos) {
    auto line = ParseLine(value.substr(plus + 1));
    if (!line) return std::move(line).error();
    chosen.line = std::move(*line);
  }
  return chosen;
}

std::string FormatLinePortSpec(const LinePortSpec& line) {
  switch (line.kind) {
    case LinePortKind::Parallel:
      // The option is written back with its comma, in the form ParseLine splits; with no key input
      // the path stands alone.
      if (line.keyInput == PpdevKeyInput::Paddle) return line.path + "," + std::string(kPaddle);
      if (line.keyInput == PpdevKeyInput::HandKey) return line.path + "," + std::string(kHandKey);
      return line.path;
    case LinePortKind::Loopback:
      return std::string(kLoopback);
    case LinePortKind::Replay:
      return std::string(kReplayPrefix) + line.path;
    case LinePortKind::Serial:
      return std::string(kSerialPrefix) + FormatSerialOptions(line.serial);
    case LinePortKind::WinKeyer:
      return std::string(kWinKeyerPrefix) + line.path;
  }
  // Reached only if the kind holds a value outside the enumeration, as the switch returns for each
  // enumerator.
  return {};
}

std::string FormatSoundSpec(const SoundSpec& sound) {
  if (sound.kind == SoundKind::Recording) return std::string(kWavPrefix) + sound.name;
  // An empty name must be written without the colon to give the short form of the default input.
  if (sound.name.empty()) return std::string(kAudio);
  return std::string(kAudioPrefix) + sound.name;
}

std::string FormatPortSpec(const PortSpec& chosen) {
  std::string value;
  if (chosen.sound) value = FormatSoundSpec(*chosen.sound);
  if (chosen.line) {
    // The plus goes in only when a sound part precedes it, so a line port alone gets no leading
    // plus.
    if (!value.empty()) value += '+';
    value += FormatLinePortSpec(*chosen.line);
  }
  return value;
}

// The fixed words are already Windows-1251, while device and file names keep the encoding they
// were given in, so the names go through Shown before being joined.
std::string LinePortSpecLabel(const LinePortSpec& line) {
  switch (line.kind) {
    case LinePortKind::Parallel:
      if (line.keyInput == PpdevKeyInput::Paddle) {
        return std::string("параллельный порт "_w) + Shown(line.path) + std::string(" с манипулятором"_w);
      }
      if (line.keyInput == PpdevKeyInput::HandKey) {
        return std::string("параллельный порт "_w) + Shown(line.path) + std::string(" с ключом"_w);
      }
      return std::string("параллельный порт "_w) + Shown(line.path);
    case LinePortKind::Loopback:
      return std::string("петля: станция слышит себя (loopback)"_w);
    case LinePortKind::Replay:
      return std::string("запись сигнала "_w) + Shown(line.path);
    case LinePortKind::Serial:
      // The serial device comes from the serial options, since ParseLine leaves the path empty for
      // this kind.
      return std::string("COM-порт "_w) + Shown(line.serial.device);
    case LinePortKind::WinKeyer:
      return std::string("WinKeyer "_w) + Shown(line.path);
  }
  return {};
}

std::string SoundSpecLabel(const SoundSpec& sound) {
  if (sound.kind == SoundKind::Recording) return std::string("запись: "_w) + Shown(sound.name);
  if (sound.name.empty()) return std::string("звуковая карта (вход по умолчанию)"_w);
  return std::string("звуковая карта: "_w) + Shown(sound.name);
}

std::string PortSpecLabel(const PortSpec& chosen) {
  // With no sound the line port is labelled without the key wording, because it both receives and
  // keys; with neither part the label is empty.
  if (!chosen.sound) return chosen.line ? LinePortSpecLabel(*chosen.line) : std::string();
  std::string label = SoundSpecLabel(*chosen.sound);
  if (chosen.line) label += std::string(", ключ: "_w) + LinePortSpecLabel(*chosen.line);
  return label;
}

std::string PortSpecErrorText(const PortSpecError& error) {
  // Avoids a dangling colon when there is no offending part to quote.
  if (error.item.empty()) return error.reason;
  return error.reason + ": " + Shown(error.item);
}

}  // namespace didada
