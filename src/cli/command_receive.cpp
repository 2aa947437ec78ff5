#include <array>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/cli_support.hpp"
#include "decode/decoded_text.hpp"
#include "decode/lookback_decoder.hpp"
#include "loop/station_loop.hpp"
#include "port/replay_port.hpp"
#include "station/station_core.hpp"
#include "text/timeline.hpp"
#include "translate/translate.hpp"

namespace didada::cli {

LanguageMode ParseLanguage(std::string_view value);  // command_text.cpp

namespace {

// The receiver counts a run up to 999 999 999 passes; a timeline longer than that as a whole
// is refused rather than stepped through for minutes, pass by pass.
constexpr std::uint64_t kMaxTimelinePasses = static_cast<std::uint64_t>(Receiver::kMaxRunPasses);
constexpr double kPassSeconds = 20e-6;
constexpr double kLookSeconds = 0.005;
// How often the queued receiver events are drained, in passes: bounds the queue, changes
// nothing in the result, since the events are applied in order either way.
constexpr std::uint64_t kDrainEveryPasses = 4096;

std::vector<PassReplayPort::Run> ParsePassTimeline(std::string_view text) {
  auto parsed = ParseTimeline(text, TimelineUnits::Passes, kMaxTimelinePasses);
  if (!parsed) {
    const TimelineError& error = parsed.error();
    std::string why;
    switch (error.fault) {
      case TimelineFault::NotMarkOrSpace:
        why = "expected \"mark N\" or \"space N\"";
        break;
      case TimelineFault::BadLength:
        why = "the run length must be a whole number of passes, at least 1";
        break;
      case TimelineFault::TooLong:
        why = "the timeline is longer than " + std::to_string(kMaxTimelinePasses) + " passes";
        break;
    }
    throw InputError("line " + std::to_string(error.line) + ": " + why + ", not \"" + std::string(error.text) + "\"");
  }
  std::vector<PassReplayPort::Run> runs;
  for (const TimelineRun& run : *parsed) runs.push_back({run.mark, run.length});
  return runs;
}

// The runs straight into the look-back decoder, on the loop's pass clock; a keyed line has no
// spectrum, so nothing is squelched.
void DecodeLookback(const std::vector<PassReplayPort::Run>& runs, LanguageMode mode, bool fixedMode,
                    TranslationSwitches switches) {
  DecodedText text(mode, fixedMode);
  LookbackDecoder decoder(text, {.initialUnitSeconds = 0.06, .forgetSeconds = 30, .squelch = false});
  const auto print = [&] {
    const std::string closed = text.TakeClosed();
    for (std::size_t at = 0; at < closed.size();) {
      const std::size_t end = closed.find('\n', at);
      PrintLine(TranslateReceivedText(closed.substr(at, end - at), switches));
      at = end + 1;
    }
  };
  std::uint64_t passes = 0;
  for (const PassReplayPort::Run& run : runs) {
    const double start = static_cast<double>(passes) * kPassSeconds;
    decoder.OnEdge(start, run.mark);
    // The pause is looked at as the loop would, every few milliseconds of it.
    if (!run.mark) {
      for (double t = start + kLookSeconds; t < start + static_cast<double>(run.passes) * kPassSeconds;
           t += kLookSeconds) {
        decoder.Advance(t);
      }
    }
    passes += run.passes;
    print();
  }
  decoder.Finish(static_cast<double>(passes) * kPassSeconds);
  print();
  std::fflush(stdout);
}

}  // namespace

int RunReceive(Args args) {
  if (WantsHelp(args)) {
    std::puts(
        "usage: didada-cli receive [--lang ru|en] [--q] [--rl] [--lookback] [FILE]\n"
        "Runs a received signal through the station loop, pass by pass, and the station's receive path,\n"
        "and prints each text closed by a word gap (translated as --q and --rl say). FILE (or standard\n"
        "input) holds one run per line, 'mark N' (signal present) or 'space N', N in loop passes, at most\n"
        "999999999 passes in all; blank lines and text from '#' to the line end are skipped. Received\n"
        "Russian letters Ч, Ш, Э, Ю, Я switch decoding to ru. --lookback decodes the runs with the\n"
        "look-back decoder instead (each word when the pause after it begins, against the sender's\n"
        "timing kept across pauses); --lang then fixes the alphabet.");
    return 0;
  }
  constexpr std::array<std::string_view, 1> kValues = {"--lang"};
  constexpr std::array<std::string_view, 3> kFlags = {"--q", "--rl", "--lookback"};
  const ParsedArgs parsed = ParseArgs(args, kValues, kFlags);
  if (parsed.positional.size() > 1) throw InputError("expects at most one FILE");
  const LanguageMode mode = ParseLanguage(parsed.Value("--lang", "ru"));
  std::string input;
  if (parsed.positional.empty() || parsed.positional[0] == "-") {
    input.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    input = ReadInputFile(parsed.positional[0]);
  }
  const std::vector<PassReplayPort::Run> runs = ParsePassTimeline(input);
  if (parsed.Has("--lookback")) {
    DecodeLookback(runs, mode, parsed.Has("--lang"), {parsed.Has("--q"), parsed.Has("--rl")});
    return 0;
  }
  PassReplayPort port(runs);

  // The station's own receive path: the station loop's pass on the replayed line, then the
  // station core's drain, exactly as the GUI thread drains what the worker hands over.
  SilentView view;
  StationCore core(view, {});
  core.SetQCode(parsed.Has("--q"));
  core.SetAbbreviations(parsed.Has("--rl"));
  core.OnLanguageBoxClicked(mode == LanguageMode::Russian);
  core.onReceivedText = [](const std::string& text) { PrintLine(text); };
  StationLoop loop(port, core.receiver(), core.keyer(), core.frequencyCounter(), core.passCounter());
  for (std::uint64_t pass = 1; port.PassesLeft() > 0; ++pass) {
    loop.RunPass();
    if (pass % kDrainEveryPasses == 0) core.DrainReceiveEvents();
  }
  core.DrainReceiveEvents();
  std::fflush(stdout);
  return 0;
}

}  // namespace didada::cli
