/*
 * Prints the Greenwich time text for a typed local clock reading and a time-zone text.
 * ParseLocalReading admits only real calendar dates and times in the supported years, and RunGmt
 * hands its result to GreenwichTimeText. The zone text is not checked here, only brought to
 * Windows-1251.
 */
#include <array>
#include <charconv>
#include <cstdio>

#include "cli/cli_support.hpp"
#include "settings/greenwich_clock.hpp"
#include "text/cp1251_literal.hpp"

namespace didada::cli {
namespace {

using namespace didada::literals;

// The time-zone field's initial text, which reads as 0.
constexpr std::string_view kInitialTimeZone = "ЧасПояс"_w;

// "YYYY-MM-DD hh:mm:ss", each field all digits and in its calendar range.
LocalReading ParseLocalReading(std::string_view text) {
  // Throws on each call, so code after a check runs only for text that passed it.
  const auto fail = [&] {
    throw InputError("--local must be \"YYYY-MM-DD hh:mm:ss\", not \"" + std::string(text) + "\"");
  };
  // The length is tested first, which keeps the fixed positions here and below inside the text.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':') {
    fail();
  }
  // from_chars accepts a leading minus, so "-5" would pass as a full two-digit field without the
  // sign test.
  const auto field = [&](std::size_t pos, std::size_t len) {
    int value = 0;
    const char* first = text.data() + pos;
    const auto result = std::from_chars(first, first + len, value);
    if (result.ec != std::errc() || result.ptr != first + len || *first == '-' || *first == '+') fail();
    return value;
  };
  LocalReading r{field(0, 4), field(5, 2), field(8, 2), field(11, 2), field(14, 2), field(17, 2)};
  static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested before it serves as an index. The table allows 29 days in February and the
  // leap-year test corrects that: 2023-02-29 fails because 2023 % 4 is 3.
  if (r.month < 1 || r.month > 12 || r.day < 1 || r.day > kDays[r.month - 1] ||
      (r.month == 2 && r.day == 29 && !(r.year % 4 == 0 && (r.year % 100 != 0 || r.year % 400 == 0))) || r.hour > 23 ||
      r.minute > 59 || r.second > 59) {
    fail();
  }
  // Comes after the calendar check, so 2000-02-29, a real date, gets this message and not the one
  // about the form.
  if (r.year < 2001 || r.year > 2099) throw InputError("the clock works for the years 2001 to 2099 only");
  return r;
}

}  // namespace

int RunGmt(Args args) {
  if (WantsHelp(args)) {
    std::puts(
        "usage: didada-cli gmt --local \"YYYY-MM-DD hh:mm:ss\" [--tz TEXT]\n"
        "Prints the Greenwich time text (DD:MM:YYYY__HH:mm:ss) for a local clock reading; TEXT is the\n"
        "time-zone field's text, the hours added to local time (default \"ЧасПояс\", read as 0).");
    return 0;
  }
  constexpr std::array<std::string_view, 2> kValues = {"--local", "--tz"};
  const ParsedArgs parsed = ParseArgs(args, kValues, {});
  if (!parsed.positional.empty()) throw InputError("unexpected argument " + std::string(parsed.positional[0]));
  if (!parsed.Has("--local")) throw InputError("--local is required");
  const LocalReading local = ParseLocalReading(parsed.Value("--local", ""));
  // The initial text is already Windows-1251 and must not be converted again, so it cannot serve
  // as the fallback of Value. An empty --tz stays an empty text.
  const std::string zone = parsed.Has("--tz") ? ArgToCp1251(parsed.Value("--tz", "")) : std::string(kInitialTimeZone);
  PrintLine(GreenwichTimeText(local, zone));
  return 0;
}

}  // namespace didada::cli
