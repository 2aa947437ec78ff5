// The WinKeyer port against the pty emulator: how long opening takes, how soon a sent sign
// reaches the keyer, how soon Stop clears it, and a long text under flow control. A pty has
// no baud rate: on a real keyer's 1200-baud line each byte adds 9.2 ms (1 start, 8 data, 2 stop).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "port/winkeyer_emulator.hpp"
#include "port/winkeyer_port.hpp"
#include "transmit/transmit_code_table.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using didada::WinKeyerPort;
using didada::testing::WinKeyerEmulator;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

Clock::duration Until(const std::function<bool()>& done) {
  const Clock::time_point start = Clock::now();
  while (!done()) std::this_thread::yield();
  return Clock::now() - start;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::unique_ptr<WinKeyerPort> Open(WinKeyerEmulator& keyer) {
  auto opened = WinKeyerPort::Open(keyer.Device());
  return std::move(*opened);
}

}  // namespace

int main() {
  constexpr int kRounds = 21;
  std::vector<double> open;
  std::vector<double> firstSign;
  std::vector<double> stop;
  for (int round = 0; round < kRounds; ++round) {
    WinKeyerEmulator keyer(std::chrono::milliseconds(1));
    const Clock::time_point start = Clock::now();
    std::unique_ptr<WinKeyerPort> port = Open(keyer);
    open.push_back(Ms(Clock::now() - start));

    const Clock::time_point sent = Clock::now();
    port->Send(didada::MakeKeyPattern("E"));
    Until([&] { return keyer.Now().keyed == "E"; });
    firstSign.push_back(Ms(Clock::now() - sent));

    keyer.Hold(true);
    port->Send(didada::MakeKeyPattern("TEST"));
    Until([&] { return keyer.Now().buffered == 4; });
    const Clock::time_point stopped = Clock::now();
    port->Stop();
    Until([&] { return keyer.Now().clears == 1; });
    stop.push_back(Ms(Clock::now() - stopped));
  }
  std::printf("open (echo test, host open, set-up): median %.2f ms over %d\n", Median(open), kRounds);
  std::printf("send to first sign in the keyer's buffer and keyed: median %.2f ms\n", Median(firstSign));
  std::printf("Stop to the keyer's clear: median %.2f ms\n", Median(stop));

  // 600 signs into a keyer that keys one every 5 ms, slower than the port fills it: the buffer
  // fills to the keyer's XOFF and never overruns.
  WinKeyerEmulator keyer(std::chrono::milliseconds(5));
  std::unique_ptr<WinKeyerPort> port = Open(keyer);
  std::string text;
  while (text.size() < 600) text += "CQ DE UA3ABC ";
  text.resize(600);
  const Clock::time_point start = Clock::now();
  port->Send(didada::MakeKeyPattern(text));
  const std::string expected = text.substr(0, text.find_last_not_of(' ') + 1);
  Until([&] { return keyer.Now().keyed.size() >= expected.size(); });
  const WinKeyerEmulator::State done = keyer.Now();
  std::printf(
      "%zu signs through the buffer in %.0f ms (keyer: 5 ms a sign): %s, most buffered %zu of %zu bytes, "
      "%d full reports, %s\n",
      expected.size(), Ms(Clock::now() - start), done.keyed == expected ? "all in order" : "NOT in order",
      done.mostBuffered, WinKeyerEmulator::kBufferBytes, done.fullReports, done.overrun ? "OVERRUN" : "no overrun");
  return 0;
}
