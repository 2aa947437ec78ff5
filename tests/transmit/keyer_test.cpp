#include "transmit/keyer.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/cp1251_literals.hpp"
#include "transmit/keyer_control.hpp"
#include "transmit/transmit_code_table.hpp"

namespace didada {
namespace {

using testing::W;

// One keying-line write: the pass (counted from 1) on which it happened and the state.
struct Write {
  int pass;
  bool down;
  bool operator==(const Write&) const = default;
};

class KeyerTest : public ::testing::Test {
 protected:
  // Runs passes and collects every write of the keying line, with the KeyQueue length after it.
  std::vector<Write> Run(int passes, std::int64_t dotEstimate = 0) {
    std::vector<Write> writes;
    for (int i = 0; i < passes; ++i) {
      ++pass_;
      if (const std::optional<bool> line = keyer_.OnPass(dotEstimate)) {
        writes.push_back({pass_, *line});
        queueLengths_.push_back(keyer_.KeyQueue().size());
      }
    }
    return writes;
  }

  SendResult Send(std::string pattern) {
    const SendResult sent = keyer_.Send(std::move(pattern));
    lastId_ = sent.id;
    return sent;
  }

  // Passes until a unit tick finds nothing to take after the last send; the line states in order.
  std::string Drain() {
    std::string keyed;
    for (int i = 0; i < 10'000'000; ++i) {
      const std::optional<bool> line = keyer_.OnPass(0);
      if (line) {
        keyed += *line ? '1' : '0';
      } else if (keyer_.UnitCounter() == 0 && keyer_.Progress().lastAppendedSend >= lastId_) {
        break;
      }
    }
    return keyed;
  }

  Keyer keyer_;
  int pass_ = 0;
  std::uint64_t lastId_ = 0;
  std::vector<std::size_t> queueLengths_;
};

// "Е" at SpeedIndex 25 (TxSpeed 61) on a loop making 1220 passes a second: 100 passes a unit,
// 82 ms; down for one unit, then up for three.
TEST_F(KeyerTest, SignOfEKeysFourUnitsAtTheSetUnitLength) {
  KeyerControl control(keyer_);
  control.SetLoopRate(1220);
  control.OnModeInitialisation(false);
  ASSERT_EQ(keyer_.UnitLoops(), 100);

  const SendResult sent = Send(MakeKeyPattern(W("Е")));
  EXPECT_EQ(sent.id, 1u);
  EXPECT_FALSE(sent.replacedPending);
  EXPECT_EQ(keyer_.KeyQueue(), "");  // still pending: moved at the next unit tick

  const std::vector<Write> expected = {{100, true}, {200, false}, {300, false}, {400, false}};
  EXPECT_EQ(Run(1000), expected);
  EXPECT_EQ(queueLengths_, (std::vector<std::size_t>{3, 2, 1, 0}));
  EXPECT_EQ(keyer_.UnitCounter(), 0);  // the idle keyer still counts and ticks on an empty queue
}

TEST_F(KeyerTest, UnsetUnitLoopsAndZeroTickEveryPass) {
  Send("101");
  EXPECT_EQ(Run(4), (std::vector<Write>{{1, true}, {2, false}, {3, true}}));
  keyer_.SetUnitLoops(0);
  Send("10");
  EXPECT_EQ(Run(2), (std::vector<Write>{{5, true}, {6, false}}));
  keyer_.SetUnitLoops(1);
  Send("1");
  EXPECT_EQ(Run(1), (std::vector<Write>{{7, true}}));
}

// The second request joins the rest of KeyQueue at the next unit with no gap of its own.
TEST_F(KeyerTest, TextSentDuringKeyingIsAppendedWithoutExtraGap) {
  keyer_.SetUnitLoops(3);
  Send(MakeKeyPattern("CQ"));
  std::string keyed;
  for (int i = 0; i < 40; ++i) {
    if (const auto line = keyer_.OnPass(0)) keyed += *line ? '1' : '0';
  }
  const SendResult second = Send(MakeKeyPattern("DE"));
  EXPECT_FALSE(second.replacedPending);
  keyed += Drain();
  EXPECT_EQ(keyed, MakeKeyPattern("CQDE"));
}

TEST_F(KeyerTest, TwoSendsWithinOneUnitKeepOnlyTheSecond) {
  keyer_.SetUnitLoops(10);
  EXPECT_FALSE(Send("111").replacedPending);
  const SendResult second = Send("1010");
  EXPECT_EQ(second.id, 2u);
  EXPECT_TRUE(second.replacedPending);
  EXPECT_EQ(Drain(), "1010");
  EXPECT_EQ(keyer_.Progress().lastAppendedSend, 2u);

  // Once taken into KeyQueue a pattern is never replaced, only followed.
  Send("11");
  Run(10);
  EXPECT_FALSE(Send("0").replacedPending);
  EXPECT_EQ(Drain(), "10");
}

// Stop drops the pending pattern at once and KeyQueue at the next pass, writing key up even in
// the middle of a dash; a send after it keys from its first unit.
TEST_F(KeyerTest, StopEmptiesTheQueueAndPutsTheKeyUp) {
  keyer_.SetUnitLoops(4);
  Send("111000111");
  EXPECT_EQ(Run(5), (std::vector<Write>{{4, true}}));
  const SendResult pending = Send("1111");
  EXPECT_EQ(keyer_.Stop(), pending.id);
  EXPECT_EQ(keyer_.PassesToNextEdge(0), 1);
  EXPECT_EQ(Run(1), (std::vector<Write>{{6, false}}));
  EXPECT_EQ(keyer_.KeyQueue(), "");
  EXPECT_EQ(keyer_.Progress().unitsTaken, 9u);  // the dropped units of KeyQueue count as taken
  EXPECT_EQ(keyer_.Progress().lastAppendedSend, 1u);
  EXPECT_EQ(Run(20), std::vector<Write>{});
  EXPECT_EQ(keyer_.Stop(), 0u);  // nothing pending
  Run(1);
  Send("10");
  EXPECT_EQ(Run(8), (std::vector<Write>{{31, true}, {35, false}}));
}

// The unit in progress ends when the counter reaches the new length, the units after it last
// the new length.
TEST_F(KeyerTest, NewUnitLengthActsFromTheNextTick) {
  keyer_.SetUnitLoops(10);
  Send("1111111");
  EXPECT_EQ(Run(23), (std::vector<Write>{{10, true}, {20, true}}));
  keyer_.SetUnitLoops(5);
  EXPECT_EQ(Run(14), (std::vector<Write>{{25, true}, {30, true}, {35, true}}));
  keyer_.SetUnitLoops(20);
  EXPECT_EQ(Run(20), (std::vector<Write>{{55, true}}));
  // Shorter than the passes already counted: the unit ends on the next pass.
  Run(8);
  keyer_.SetUnitLoops(4);
  EXPECT_EQ(Run(1), (std::vector<Write>{{66, true}}));
}

TEST_F(KeyerTest, AutoTakesTheUnitFromDotEstimate) {
  keyer_.SetUnitLoops(1000);
  keyer_.SetAuto(true);
  Send("1010101");
  EXPECT_EQ(Run(3, 0), (std::vector<Write>{{1, true}, {2, false}, {3, true}}));  // not measured yet
  EXPECT_EQ(Run(6, 3), (std::vector<Write>{{6, false}, {9, true}}));
  keyer_.SetAuto(false);
  EXPECT_EQ(Run(1000, 3), (std::vector<Write>{{1009, false}}));
}

TEST_F(KeyerTest, EveryCharacterButADigitIsKeyUpAndEveryUnitIsWritten) {
  Send("1|2-00" + std::string(1, '\0') + "9");
  const std::vector<Write> expected = {{1, true},  {2, false}, {3, true},  {4, false},
                                       {5, false}, {6, false}, {7, false}, {8, true}};
  EXPECT_EQ(Run(10), expected);
}

// The loop wakes for the passes the keyer announces: the announced pass of a change of the
// key line must be the pass that writes it when the next unit is that change, and never later
// than the change otherwise.
TEST_F(KeyerTest, AnnouncesThePassOfEachChangeOfTheKeyLine) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> unitLoops;
    bool autoOn;
    std::int64_t dotEstimate;
    std::string pattern;
  };
  const Case cases[] = {
      {"unset: a unit every pass", std::nullopt, false, 0, "1011100010000000101"},
      {"one pass a unit", 1, false, 0, "1110111000"},
      {"seven passes a unit", 7, false, 0, MakeKeyPattern("CQ DE")},
      {"auto at the dot estimate", 4000, true, 5, MakeKeyPattern("PARIS")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Keyer keyer;
    keyer.SetUnitLoops(c.unitLoops);
    keyer.SetAuto(c.autoOn);
    EXPECT_EQ(keyer.PassesToNextEdge(c.dotEstimate), Keyer::kNoEdge);  // nothing queued
    keyer.OnPass(c.dotEstimate);
    keyer.OnPass(c.dotEstimate);
    keyer.Send(c.pattern);
    // Announcements made after each pass, then the passes that changed the line.
    std::vector<std::int64_t> announced{keyer.PassesToNextEdge(c.dotEstimate)};
    std::vector<std::int64_t> edges;
    std::vector<std::int64_t> writes;
    std::optional<bool> line;
    for (std::int64_t pass = 1; pass <= 2000; ++pass) {
      if (const std::optional<bool> down = keyer.OnPass(c.dotEstimate)) {
        writes.push_back(pass);
        if (line != down) edges.push_back(pass);
        line = down;
      }
      announced.push_back(keyer.PassesToNextEdge(c.dotEstimate));
    }
    ASSERT_FALSE(edges.empty());
    for (std::int64_t pass = 0; pass < static_cast<std::int64_t>(announced.size()); ++pass) {
      SCOPED_TRACE(pass);
      const auto edge = std::upper_bound(edges.begin(), edges.end(), pass);
      const auto write = std::upper_bound(writes.begin(), writes.end(), pass);
      if (edge == edges.end()) {
        if (write == writes.end()) {
          EXPECT_EQ(announced[pass], Keyer::kNoEdge);
        }
        continue;
      }
      if (*write == *edge) {
        EXPECT_EQ(pass + announced[pass], *edge);
      } else {
        EXPECT_LE(pass + announced[pass], *edge);
        EXPECT_GT(pass + announced[pass], pass);
      }
    }
  }
}

TEST_F(KeyerTest, AUnitBeyondTheCounterNeverAnnouncesAnEdge) {
  keyer_.SetUnitLoops(100'000'000);
  Send("1");
  EXPECT_EQ(keyer_.PassesToNextEdge(0), Keyer::kNoEdge);
}

TEST_F(KeyerTest, UnitCounterWrapsAfter99999999) {
  keyer_.SetUnitLoops(100'000'000);
  Send("1");
  EXPECT_EQ(Run(99'999'999), std::vector<Write>{});
  EXPECT_EQ(keyer_.UnitCounter(), 99'999'999);
  EXPECT_EQ(Run(1), std::vector<Write>{});  // wrapped to 0 instead of reaching 100 000 000
  EXPECT_EQ(keyer_.UnitCounter(), 0);

  keyer_.SetUnitLoops(99'999'999);
  EXPECT_EQ(Run(99'999'999), (std::vector<Write>{{100'000'000 + 99'999'999, true}}));
}

TEST_F(KeyerTest, ProgressAndListenerFollowTheUnitsTaken) {
  int notified = 0;
  keyer_.SetUnitTickListener([&] { ++notified; });
  EXPECT_FALSE(keyer_.Progress().anyUnitKeyed);

  Send("");  // an empty request keys nothing
  Run(3);
  EXPECT_EQ(notified, 0);
  EXPECT_FALSE(keyer_.Progress().anyUnitKeyed);
  EXPECT_EQ(keyer_.Progress().lastAppendedSend, 1u);

  Send("100");
  Run(2);
  KeyerProgress progress = keyer_.Progress();
  EXPECT_TRUE(progress.anyUnitKeyed);
  EXPECT_EQ(progress.unitsTaken, 2u);
  EXPECT_EQ(progress.lastAppendedSend, 2u);
  EXPECT_EQ(notified, 2);

  Run(10);
  progress = keyer_.Progress();
  EXPECT_EQ(progress.unitsTaken, 3u);
  EXPECT_EQ(notified, 3);  // ticks on an empty queue take no unit and notify nobody
}

// Weight lengthens or shortens every unit of a dash, the overall spacing every unit of a gap
// between characters and words; dots and the space inside a sign keep the unit. The passes
// of each change of the key line, at 10 passes a unit.
TEST_F(KeyerTest, TheShapeSetsTheDashAndTheGapUnits) {
  struct Case {
    const char* name;
    std::int64_t dash, gap;
    std::vector<int> edges;
  };
  // "Т И": a dash, the word gap, a dot, the space inside И, a dot, the character gap.
  const std::string pattern = "1110000000101000";
  const Case cases[] = {
      {"as the patterns are", 1000, 1000, {10, 40, 110, 120, 130, 140}},
      {"weight 4.5", 1500, 1000, {10, 55, 125, 135, 145, 155}},
      {"weight 2.5: 8 passes a dash unit", 833, 1000, {10, 34, 104, 114, 124, 134}},
      {"gaps twice as long", 1000, 2000, {10, 40, 180, 190, 200, 210}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Keyer keyer;
    keyer.SetUnitLoops(10);
    keyer.SetShape(c.dash, c.gap);
    keyer.Send(pattern + "1");
    std::vector<int> edges;
    std::vector<std::int64_t> announced{keyer.PassesToNextEdge(0)};
    std::optional<bool> line;
    for (int pass = 1; pass <= 400; ++pass) {
      const auto down = keyer.OnPass(0);
      if (down && down != line) edges.push_back(pass);
      if (down) line = down;
      announced.push_back(keyer.PassesToNextEdge(0));
    }
    // The loop may sleep up to the announced pass: never beyond the next change.
    for (int pass = 0; pass < static_cast<int>(announced.size()); ++pass) {
      const auto next = std::upper_bound(edges.begin(), edges.end(), pass);
      if (next != edges.end()) {
        EXPECT_LE(pass + announced[pass], *next) << pass;
      }
    }
    edges.pop_back();  // the key-down of the closing "1"
    EXPECT_EQ(edges, c.edges);
  }
}

// A stop acts at the next pass, not at the next unit tick: the key goes up there, nothing of
// the queue or of a pending pattern is keyed later, and a send after it is keyed whole.
TEST_F(KeyerTest, StopEmptiesTheQueueAndKeysUpAtTheNextPass) {
  struct Case {
    const char* name;
    int passesBefore;           // passes run between the send and the stop
    bool pendingToo;            // a second send still pending when the stop comes
    bool sendAfterStop;         // a send made before the worker has seen the stop
    std::uint64_t dropped;      // the id Stop returns: the send still pending, 0 for none
    std::vector<Write> writes;  // from the first pass after the stop on
  };
  const Case cases[] = {
      {"in the middle of a dash", 25, false, false, 0, {{26, false}}},
      {"with a pattern still pending", 25, true, false, 2, {{26, false}}},
      {"before the first unit", 3, false, false, 1, {{4, false}}},
      {"a send right after it is keyed from the next tick", 25, true, true, 2, {{26, false}, {36, true}, {46, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Keyer keyer;
    keyer.SetUnitLoops(10);
    keyer.Send("1110111000");
    int pass = 0;
    for (; pass < c.passesBefore; ++pass) keyer.OnPass(0);
    if (c.pendingToo) keyer.Send("1010101");
    EXPECT_EQ(keyer.Stop(), c.dropped);
    EXPECT_EQ(keyer.PassesToNextEdge(0), 1);
    if (c.sendAfterStop) keyer.Send("10");
    std::vector<Write> writes;
    for (int i = 0; i < 200; ++i) {
      ++pass;
      if (const auto line = keyer.OnPass(0)) writes.push_back({pass, *line});
    }
    EXPECT_EQ(writes, c.writes);
    EXPECT_EQ(keyer.KeyQueue(), "");
    EXPECT_EQ(keyer.Progress().stops, 1u);
    EXPECT_EQ(keyer.PassesToNextEdge(0), Keyer::kNoEdge);
  }
}

// A stop that reaches the worker through a unit tick (the tick takes it before the stop is
// announced) acts the same, and a stop with nothing to stop only writes key-up.
TEST_F(KeyerTest, StopTakenByAUnitTickAndStopWhenIdle) {
  keyer_.SetUnitLoops(1);
  EXPECT_EQ(keyer_.Stop(), 0u);
  EXPECT_EQ(Run(3), (std::vector<Write>{{1, false}}));
  Send("111");
  Run(1);
  EXPECT_EQ(keyer_.Stop(), 0u);  // "111" was taken: nothing pending
  Send("1");                     // replaces the pending stop and carries it: the old queue still goes
  EXPECT_EQ(Run(5), (std::vector<Write>{{5, false}, {6, true}}));
  EXPECT_EQ(keyer_.Progress().stops, 2u);
  EXPECT_EQ(keyer_.Progress().lastAppendedSend, lastId_);
}

// The queue is cut only now and then: keying a long text in pieces, with more text appended at
// every stage, still keys every unit exactly once and in order.
TEST_F(KeyerTest, LongQueueKeysEveryUnitInOrderAcrossAppends) {
  std::string expected;
  std::string keyed;
  for (int piece = 0; piece < 50; ++piece) {
    std::string pattern;
    for (int i = 0; i < 997 * (piece % 7 + 1); ++i) pattern += (i * 7 + piece) % 3 == 0 ? '1' : '0';
    expected += pattern;
    Send(pattern);
    for (int i = 0; i < 1500; ++i) {
      if (const auto line = keyer_.OnPass(0)) keyed += *line ? '1' : '0';
    }
    ASSERT_EQ(keyer_.KeyQueue(), expected.substr(keyed.size()));
  }
  keyed += Drain();
  EXPECT_EQ(keyed, expected);
}

}  // namespace
}  // namespace didada
