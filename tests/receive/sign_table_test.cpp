#include "receive/sign_table.hpp"

#include <gtest/gtest.h>
#include <string>

#include "support/cp1251_literals.hpp"

namespace didada {
namespace {

using testing::U;
using testing::W;
constexpr LanguageMode kRu = LanguageMode::Russian;
constexpr LanguageMode kEn = LanguageMode::English;

struct DecodeCase {
  const char* input;  // UTF-8
  LanguageMode mode;
  const char* expected;  // UTF-8
};

class DecodeSignsTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeSignsTest, DecodesEveryCompleteSign) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(U(DecodeSigns(W(c.input), c.mode)), c.expected) << "input «" << c.input << "»";
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeSignsTest,
                         ::testing::Values(
                             // One letter, in the alphabet of the mode.
                             DecodeCase{"__#$__", kRu, "_А_"}, DecodeCase{"__#$__", kEn, "_A_"},
                             DecodeCase{"__###$__", kRu, "_Ж_"}, DecodeCase{"__###$__", kEn, "_V_"},
                             // The common block applies whatever the mode.
                             DecodeCase{"__$$$$__", kRu, "_Ш_"}, DecodeCase{"__$$$$__", kEn, "_Ш_"},
                             DecodeCase{"__##$##__", kEn, "_Э_"}, DecodeCase{"__$$$$$__", kEn, "_0_"},
                             DecodeCase{"__########__", kRu, "_Eror_"}, DecodeCase{"__########__", kEn, "_Eror_"},
                             DecodeCase{"__$###$__", kRu, "_ _"}, DecodeCase{"__#$##$#__", kEn, "_\"_"},
                             // Procedural signs bring their own underscores; the outer ones remain.
                             DecodeCase{"__#$###__", kRu, "__Ждите__"}, DecodeCase{"__#$###__", kEn, "__Ждите__"},
                             DecodeCase{"__$#$$#__", kRu, "__Слушаю_только_своего_корреспондента__"},
                             // The framing keeps a sign from matching inside a longer one.
                             DecodeCase{"__#$#$#$__", kRu, "_,_"}, DecodeCase{"__#$#$#__", kRu, "__Конец_передачи__"},
                             DecodeCase{"__#$#$__", kRu, "_Я_"}, DecodeCase{"__######__", kRu, "_._"},
                             DecodeCase{"__#####__", kRu, "_5_"}, DecodeCase{"__####__", kEn, "_H_"},
                             DecodeCase{"__#__", kEn, "_E_"},
                             // Signs without a row stay as they are.
                             DecodeCase{"__#######__", kRu, "__#######__"},
                             DecodeCase{"__#########__", kEn, "__#########__"},
                             DecodeCase{"__$$#$$__", kRu, "__$$#$$__"}, DecodeCase{"__##$#$__", kEn, "__##$#$__"},
                             DecodeCase{"_ПР_$$#$$_ИВЕТ_", kRu, "_ПР_$$#$$_ИВЕТ_"},
                             // An unfinished sign waits for its closing underscore.
                             DecodeCase{"_А_#$", kRu, "_А_#$"}, DecodeCase{"_А_#$__", kRu, "_АА_"},
                             // Letters of a word close up; a letter gap reached twice separates words.
                             DecodeCase{"_А_$###__", kRu, "_АБ_"}, DecodeCase{"_А___$###__", kRu, "_А__Б_"},
                             DecodeCase{"__#$$#__#$__#$###__#$__", kRu, "_ПА_Ждите_А_"},
                             DecodeCase{"__#$$#__#$__#$#__##__###$__", kEn, "_PARIV_"},
                             // The first text after start opens with an unframed dot.
                             DecodeCase{"#__$__", kRu, "#_Т_"}, DecodeCase{"", kRu, ""}, DecodeCase{"", kEn, ""}));

// The lookup that the receive line uses agrees with the literal decoding for every sign of one to
// eight elements, in both modes.
TEST(FindSignTest, AgreesWithLiteralDecodingForEverySign) {
  for (const LanguageMode mode : {kRu, kEn}) {
    int known = 0;
    for (int length = 1; length <= 8; ++length) {
      for (int bits = 0; bits < (1 << length); ++bits) {
        std::string elements;
        for (int i = length - 1; i >= 0; --i) elements += (bits >> i & 1) ? '$' : '#';
        const std::string framed = "__" + elements + "__";
        const std::string decoded = DecodeSigns(framed, mode);
        const auto found = FindSign(elements, mode);
        if (found) {
          ++known;
          EXPECT_EQ(decoded, "_" + std::string(*found) + "_") << elements;
        } else {
          EXPECT_EQ(decoded, framed) << elements;
        }
      }
    }
    EXPECT_EQ(known, 57);
  }
  EXPECT_EQ(FindSign("", kRu), std::nullopt);
  EXPECT_EQ(FindSign("#########", kRu), std::nullopt);
  EXPECT_EQ(FindSign("#_", kRu), std::nullopt);
}

}  // namespace
}  // namespace didada
