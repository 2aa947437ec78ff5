/*
 * Recognises call signs by their shape and picks the likeliest one from received text.
 * CallSpotter::Feed cuts the text into words, turns each into Latin by Morse where it can, and
 * keeps the last kWords of them; Best scores that window afresh on each call and changes nothing.
 * IsCallSign is the test shared by Best and CallSignOf: it splits a word at "/" and hands the
 * parts to the base, prefix and suffix checks. The operator's own call matters in Best alone, so
 * setting it also affects words already stored.
 */
#include "log/call_sign.hpp"

#include <map>
#include <vector>

#include "receive/morse_latin.hpp"

namespace didada {
namespace {

bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// prefix, one or two digits, one to four letters.
bool IsBaseCall(std::string_view w) {
  if (w.size() < 3 || w.size() > 8) return false;
  // Parsed from the right, because the suffix letters and then the digits can be peeled off
  // without knowing the prefix: 4K6XX gives XX, then 6, and leaves 4K.
  std::size_t suffixStart = w.size();
  while (suffixStart > 0 && IsLetter(w[suffixStart - 1])) --suffixStart;
  const std::size_t suffix = w.size() - suffixStart;
  if (suffix < 1 || suffix > 4) return false;
  std::size_t digitsStart = suffixStart;
  while (digitsStart > 0 && IsDigit(w[digitsStart - 1])) --digitsStart;
  const std::size_t digits = suffixStart - digitsStart;
  // A prefix ending in a digit (E7, 4K6 is 4K + 6) may leave one digit of the run to it.
  for (std::size_t prefixDigits = 0; prefixDigits <= 1 && prefixDigits < digits; ++prefixDigits) {
    const std::size_t runDigits = digits - prefixDigits;
    // A run of three digits fits only if the prefix takes the first: E712AB fails as E + 712 and
    // passes as E7 + 12.
    if (runDigits < 1 || runDigits > 2) continue;
    const std::string_view prefix = w.substr(0, digitsStart + prefixDigits);
    const bool ok = (prefix.size() == 1 && IsLetter(prefix[0])) ||
                    (prefix.size() == 2 && IsLetter(prefix[0]) && IsLetter(prefix[1])) ||
                    (prefix.size() == 2 && IsLetter(prefix[0]) && IsDigit(prefix[1])) ||
                    (prefix.size() == 2 && IsDigit(prefix[0]) && IsLetter(prefix[1])) ||
                    (prefix.size() == 3 && IsDigit(prefix[0]) && IsLetter(prefix[1]) && IsLetter(prefix[2]));
    if (ok) return true;
  }
  return false;
}

// A country prefix before "/": EA8, DL, 3D2, VP2E.
bool IsPortablePrefix(std::string_view p) {
  if (p.empty() || p.size() > 4) return false;
  bool letter = false;
  for (const char c : p) {
    if (!IsLetter(c) && !IsDigit(c)) return false;
    letter = letter || IsLetter(c);
  }
  // At least one letter is required, so 3D2 is a prefix and 12 is not.
  return letter;
}

// After "/": P, M, MM, AM, QRP, A, a call area digit.
bool IsPortableSuffix(std::string_view s) {
  // Tests length and characters, not a fixed list: any one to three letters or digits pass.
  if (s.empty() || s.size() > 3) return false;
  for (const char c : s)
    if (!IsLetter(c) && !IsDigit(c)) return false;
  return true;
}

bool IsWordByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  // Latin, digits, "/" and every Cyrillic letter of Windows-1251.
  return IsLetter(c) || IsDigit(c) || c == '/' || (b >= 'a' && b <= 'z') || b >= 0xC0 || b == 0xA8 || b == 0xB8;
}

// The words are views into text, so they must not outlive it. Runs of other bytes separate words
// and yield no empty ones.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !IsWordByte(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && IsWordByte(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// Added to the one point of a plain mention: a single "DE W1AW" scores 6 and beats five bare
// mentions of another call.
constexpr int kContextWeight = 5;

}  // namespace

bool IsCallSign(std::string_view word) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = word.find('/', start);
    // For the last part slash is npos, and substr clamps the huge length to the end of the word.
    // An empty part, as in "W1AW/", is kept and then refused by the checks below.
    parts.push_back(word.substr(start, slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  switch (parts.size()) {
    case 1:
      return IsBaseCall(parts[0]);
    case 2:
      // Both orders are tried: UA9ABC/P passes by the first line, EA8/DL1ABC by the second.
      return (IsBaseCall(parts[0]) && IsPortableSuffix(parts[1])) ||
             (IsPortablePrefix(parts[0]) && IsBaseCall(parts[1]));
    case 3:
      return IsPortablePrefix(parts[0]) && IsBaseCall(parts[1]) && IsPortableSuffix(parts[2]);
    default:
      return false;
  }
}

std::optional<std::string> CallSignOf(std::string_view word) {
  const std::optional<std::string> latin = LatinByMorse(word);
  if (!latin || !IsCallSign(*latin)) return std::nullopt;
  return latin;
}

void CallSpotter::Feed(std::string_view text) {
  for (const std::string_view word : Words(text)) {
    std::optional<std::string> latin = LatinByMorse(word);
    // A word with no Latin form is stored too, so that Best still sees which words stood next to
    // each other. The end of the text also ends a word: a call split over two Feeds becomes two
    // words.
    words_.push_back(latin ? std::move(*latin) : std::string(word));
    if (words_.size() > kWords) words_.pop_front();
  }
}

std::optional<std::string> CallSpotter::Best() const {
  std::map<std::string, std::pair<int, std::size_t>> scores;  // call → score, latest position
  for (std::size_t i = 0; i < words_.size(); ++i) {
    const std::string& word = words_[i];
    if (word == myCall_ || !IsCallSign(word)) continue;
    int score = 1;
    // The two contexts add up: with R1ABC as the own call, "DE W1AW DE R1ABC" gives W1AW 1 + 5 + 5
    // = 11.
    if (i > 0 && words_[i - 1] == "DE") score += kContextWeight;
    if (i + 2 < words_.size() && words_[i + 1] == "DE" && !myCall_.empty() && words_[i + 2] == myCall_)
      score += kContextWeight;
    auto& [total, latest] = scores[word];
    total += score;
    latest = i;
  }
  std::optional<std::string> best;
  std::pair<int, std::size_t> bestScore{0, 0};
  for (const auto& [call, score] : scores) {
    // Pairs compare by score first and then by latest position. No two calls share a position, so
    // a tie in score is settled in favour of the one heard last.
    if (!best || score > bestScore) {
      best = call;
      bestScore = score;
    }
  }
  return best;
}

}  // namespace didada
