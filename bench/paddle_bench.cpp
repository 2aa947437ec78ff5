// A paddle on the serial port through the preload shim (a pty given modem lines): the time
// from a contact's edge on CTS to the key line's edge on DTR, through the port's input thread,
// the station loop and the keyers, as the station runs them. Straight mode (both edges follow
// the contact) and iambic B (a touch starts its dit). Then the sidetone: how late a key change
// is heard, as the open PortAudio stream reports it plus the sidetone's own fixed delay.
// The shim's line changes are system calls into a shared page, not USB transfers: a real
// adapter adds its bus latency.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "loop/event_queue.hpp"
#include "loop/pass_counter.hpp"
#include "loop/station_loop.hpp"
#include "loop/station_worker.hpp"
#include "loop/wake_flag.hpp"
#include "paddle/paddle_keyer.hpp"
#include "port/open_port.hpp"
#include "receive/receiver.hpp"
#include "settings/working_frequency.hpp"
#include "shim/shim_lines.hpp"
#include "station/station_keying.hpp"
#include "transmit/keyer.hpp"
#ifdef DIDADA_HAVE_SIDETONE
#include "audio/sidetone_output.hpp"
#endif

namespace {

using didada::shim::ShimLines;
constexpr int kEdges = 1000;

void EnsureShim(char** argv) {
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload != nullptr && std::strstr(preload, DIDADA_SERIAL_SHIM) != nullptr) return;
  setenv("LD_PRELOAD", DIDADA_SERIAL_SHIM, 1);
  execv("/proc/self/exe", argv);
  std::perror("execv");
  std::exit(1);
}

void PrintFigures(const char* what, std::vector<double> us) {
  if (us.empty()) {
    std::printf("%-34s no edges\n", what);
    return;
  }
  std::sort(us.begin(), us.end());
  const auto at = [&](double q) {
    return us[std::min(us.size() - 1, static_cast<std::size_t>(q * static_cast<double>(us.size())))];
  };
  std::printf("%-34s n=%5zu  p50 %7.1f us  p99 %7.1f us  max %7.1f us\n", what, us.size(), at(0.5), at(0.99),
              us.back());
}

struct NullSink final : didada::ReceiveSink {
  void OnReceiveEvent(didada::ReceiveEvent) override {}
};

void MeasurePaddle(ShimLines& lines, didada::PaddleMode mode, const char* what) {
  auto opened = didada::OpenPort("serial:" + lines.device() + ",dit=cts,dah=dsr", {});
  if (opened.error) {
    std::fprintf(stderr, "the serial port did not open through the shim\n");
    std::exit(1);
  }
  NullSink sink;
  didada::Receiver receiver(sink);
  didada::Keyer keyer;
  keyer.SetUnitLoops(50);  // 1 ms at 50 000 passes a second: a dit ends well before the next touch
  didada::PaddleKeyer paddle;
  paddle.Set(didada::PaddleSettings{.mode = mode});
  didada::EventQueue<didada::HandSign> signs;
  didada::WakeFlag wake;
  didada::StationKeying keying(keyer, paddle, signs, wake);
  didada::FrequencyCounter frequency;
  didada::PassCounter passes;
  didada::StationLoop<didada::Receiver, didada::StationKeying, didada::FrequencyCounter> loop(
      *opened.port, receiver, keying, frequency, passes);
  didada::StationWorker worker;
  worker.Start(loop);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  const std::size_t before = lines.Outputs().size();
  const bool straight = mode == didada::PaddleMode::Straight;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> gapUs(3000, 6000);
  std::vector<std::int64_t> contactNs;  // the edges the key line must follow
  for (int i = 0; i < kEdges; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
    const std::int64_t closed = lines.SetInput(TIOCM_CTS, true);
    contactNs.push_back(closed);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    const std::int64_t opened_ = lines.SetInput(TIOCM_CTS, false);
    if (straight) contactNs.push_back(opened_);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  worker.Stop();
  signs.Drain([](didada::HandSign) {});

  // The key line's edges in order: with straight keying every one, with iambic the key-downs.
  const auto outputs = lines.Outputs();
  std::vector<std::int64_t> keyNs;
  bool down = false;
  for (std::size_t i = before; i < outputs.size(); ++i) {
    const bool now = (outputs[i].lines & TIOCM_DTR) != 0;
    if (now != down && (straight || now)) keyNs.push_back(outputs[i].timeNs);
    down = now;
  }
  // Each contact edge with the first key edge at or after it. A touch the sleep held longer than a
  // dit and its space makes a second dit, which belongs to no contact edge.
  std::vector<double> latency;
  std::size_t key = 0;
  std::size_t unmatched = 0;
  for (std::size_t i = 0; i < contactNs.size(); ++i) {
    while (key < keyNs.size() && keyNs[key] < contactNs[i]) ++key;
    const bool beforeNext = i + 1 == contactNs.size() || (key < keyNs.size() && keyNs[key] < contactNs[i + 1]);
    if (key == keyNs.size() || !beforeNext) {
      ++unmatched;
      continue;
    }
    latency.push_back(static_cast<double>(keyNs[key] - contactNs[i]) / 1e3);
    ++key;
  }
  if (unmatched > 0) std::printf("%s: %zu contact edges the key line did not follow\n", what, unmatched);
  PrintFigures(what, latency);
}

void MeasureSidetone() {
#ifdef DIDADA_HAVE_SIDETONE
  auto opened = didada::SidetoneOutput::Open(didada::SidetoneSettings{});
  if (opened) {
    const double fixed = (*opened)->FixedDelaySeconds() * 1e3;
    const double reported = (*opened)->ReportedOutputLatencySeconds() * 1e3;
    std::printf("key line -> sidetone: fixed delay %.2f ms + PortAudio's reported output latency %.2f ms = %.2f ms\n",
                fixed, reported, fixed + reported);
  } else {
    std::printf("key line -> sidetone: no sound output here\n");
  }
#else
  std::printf("key line -> sidetone: built without sound\n");
#endif
}

}  // namespace

int main(int /*argc*/, char** argv) {
  EnsureShim(argv);
  const auto stateFile =
      std::filesystem::temp_directory_path() / ("didada_paddle_bench_lines_" + std::to_string(::getpid()));
  ShimLines lines(stateFile.string());
  std::printf("Paddle on the serial port through the shim, %u hardware threads\n\n",
              std::thread::hardware_concurrency());
  MeasurePaddle(lines, didada::PaddleMode::Straight, "contact -> key line, straight");
  MeasurePaddle(lines, didada::PaddleMode::IambicB, "contact -> key-down, iambic B");
  MeasureSidetone();
  return 0;
}
