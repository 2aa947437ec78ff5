#include <array>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <vector>

#include "cli/cli_support.hpp"
#include "receive/receive_event.hpp"
#include "receive/receive_line.hpp"
#include "receive/receiver.hpp"
#include "translate/translate.hpp"
#include "transmit/language_switch.hpp"

namespace didada::cli {

LanguageMode ParseLanguage(std::string_view value);  // command_text.cpp

namespace {

struct Run {
  int level;  // status bit 7: 0 = mark (signal present), 1 = space
  std::uint64_t passes;
};

std::vector<Run> ParseTimeline(std::string_view text) {
  std::vector<Run> runs;
  std::size_t lineNumber = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto fail = [&](const std::string& why) {
      throw InputError("line " + std::to_string(lineNumber) + ": " + why);
    };
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
    const std::size_t gap = line.find_first_of(" \t");
    if (gap == std::string_view::npos) fail("expected \"mark N\" or \"space N\"");
    const std::string_view word = line.substr(0, gap);
    std::string_view count = line.substr(gap);
    count.remove_prefix(count.find_first_not_of(" \t"));
    Run run{};
    if (word == "mark") {
      run.level = 0;
    } else if (word == "space") {
      run.level = 1;
    } else {
      fail("expected \"mark\" or \"space\", not \"" + std::string(word) + "\"");
    }
    const auto result = std::from_chars(count.data(), count.data() + count.size(), run.passes);
    if (count.empty() || result.ec != std::errc() || result.ptr != count.data() + count.size() || run.passes == 0) {
      fail("the run length must be a whole number of passes, at least 1, not \"" + std::string(count) + "\"");
    }
    runs.push_back(run);
  }
  return runs;
}

// Applies the receiver's events in order, as the station's GUI thread does.
class ReceivePath final : public ReceiveSink {
 public:
  ReceivePath(LanguageMode mode, TranslationSwitches switches) : mode_(mode), switches_(switches) {}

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

}  // namespace

int RunReceive(Args args) {
  if (WantsHelp(args)) {
    std::puts(
        "usage: didada-cli receive [--lang ru|en] [--q] [--rl] [FILE]\n"
        "Feeds a received signal to the receiver as the station loop does, pass by pass, and prints each\n"
        "text closed by a word gap (translated as --q and --rl say). FILE (or standard input) holds one\n"
        "run per line, 'mark N' (signal present) or 'space N', N in loop passes; blank lines and lines\n"
        "starting with '#' are skipped. Received Russian letters Ч, Ш, Э, Ю, Я switch decoding to ru.");
    return 0;
  }
  constexpr std::array<std::string_view, 1> kValues = {"--lang"};
  constexpr std::array<std::string_view, 2> kFlags = {"--q", "--rl"};
  const ParsedArgs parsed = ParseArgs(args, kValues, kFlags);
  if (parsed.positional.size() > 1) throw InputError("expects at most one FILE");
  const LanguageMode mode = ParseLanguage(parsed.Value("--lang", "ru"));
  std::string input;
  if (parsed.positional.empty() || parsed.positional[0] == "-") {
    input.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    input = ReadInputFile(parsed.positional[0]);
  }
  const std::vector<Run> runs = ParseTimeline(input);

  ReceivePath path(mode, {parsed.Has("--q"), parsed.Has("--rl")});
  Receiver receiver(path);
  bool first = true;
  int forwarded = 0;
  for (const Run& run : runs) {
    for (std::uint64_t pass = 0; pass < run.passes; ++pass) {
      if (first || (pass == 0 && run.level != forwarded)) {
        receiver.OnSignalChange(run.level);
        forwarded = run.level;
        first = false;
      }
      receiver.OnTimingTick();
    }
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace didada::cli
