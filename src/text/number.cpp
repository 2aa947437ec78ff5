#include "text/number.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace didada {

double TextToReal(std::string_view text) {
  bool negative = !text.empty() && text.front() == '-';
  std::string digits;  // integer and fraction digits as one decimal literal for from_chars
  bool inFraction = false;
  bool anyDigit = false;
  long long exponent = 0;
  for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
      anyDigit = true;
    } else if (c == '.') {
      if (inFraction) break;
      inFraction = true;
      digits.push_back('.');
    } else if (c == 'E' || c == 'e') {
      // The exponent: an optional sign, then digits; it ends at the first other byte.
      std::size_t j = i + 1;
      bool expNegative = false;
      if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
        expNegative = text[j] == '-';
        ++j;
      }
      for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j) {
        // Beyond a few thousand the result is already 0 or infinite; stop growing.
        if (exponent < 100000) exponent = exponent * 10 + (text[j] - '0');
      }
      if (expNegative) exponent = -exponent;
      break;
    }
  }
  if (!anyDigit) return negative ? -0.0 : 0.0;
  digits += 'e';
  digits += std::to_string(exponent);
  double value = 0.0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone on overflow and underflow; decide which one it was.
    value = exponent > 0 ? HUGE_VAL : 0.0;
  }
  return negative ? -value : value;
}

std::string RealToText(double value) {
  if (value == 0.0) return "0";
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Exact, correctly rounded 15 significant digits from the library, then laid out without
  // an exponent.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 14);
  std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t ePos = sci.find('e');
  std::string mantissa;
  for (char c : sci.substr(0, ePos)) {
    if (c != '.') mantissa.push_back(c);
  }
  int exp10 = 0;
  std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp10);
  // mantissa holds 15 digits d0 d1 ... d14 meaning d0.d1...d14 × 10^exp10.
  std::string out;
  if (value < 0) out.push_back('-');
  std::string intPart;
  std::string fracPart;
  if (exp10 >= 0) {
    const auto intDigits = static_cast<std::size_t>(exp10) + 1;
    if (intDigits >= mantissa.size()) {
      intPart = mantissa + std::string(intDigits - mantissa.size(), '0');
    } else {
      intPart = mantissa.substr(0, intDigits);
      fracPart = mantissa.substr(intDigits);
    }
  } else {
    intPart = "0";
    fracPart = std::string(static_cast<std::size_t>(-exp10 - 1), '0') + mantissa;
  }
  while (!fracPart.empty() && fracPart.back() == '0') fracPart.pop_back();
  out += intPart;
  if (!fracPart.empty()) {
    out.push_back('.');
    out += fracPart;
  }
  return out;
}

std::int64_t RoundHalfEven(double value) {
  // nearbyint honours the current rounding mode, which the program never changes from
  // round-to-nearest-even.
  return static_cast<std::int64_t>(std::nearbyint(value));
}

}  // namespace didada
