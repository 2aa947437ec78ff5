/*
 * Decodes the CW tone of a WAV file and prints the text, by one of two routes. RunAudio turns the
 * options into decoder settings, opens the file and passes the reader on together with a sink.
 * With --receiver the sink is PrintingReceivePath, which gathers pieces up to a word gap;
 * otherwise it is PrintingDecodePath, which gathers signs up to the end of a text. Both translate
 * what they gathered and print it with PrintLine.
 */
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "audio/recording_decode.hpp"
#include "audio/recording_receive.hpp"
#include "audio/wav_reader.hpp"
#include "cli/cli_support.hpp"
#include "decode/decoded_text.hpp"
#include "receive/receive_event.hpp"
#include "receive/receive_line.hpp"
#include "text/cp1251.hpp"
#include "translate/translate.hpp"
#include "transmit/language_switch.hpp"

namespace didada::cli {

// Has to stay outside the unnamed namespace below: declared in there, it would name a different
// function, local to this file, and the link would fail.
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
      // A piece is read in the alphabet in force when it arrives, so a later switch does not
      // change pieces already in the line.
      line_.AppendPiece(PieceText(event), mode_);
      return;
    }
    const std::string text = TranslateReceivedText(line_.TakeText(), switches_);
    PrintLine(text);
    // The letter is looked for in the translated text, after printing, so the switch counts from
    // the next word on. It goes one way: nothing here sets the mode back, and a start in Russian
    // stays as it is.
    if (HasRussianSwitchLetter(text)) mode_ = LanguageMode::Russian;
  }

 private:
  LanguageMode mode_;
  TranslationSwitches switches_;
  ReceiveLine line_;
};

// The look-back decoder's texts, printed translated as each closes.
class PrintingDecodePath final : public DecodeSink {
 public:
  PrintingDecodePath(LanguageMode mode, bool fixedMode, TranslationSwitches switches)
      : text_(mode, fixedMode), switches_(switches) {}

  void OnSign(std::string_view elements, double margin) override { text_.OnSign(elements, margin); }
  void OnWordEnd() override { text_.OnWordEnd(); }
  void OnTextEnd() override {
    // Passed on before TakeClosed, so that the text this call ends is among those taken.
    text_.OnTextEnd();
    const std::string closed = text_.TakeClosed();
    // Prints one line per text. For "AB\nCD\n" at goes 0, 3, 6: "AB" ends at 2, "CD" at 5, and 6
    // is the size, which stops the loop. The walk counts on a newline after the last text too.
    for (std::size_t at = 0; at < closed.size();) {
      const std::size_t end = closed.find('\n', at);
      PrintLine(TranslateReceivedText(closed.substr(at, end - at), switches_));
      at = end + 1;
    }
  }

 private:
  DecodedText text_;
  TranslationSwitches switches_;
};

// from_chars stops at the first character it cannot use, so the comparison of end is what refuses
// "12dB"; an empty value fails by its error code. The limits 0 and 40 themselves are accepted.
double ParseSquelchDb(std::string_view value) {
  double db = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), db);
  if (error != std::errc() || end != value.data() + value.size() || db < 0 || db > 40) {
    throw InputError("--squelch must be auto, off or a level from 0 to 40 dB, not " + std::string(value));
  }
  return db;
}

// Same whole-string check as for the squelch level. The limits come from PitchSearch but the
// message spells them out, so a change to the constants needs a change to the text here and in the
// help.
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
        "usage: didada-cli audio [--lang ru|en] [--q] [--rl] [--pitch HZ] [--squelch auto|off|DB]\n"
        "                        [--hard | --receiver [--regenerate]] FILE.wav\n"
        "Decodes the CW tone in a WAV recording (mono or stereo, 8-48 kHz, 16-bit PCM or float) as fast\n"
        "as the machine allows and prints each text closed by a pause past a word gap (translated as\n"
        "--q and --rl say), as the receive command does. The pitch is searched in 300-1200 Hz unless\n"
        "--pitch fixes it. Each word is decoded when the pause after it begins, against the sender's\n"
        "timing learnt from the words before and from its own elements; a sign no table knows prints\n"
        "as '*'. --lang fixes the alphabet (without it: Russian, switching only on a clean Russian-only\n"
        "letter). --squelch drops what was keyed while the tone stood less than DB over the noise of\n"
        "the band in the spectrum (auto: 12 dB; off: nothing is dropped). Each word is weighed from the\n"
        "tone's filtered envelope; --hard decodes it from the detector's key-down/key-up edges alone.\n"
        "--receiver decodes through the station loop and the keyed-line receiver instead;\n"
        "--regenerate then pulls each element's length towards whole units of the received speed.");
    return 0;
  }
  constexpr std::array<std::string_view, 3> kValues = {"--lang", "--pitch", "--squelch"};
  constexpr std::array<std::string_view, 5> kFlags = {"--q", "--rl", "--regenerate", "--receiver", "--hard"};
  const ParsedArgs parsed = ParseArgs(args, kValues, kFlags);
  if (parsed.positional.size() != 1) throw InputError("expects one FILE.wav");
  const LanguageMode mode = ParseLanguage(parsed.Value("--lang", "ru"));
  const bool receiver = parsed.Has("--receiver");
  // An option that would have no effect on the chosen route is refused instead of passed over in
  // silence; the next check does the same for --hard.
  if (parsed.Has("--regenerate") && !receiver) throw InputError("--regenerate is an option of --receiver");
  if (parsed.Has("--hard") && receiver) throw InputError("--hard is not an option of --receiver");
  ToneDetectorOptions detector;
  if (parsed.Has("--pitch")) detector.fixedPitchHz = ParsePitch(parsed.Value("--pitch", ""));
  if (parsed.Has("--regenerate")) detector.regenerate = kRegenerateFraction;

  auto opened = WavReader::Open(std::filesystem::path(std::string(parsed.positional[0])));
  if (!opened) {
    // Both texts are Windows-1251, while the file name beside them is as typed, so they are
    // converted before being joined into one message.
    const AudioFileError& error = opened.error();
    std::string message = std::string(parsed.positional[0]) + ": " + Cp1251ToUtf8(error.reason);
    if (!error.detail.empty()) message += " (" + Cp1251ToUtf8(error.detail) + ")";
    throw InputError(message);
  }
  // The first star reaches the unique_ptr in the Result, the second the reader. opened keeps the
  // ownership and must live until decoding is done.
  WavReader& reader = **opened;
  const TranslationSwitches switches{parsed.Has("--q"), parsed.Has("--rl")};
  if (receiver) {
    PrintingReceivePath path(mode, switches);
    ReceiveRecording(reader, path, {.detector = detector, .passNs = 20000});
  } else {
    // The alphabet is fixed by the presence of --lang, not by its value: "--lang ru" starts in the
    // same mode as no option at all, but fixed.
    PrintingDecodePath path(mode, parsed.Has("--lang"), switches);
    RecordingDecodeOptions decode{.detector = detector, .lookback = {}, .squelchRatio = kAutoSquelchRatio};
    decode.lookback.soft = !parsed.Has("--hard");
    const std::string_view squelch = parsed.Value("--squelch", "auto");
    // --squelch is read on this route only. "off" clears the switch as well as the ratio, while
    // "auto" keeps the ratio set above.
    if (squelch == "off") {
      decode.lookback.squelch = false;
      decode.squelchRatio = 0;
    } else if (squelch != "auto") {
      // Decibels to a power ratio: 20 dB gives 100, 10 dB gives 10. A level of 0 dB gives 1 and
      // leaves the squelch switch alone, so it is not the same as "off".
      decode.squelchRatio = std::pow(10.0, ParseSquelchDb(squelch) / 10);
    }
    DecodeRecording(reader, path, decode);
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace didada::cli
