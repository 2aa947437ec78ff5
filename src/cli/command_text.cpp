// decode and translate: the two text tables of the receive path.
#include <array>
#include <cstdio>

#include "cli/cli_support.hpp"
#include "receive/sign_table.hpp"
#include "translate/translate.hpp"

namespace didada::cli {

// The match is exact: "RU" or an empty value throws InputError, which main turns into exit status
// 2. The receive command repeats this declaration by hand, so a changed signature must be changed
// there too.
LanguageMode ParseLanguage(std::string_view value) {
  if (value == "ru") return LanguageMode::Russian;
  if (value == "en") return LanguageMode::English;
  throw InputError("--lang must be ru or en, not " + std::string(value));
}

int RunDecode(Args args) {
  if (WantsHelp(args)) {
    std::puts(
        "usage: didada-cli decode [--lang ru|en] TEXT\n"
        "Decodes every complete sign (\"_\", dots \"#\" and dashes \"$\", \"_\") of a receive line in the\n"
        "given alphabet (default ru).");
    return 0;
  }
  constexpr std::array<std::string_view, 1> kValues = {"--lang"};
  const ParsedArgs parsed = ParseArgs(args, kValues, {});
  if (parsed.positional.size() != 1) throw InputError("expects exactly one TEXT");
  const LanguageMode mode = ParseLanguage(parsed.Value("--lang", "ru"));
  // The sign table works on Windows-1251 text, so the UTF-8 argument is converted before it is
  // decoded.
  PrintLine(DecodeSigns(ArgToCp1251(parsed.positional[0]), mode));
  return 0;
}

int RunTranslate(Args args) {
  if (WantsHelp(args)) {
    std::puts(
        "usage: didada-cli translate [--q] [--rl] TEXT\n"
        "Expands the Q-codes (--q, the \"Q-код\" box) and the amateur abbreviations (--rl, the \"РЛ-код\"\n"
        "box) of a received text; words are framed by \"_\" as the receiver hands them over.");
    return 0;
  }
  constexpr std::array<std::string_view, 2> kFlags = {"--q", "--rl"};
  const ParsedArgs parsed = ParseArgs(args, {}, kFlags);
  if (parsed.positional.size() != 1) throw InputError("expects exactly one TEXT");
  // The braces fill the switches by position, Q-codes first and abbreviations second; swapped, the
  // two options would trade effects. With neither flag both are false, and the text still passes
  // through the same call.
  const TranslationSwitches switches{parsed.Has("--q"), parsed.Has("--rl")};
  PrintLine(TranslateReceivedText(ArgToCp1251(parsed.positional[0]), switches));
  return 0;
}

}  // namespace didada::cli
