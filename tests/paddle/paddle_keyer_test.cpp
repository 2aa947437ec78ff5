/*
 * Steps the paddle keyer pass by pass through scripted contacts and compares the key line with a
 * string of ones and zeros. A Timeline holds the settings, the contacts and the expected line; Key
 * plays it, and Signs builds the expected text from dits and dahs. OnPass gives a level or
 * nothing, and nothing means that the line stays as it was, so each test carries the last level
 * forward. Trailing key-up passes are trimmed on both sides, so a sign's final space is not
 * compared.
 */
#include "paddle/paddle_keyer.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace didada {
namespace {

// At two passes a unit: a dit and its space are "1100", a dah and its space "11111100".
constexpr const char* kDit = "1100";
constexpr const char* kDah = "11111100";

std::string TrimmedZeros(std::string text) {
  // For a text of zeros alone, find_last_not_of gives npos; adding 1 wraps to 0 and the whole text
  // is erased.
  text.erase(text.find_last_not_of('0') + 1);
  return text;
}

struct Timeline {
  const char* name;
  PaddleSettings settings;
  // The contacts pass by pass from pass 1, '1' = closed; after their end both are open.
  std::string dit;
  std::string dah;
  std::string keyed;  // the key line pass by pass, without the key-up at the end
  // Dah length in thousandths of the usual three dits: 1500 gives 4.5 dits, which is 9 passes at
  // two passes a unit.
  std::int64_t dashPermille = 1000;
};

// Runs a timeline and checks on the way that the announced edges are never late: while the
// contacts stay as they are, the key line does not change before the announced pass.
std::string Key(const Timeline& t, std::int64_t unit = 2) {
  PaddleKeyer keyer;
  keyer.Set(t.settings);
  // The 40 extra passes with open contacts let the running sign and a remembered one finish. At
  // two passes a unit a dah with its space takes 8.
  const std::size_t passes = std::max(t.dit.size(), t.dah.size()) + 40;
  const auto contactsAt = [&](std::size_t i) {
    return PaddleContacts{i < t.dit.size() && t.dit[i] == '1', i < t.dah.size() && t.dah[i] == '1'};
  };
  std::string keyed;
  bool line = false;
  // The first pass on which the line may change, counted from 0 like i; 0 means that no
  // announcement binds.
  std::size_t noChangeBefore = 0;
  for (std::size_t i = 0; i < passes; ++i) {
    // The announcement holds for unchanged contacts only. A new touch or release may move the line
    // at once, so it is cancelled before OnPass sees the new contacts.
    if (i > 0 && contactsAt(i) != contactsAt(i - 1)) noChangeBefore = 0;
    if (const auto down = keyer.OnPass(contactsAt(i), unit, t.dashPermille)) {
      EXPECT_GE(i, noChangeBefore) << "the key line changed before the announced pass " << i;
      line = *down;
    }
    keyed += line ? '1' : '0';
    const std::int64_t toEdge = keyer.PassesToNextEdge();
    // Counted from the current pass: an answer of 2 at pass 10 forbids a change before pass 12.
    // With no edge ahead, the bound is set past the end of the run.
    noChangeBefore = toEdge == PaddleKeyer::kNoEdge ? passes : i + static_cast<std::size_t>(toEdge);
  }
  EXPECT_FALSE(keyer.KeyDown());
  return TrimmedZeros(keyed);
}

std::string Signs(std::vector<const char*> elements) {
  std::string text;
  for (const char* element : elements) text += element;
  // Trimmed after joining, so the spaces between signs stay: a dit and a dah give 1100111111.
  return TrimmedZeros(text);
}

PaddleSettings Mode(PaddleMode mode) { return PaddleSettings{.mode = mode}; }

TEST(PaddleKeyer, ScriptedTimelines) {
  const PaddleSettings a = Mode(PaddleMode::IambicA);
  const PaddleSettings b = Mode(PaddleMode::IambicB);
  const PaddleSettings ultimatic = Mode(PaddleMode::Ultimatic);
  const PaddleSettings early{.mode = PaddleMode::IambicB, .switchpointPercent = 25};
  const PaddleSettings swapped{.mode = PaddleMode::IambicB, .swap = true};
  const std::string dit30(30, '1');
  // The dah contact closes at pass 7, inside the second dit (passes 5 to 8), and is held to pass
  // 30. Ultimatic then keys dahs from passes 9, 17 and 25, while iambic B goes on alternating.
  const std::string dah7to30 = std::string(6, '0') + std::string(24, '1');
  // A squeeze on passes 1 to 3 ends inside the first dit: B still adds the dah, A does not. In the
  // debounce row the release at pass 10 counts at once and the touch at pass 12 is ignored, so the
  // key is down for passes 1 to 9.
  const Timeline timelines[] = {
      {"B: a held dit repeats", b, "1111111111", "", Signs({kDit, kDit, kDit})},
      {"B: a held dah repeats", b, "", "1111111111", Signs({kDah, kDah})},
      {"B: a squeeze let go during the dit adds one dah", b, "111", "111", Signs({kDit, kDah})},
      {"A: the same squeeze ends with the dit", a, "111", "111", Signs({kDit})},
      {"B: a held squeeze alternates, one more after the release", b, std::string(20, '1'), std::string(20, '1'),
       Signs({kDit, kDah, kDit, kDah, kDit})},
      {"A: a held squeeze alternates and stops at the release", a, std::string(20, '1'), std::string(20, '1'),
       Signs({kDit, kDah, kDit, kDah})},
      {"dah touched first goes first", b, "0111", "1111", Signs({kDah, kDit})},
      {"dit memory: a tap after the switchpoint of a dah", b, "000011", "111111111111", Signs({kDah, kDit, kDah})},
      {"A keeps the memory while a contact is held, and ends when both are let go", a, "000011", "111111111111",
       Signs({kDah, kDit})},
      {"a tap before the switchpoint is forgotten", b, "011", "111111111111", Signs({kDah, kDah})},
      {"an earlier switchpoint remembers it", early, "011", "111111111111", Signs({kDah, kDit, kDah})},
      {"Ultimatic: the contact closed last repeats", ultimatic, dit30, dah7to30, Signs({kDit, kDit, kDah, kDah, kDah})},
      {"B on the same squeeze alternates", b, dit30, dah7to30, Signs({kDit, kDit, kDah, kDit, kDah, kDit, kDah})},
      {"Ultimatic: a dah let go gives the held dit back", ultimatic, dit30, "000000111111",
       Signs({kDit, kDit, kDah, kDit, kDit, kDit, kDit})},
      {"bug: dits from the dit contact, the dah contact keys", Mode(PaddleMode::Bug), "111111", "000000001111",
       "110011001111"},
      {"straight: the contacts are the key", Mode(PaddleMode::Straight), "0011100111", "0000000000011",
       "0011100111011"},
      {"swapped: the dit contact makes dahs", swapped, "111111", "", Signs({kDah})},
      {"weight: a dah of 4.5 dits", b, "", "11", "111111111", 1500},
      {"debounce: the first touch keys, its bounces do not",
       PaddleSettings{.mode = PaddleMode::Straight, .debouncePasses = 3}, "1010111110010000", "", "111111111"},
      {"no debounce: every bounce keys", Mode(PaddleMode::Straight), "1010111110010000", "", "101011111001"},
  };
  for (const Timeline& t : timelines) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(Key(t), t.keyed);
  }
}

// A straight key's contact keys directly whatever the mode, beside the paddle's signs.
TEST(PaddleKeyer, AHandKeyKeysDirectlyInEveryMode) {
  for (const PaddleMode mode :
       {PaddleMode::IambicA, PaddleMode::IambicB, PaddleMode::Ultimatic, PaddleMode::Bug, PaddleMode::Straight}) {
    PaddleKeyer keyer;
    keyer.Set(Mode(mode));
    std::string keyed;
    bool line = false;
    for (const char c : std::string("0111111100011000")) {
      // The third contact is the hand key. With both paddle contacts open, the line must equal the
      // input pass for pass, without delay.
      if (const auto down = keyer.OnPass({false, false, c == '1'}, 2)) line = *down;
      keyed += line ? '1' : '0';
    }
    EXPECT_EQ(keyed, "0111111100011000") << PaddleModeName(mode);
  }
}

// The signs follow the unit the station's speed control gives at each pass, and an unset unit
// (0) keys one pass a unit.
TEST(PaddleKeyer, TheUnitComesFromTheCaller) {
  // One pass of contact starts a whole sign, so the length keyed depends on the unit alone.
  const Timeline dit{"", Mode(PaddleMode::IambicB), "1", "", "1"};
  EXPECT_EQ(Key(dit, 0), "1");
  EXPECT_EQ(Key(dit, 5), "11111");
  const Timeline dah{"", Mode(PaddleMode::IambicB), "", "1", "111"};
  EXPECT_EQ(Key(dah, 1), "111");
}

TEST(PaddleKeyer, BusyWhileASignOrAContactIsOn) {
  PaddleKeyer keyer;
  EXPECT_FALSE(keyer.Busy());
  EXPECT_EQ(keyer.OnPass({true, false}, 3), true);
  EXPECT_TRUE(keyer.Busy());
  // At three passes a unit the dit takes passes 1 to 3 and its space 4 to 6. These five calls end
  // on pass 6, still busy; the seventh pass frees the keyer.
  for (int i = 0; i < 5; ++i) keyer.OnPass({}, 3);
  EXPECT_TRUE(keyer.Busy()) << "inside the dit's space";
  keyer.OnPass({}, 3);
  EXPECT_FALSE(keyer.Busy());
  EXPECT_EQ(keyer.PassesToNextEdge(), PaddleKeyer::kNoEdge);
}

TEST(PaddleMode, Names) {
  for (const PaddleMode mode :
       {PaddleMode::IambicA, PaddleMode::IambicB, PaddleMode::Ultimatic, PaddleMode::Bug, PaddleMode::Straight}) {
    EXPECT_EQ(ParsePaddleMode(PaddleModeName(mode)), mode);
  }
  // Names match exactly: a capital letter or a bare "iambic" gives no mode.
  EXPECT_EQ(ParsePaddleMode("iambic-b"), PaddleMode::IambicB);
  EXPECT_EQ(ParsePaddleMode("iambic"), std::nullopt);
  EXPECT_EQ(ParsePaddleMode("Bug"), std::nullopt);
}

}  // namespace
}  // namespace didada
