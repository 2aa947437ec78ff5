/*
 * Checks how call signs are recognised, first in single words and then in a stream of received
 * text. IsCallSign judges the shape of a Latin word, and CallSignOf also takes words received in
 * Cyrillic. CallSpotter collects words through Feed and names the likeliest other station through
 * Best, leaving out the call given to SetMyCall.
 */
#include "log/call_sign.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/cp1251_literals.hpp"

namespace didada {
namespace {

using testing::W;

// Reports such as 5NN and 599 have digits but no call's shape. Lower case is refused, as are an
// empty part beside a slash and a fourth part.
TEST(CallSign, ShapesOfCallSigns) {
  struct Case {
    const char* word;
    bool call;
  };
  const Case cases[] = {
      {"RA3XYZ", true},      {"UA9ABC/P", true},     {"R1ABC", true},     {"4K6XX", true},   {"EA8/DL1ABC", true},
      {"W1AW", true},        {"DL1ABC/QRP", true},   {"OH2XX/3", true},   {"E73A", true},    {"3DA0XX", true},
      {"VP2E/W1AW/P", true}, {"K2X", true},          {"UA3AAA/MM", true}, {"5NN", false},    {"599", false},
      {"QRA", false},        {"CQ", false},          {"DE", false},       {"73", false},     {"RA3", false},
      {"R5", false},         {"3X", false},          {"RA3XYZAB", false}, {"ABC1D", false},  {"RA3XYZ/", false},
      {"/RA3XYZ", false},    {"RA3XYZ/PORT", false}, {"A/B/C/D", false},  {"ra3xyz", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCallSign(c.word), c.call) << c.word;
}

// Letters map by equal Morse code, not by sound: В is W, Ь is X and Щ is Q, so В1АВ becomes W1AW.
// Ч has no Latin letter with its code, so the word gives no call.
TEST(CallSign, CyrillicLettersMapBackByTheirMorseSigns) {
  struct Case {
    std::string word;  // Windows-1251, as received
    std::optional<std::string> call;
  };
  const Case cases[] = {
      {W("РА3ХЫЗ"), "RA3HYZ"},         {W("УА9АБЦ/П"), "UA9ABC/P"}, {W("Р1АБЦ"), "R1ABC"},     {W("4К6ЬЬ"), "4K6XX"},
      {W("ЕА8/ДЛ1АБЦ"), "EA8/DL1ABC"}, {W("В1АВ"), "W1AW"},         {W("РА3ЙЖЩ"), "RA3JVQ"},   {"RA3XYZ", "RA3XYZ"},
      {W("РА3ЧЧ"), std::nullopt},      {W("ИВАН"), std::nullopt},   {W("ЩРА?"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CallSignOf(c.word), c.call) << testing::U(c.word);
}

// One call after DE outweighs two bare mentions, and a call just before "DE UA3AAA" outweighs a
// later one. Otherwise the latest wins. Underscores separate words as spaces do.
TEST(CallSpotter, OffersTheLikeliestCallOfTheOtherStation) {
  struct Case {
    const char* what;
    std::vector<std::string> received;  // texts as the journal gets them
    std::optional<std::string> best;
  };
  const Case cases[] = {
      {"nothing yet", {"CQ", "CQ"}, std::nullopt},
      {"a call alone", {"CQ", "RA3XYZ", "K"}, "RA3XYZ"},
      {"DE wins over a mention", {"R1ABC", "R1ABC", "DE", "UA9ABC", "K"}, "UA9ABC"},
      {"answer to me", {"UA3AAA", "DE", "R1ABC"}, "R1ABC"},
      {"call before DE mine", {"UA3AAA", "RA3XYZ", "DE", "UA3AAA", "R1ABC"}, "RA3XYZ"},
      {"my own call never", {"UA3AAA", "UA3AAA", "UA3AAA"}, std::nullopt},
      {"latest on a tie", {"RA3XYZ", "R1ABC"}, "R1ABC"},
      {"Russian mode", {W("ЦЩ"), W("ДЕ"), W("РА3ХЫЗ"), W("К")}, "RA3HYZ"},
      {"one text with words", {"CQ CQ DE 4K6XX 4K6XX K"}, "4K6XX"},
      {"procedural framing", {W("_Конец_передачи_"), "DE_EA8/DL1ABC_"}, "EA8/DL1ABC"},
  };
  for (const Case& c : cases) {
    CallSpotter spotter;
    spotter.SetMyCall("UA3AAA");
    for (const std::string& text : c.received) spotter.Feed(text);
    EXPECT_EQ(spotter.Best(), c.best) << c.what;
  }
  // Old words fall out of the window.
  CallSpotter spotter;
  spotter.Feed("DE RA3XYZ");
  // The window counts words, not calls, so kWords fillers push out both DE and the call.
  for (std::size_t i = 0; i < CallSpotter::kWords; ++i) spotter.Feed("CQ");
  EXPECT_EQ(spotter.Best(), std::nullopt);
}

}  // namespace
}  // namespace didada
