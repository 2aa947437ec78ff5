#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>

#include "audio/recording_receive.hpp"
#include "audio/wav_reader.hpp"
#include "cli/cli_support.hpp"
#include "receive/receive_event.hpp"
#include "receive/receive_line.hpp"
#include "text/cp1251.hpp"
#include "translate/translate.hpp"
#include "transmit/language_switch.hpp"

namespace didada::cli {

LanguageMode ParseLanguage(std::string_view value);  // command_text.cpp

namespace {

// The receive path as the station's GUI thread applies it: pieces into the receive line, and
// at each word gap the translated text printed and the language switched. The same steps as
// the receive subcommand; both belong in the station's shared receive path.
class PrintingReceivePath final : public ReceiveSink {
 public:
  PrintingReceivePath(LanguageMode mode, TranslationSwitches switches) : mode_(mode), switches_(switches) {}

  void OnReceiveEvent(ReceiveEvent event) override {
    if (event != ReceiveEvent::WordGap) {
      line_.AppendPiece(PieceText(event), mode_);
      return;
    }
    const std::string text = TranslateReceivedText(line_.TakeText(), switches_);
    PrintLine(text);
    if (HasRussianSwitchLetter(text)) mode_ = LanguageMode::Russian;
  }

 private:
  LanguageMode mode_;
  TranslationSwitches switches_;
  ReceiveLine line_;
};

double ParsePitch(std::string_view value) {
  double hz = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), hz);
  if (error != std::errc() || end != value.data() + value.size() || hz < PitchSearch::kLowestPitchHz ||
      hz > PitchSearch::kHighestPitchHz) {
    throw InputError("--pitch must be a frequency from 300 to 1200 Hz, not " + std::string(value));
  }
  return hz;
}

}  // namespace

int RunAudio(Args args) {
  if (WantsHelp(args)) {
    std::puts(
        "usage: didada-cli audio [--lang ru|en] [--q] [--rl] [--pitch HZ] [--regenerate] FILE.wav\n"
        "Decodes the CW tone in a WAV recording (mono or stereo, 8-48 kHz, 16-bit PCM or float) as fast\n"
        "as the machine allows: the tone detector's key edges go through the station loop and the\n"
        "receiver, and each text closed by a word gap is printed (translated as --q and --rl say), as\n"
        "the receive command does. The pitch is searched in 300-1200 Hz unless --pitch fixes it.\n"
        "--regenerate pulls each element's length towards whole units of the received speed (within\n"
        "half a unit), which keeps a weak, noisy signal's letters together.");
    return 0;
  }
  constexpr std::array<std::string_view, 2> kValues = {"--lang", "--pitch"};
  constexpr std::array<std::string_view, 3> kFlags = {"--q", "--rl", "--regenerate"};
  const ParsedArgs parsed = ParseArgs(args, kValues, kFlags);
  if (parsed.positional.size() != 1) throw InputError("expects one FILE.wav");
  const LanguageMode mode = ParseLanguage(parsed.Value("--lang", "ru"));
  RecordingReceiveOptions options;
  if (parsed.Has("--pitch")) options.detector.fixedPitchHz = ParsePitch(parsed.Value("--pitch", ""));
  if (parsed.Has("--regenerate")) options.detector.regenerate = kRegenerateFraction;

  auto opened = WavReader::Open(std::filesystem::path(std::string(parsed.positional[0])));
  if (const auto* error = std::get_if<AudioFileError>(&opened)) {
    std::string message = std::string(parsed.positional[0]) + ": " + Cp1251ToUtf8(error->reason);
    if (!error->detail.empty()) message += " (" + Cp1251ToUtf8(error->detail) + ")";
    throw InputError(message);
  }
  PrintingReceivePath path(mode, {parsed.Has("--q"), parsed.Has("--rl")});
  ReceiveRecording(*std::get<std::unique_ptr<WavReader>>(opened), path, options);
  std::fflush(stdout);
  return 0;
}

}  // namespace didada::cli
