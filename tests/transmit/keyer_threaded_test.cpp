#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>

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

}  // namespace
}  // namespace didada
