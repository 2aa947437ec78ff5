#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "transmit/keyer.hpp"
#include "transmit/signal_line.hpp"

namespace didada {
namespace {

// The GUI thread sends (sometimes twice within one unit, so that the first is dropped) while
// the worker runs passes as fast as it can. Every pattern that was not reported as replaced
// must be keyed, whole and in send order, and the progress the GUI reads must never go back.
TEST(KeyerThreaded, EveryKeptPatternIsKeyedInOrder) {
  Keyer keyer;
  keyer.SetUnitLoops(200);
  std::atomic<int> notified{0};
  keyer.SetUnitTickListener([&] { notified.fetch_add(1, std::memory_order_relaxed); });

  std::atomic<bool> stop{false};
  std::string keyed;  // worker only until joined
  std::thread worker([&] {
    while (!stop.load(std::memory_order_acquire)) {
      if (const auto line = keyer.OnPass(0)) keyed += *line ? '1' : '0';
    }
  });

  SignalLineModel model;
  std::mt19937 random(7);
  std::string kept;
  std::string lastPattern;
  std::uint64_t lastId = 0;
  KeyerProgress previous;
  int replaced = 0;
  for (int send = 0; send < 3000; ++send) {
    std::string pattern(1 + random() % 30, '0');
    for (char& unit : pattern) unit = random() % 2 ? '1' : '0';
    const SendResult sent = keyer.Send(pattern);
    model.OnSend(sent, pattern);
    EXPECT_EQ(sent.id, lastId + 1);
    lastId = sent.id;
    if (sent.replacedPending) {
      kept.resize(kept.size() - lastPattern.size());
      ++replaced;
    }
    kept += pattern;
    lastPattern = pattern;

    const KeyerProgress progress = keyer.Progress();
    EXPECT_GE(progress.unitsTaken, previous.unitsTaken);
    EXPECT_GE(progress.lastAppendedSend, previous.lastAppendedSend);
    if (const auto text = model.TextFor(progress)) {
      EXPECT_LE(progress.unitsTaken + text->size(), kept.size());
    }
    previous = progress;
    if (random() % 4 != 0) {
      const int pause = static_cast<int>(random() % 2000);
      for (int i = 0; i < pause; ++i) std::this_thread::yield();
    }
  }

  // A lost or repeated unit would leave the counts unequal for ever: give up after a minute.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    const KeyerProgress progress = keyer.Progress();
    if (progress.lastAppendedSend == lastId && progress.unitsTaken == kept.size()) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "keyed " << progress.unitsTaken << " of " << kept.size() << " units";
      break;
    }
    std::this_thread::yield();
  }
  EXPECT_EQ(model.TextFor(keyer.Progress()), "");
  stop.store(true, std::memory_order_release);
  worker.join();

  EXPECT_EQ(keyed, kept);
  EXPECT_EQ(notified.load(), static_cast<int>(kept.size()));
  RecordProperty("replaced", replaced);
}

// Stops while the worker runs: whatever was queued or pending before a stop is cut at the pass
// the worker carries the stop out, and a send made right after the stop (before the worker has
// seen it) is keyed whole after a key-up, never joined to what was cut.
TEST(KeyerThreaded, AStopCutsEverythingBeforeItAndNothingAfter) {
  Keyer keyer;
  keyer.SetUnitLoops(20);
  std::vector<char> keyed(std::size_t{1} << 22);
  std::atomic<std::size_t> count{0};
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    while (!stop.load(std::memory_order_acquire)) {
      if (const auto line = keyer.OnPass(0)) {
        const std::size_t i = count.load(std::memory_order_relaxed);
        if (i < keyed.size()) keyed[i] = *line ? '1' : '0';
        count.store(i + 1, std::memory_order_release);
      }
    }
  });

  std::mt19937 random(11);
  const auto waitFor = [&](auto done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return done();
  };
  SignalLineModel model;
  const auto send = [&](const std::string& pattern) { model.OnSend(keyer.Send(pattern), pattern); };
  bool cutOnce = false;
  for (int round = 0; round < 300; ++round) {
    const std::size_t start = count.load(std::memory_order_acquire);
    send(std::string(5000, '1'));
    send(std::string(5000, '1'));  // often still pending at the stop
    const int pause = static_cast<int>(random() % 3000);
    for (int i = 0; i < pause; ++i) std::this_thread::yield();
    model.OnDropped(keyer.Stop());
    const auto stopped = static_cast<std::uint64_t>(round + 1);
    std::string after = "1";
    for (int i = 0; i < 4; ++i) after += random() % 2 ? '1' : '0';
    after += "01";
    if (round % 2 == 0) send(after);  // before the worker has seen the stop, mostly
    ASSERT_TRUE(waitFor([&] { return keyer.Progress().stops == stopped; }));
    if (round % 2 == 1) send(after);
    ASSERT_TRUE(waitFor([&] { return model.UnitsLeft(keyer.Progress()) == 0; }));
    // The progress is published just before the worker notes its write here, and a busy
    // machine may hold the worker up in between for any time: the last unit's write is waited
    // for. There is nothing more to write after it.
    const auto writtenNow = [&] {
      const std::size_t end = std::min(count.load(std::memory_order_acquire), keyed.size());
      return std::string(keyed.data() + start, keyed.data() + end);
    };
    waitFor([&] { return writtenNow().ends_with(after); });
    const std::string written = writtenNow();
    ASSERT_TRUE(written.ends_with(after)) << round << ": " << written.substr(written.find('0')) << " after " << after;
    const std::string before = written.substr(0, written.size() - after.size());
    const std::size_t ups = before.find('0');
    ASSERT_NE(ups, std::string::npos) << round;
    cutOnce = cutOnce || ups < 10000;
    EXPECT_LE(before.size() - ups, 2u) << round << ": " << before.substr(ups);
    EXPECT_EQ(before.find('1', ups), std::string::npos) << round;
  }
  EXPECT_TRUE(cutOnce) << "no stop came while a text was being keyed";
  stop.store(true, std::memory_order_release);
  worker.join();
}

}  // namespace
}  // namespace didada
