#include "journal/journal.hpp"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

#include "support/cp1251_literals.hpp"

namespace didada {
namespace {

using testing::W;

struct EntryCase {
  std::string text, frequency, greenwich, line;  // UTF-8
};

class JournalEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(JournalEntryTest, JoinsTextFrequencyAndTime) {
  const EntryCase& c = GetParam();
  EXPECT_EQ(JournalEntry(W(c.text), W(c.frequency), W(c.greenwich)), W(c.line));
}

// Two spaces follow the text and one follows the frequency, even when a part is empty, so "Э"
// without a frequency has three spaces before МГц. The parts are not checked: words in place of a
// time, or 14.5 with a point, pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, JournalEntryTest,
    ::testing::Values(EntryCase{"CQ", "7,0", "05:03:2024__06:07:02", "CQ  7,0 МГц 05:03:2024__06:07:02 GMT"},
                      EntryCase{"", "14,0", "05:03:2024__06:07:02", "  14,0 МГц 05:03:2024__06:07:02 GMT"},
                      EntryCase{"Э", "", "05:03:2024__06:07:02", "Э   МГц 05:03:2024__06:07:02 GMT"},
                      EntryCase{"Э", "", "Гринвичское время", "Э   МГц Гринвичское время GMT"},
                      EntryCase{"_QRZ_ _Кто меня зовет?_", "14.5", "01:01:2024__00:00:00",
                                "_QRZ_ _Кто меня зовет?_  14.5 МГц 01:01:2024__00:00:00 GMT"}));

TEST(Journal, NewestLineIsOnTop) {
  Journal journal;
  EXPECT_EQ(journal.Text(), "");
  journal.Append("A");
  journal.Append("B");
  journal.Append("C");
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_EQ(journal.line(0), "C");
  EXPECT_EQ(journal.line(2), "A");
  // With three lines the last index is 2; one past it throws and does not read beyond the end.
  EXPECT_THROW(journal.line(3), std::out_of_range);
  EXPECT_EQ(journal.Text(), "C\r\nB\r\nA\r\n");
  journal.Clear();
  EXPECT_EQ(journal.size(), 0u);
  EXPECT_EQ(journal.Text(), "");
}

TEST(Journal, ReplaceTakesLinesInFileOrder) {
  Journal journal;
  journal.Append("unsaved");
  // The empty string counts as a line and gets its own CR LF, while the line appended before is
  // dropped.
  journal.Replace({"newest", "", "oldest"});
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_EQ(journal.line(0), "newest");
  EXPECT_EQ(journal.Text(), "newest\r\n\r\noldest\r\n");
  journal.Append("next");
  EXPECT_EQ(journal.Text(), "next\r\nnewest\r\n\r\noldest\r\n");
}

// Unsaved: entries added since the journal was last opened, saved or cleared.
TEST(Journal, KnowsWhetherItHasEntriesASaveWouldKeep) {
  // The flags are those expected after act has run. A plain function pointer takes only lambdas
  // that capture nothing, hence the journal as an argument.
  struct Step {
    void (*act)(Journal&);
    bool unsaved;
    bool opened;
  };
  // All steps run on one journal, so their order matters. Once set, opened stays set, even through
  // Clear. PutUnder leaves unsaved set, because C on top is still not written.
  const Step steps[] = {
      {[](Journal& j) { j.Append("startup"); }, true, false},
      {[](Journal& j) { j.Replace({"from the file"}); }, false, true},  // the start-up open
      {[](Journal& j) { j.Append("A"); }, true, true},
      {[](Journal& j) { j.MarkSaved(); }, false, true},
      {[](Journal& j) { j.Append("B"); }, true, true},
      {[](Journal& j) { j.Clear(); }, false, true},
      {[](Journal& j) { j.Append("C"); }, true, true},
      {[](Journal& j) { j.PutUnder({"older"}); }, true, true},
      {[](Journal& j) { j.MarkOpened(); }, false, true},
  };
  Journal journal;
  EXPECT_FALSE(journal.unsaved() || journal.opened());
  int index = 0;
  for (const Step& step : steps) {
    step.act(journal);
    EXPECT_EQ(journal.unsaved(), step.unsaved) << "step " << index;
    EXPECT_EQ(journal.opened(), step.opened) << "step " << index;
    ++index;
  }
  // Clear removed everything up to B, which leaves C and the line put under it.
  EXPECT_EQ(journal.Text(), "C\r\nolder\r\n");
}

}  // namespace
}  // namespace didada
