// The station's side of "Порт": the rig's checks, and the running input's spectrum taken from
// the port and let go before the port changes.
#include "station/station_port_controls.hpp"

#include <gtest/gtest.h>
#include <memory>

#include "audio/cw_signal.hpp"
#include "support/cp1251_literals.hpp"

namespace didada {
namespace {

using testing::U;

TEST(StationPortControls, TheRigChoiceIsCheckedAsTheStationWillTakeIt) {
  StationPortControls controls({});
  RigctldOptions bad;
  bad.device = "-x";
  struct Case {
    RigChoice rig;
    const char* error;  // nullptr: taken
  };
  const Case cases[] = {
      {{"", {}, false}, nullptr},
      {{"127.0.0.1:4540", {}, false}, nullptr},
      {{"127.0.0.1:4540", {}, true}, nullptr},
      {{"", {}, true}, "Для rigctld нужен адрес"},
      {{"[::1", {}, false}, "без закрывающей скобки"},
      {{"127.0.0.1", bad, true}, "не может начинаться с «-»"},
      {{"127.0.0.1", bad, false}, nullptr},  // not started: its options are not passed on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rig.address);
    const std::optional<std::string> error = controls.RigChoiceError(c.rig);
    if (c.error == nullptr) {
      EXPECT_FALSE(error) << U(*error);
    } else {
      ASSERT_TRUE(error);
      EXPECT_NE(U(*error).find(c.error), std::string::npos) << U(*error);
    }
  }
}

TEST(StationPortControls, TheRunningInputIsWatchedFromItsPortAndLetGoBeforeThePortChanges) {
  auto tap = std::make_unique<SpectrumTap>(8000);
  const SoundSpec running{SoundKind::Input, "the-station's-own"};
  std::string changedTo;
  StationPortControls controls({.runningSpectrum =
                                    [&] {
                                      return RunningSpectrum{running, tap.get()};
                                    },
                                .rigState = {},
                                .changePort =
                                    [&](const std::string& port, double, const RigChoice&) {
                                      // The port and its tap go here, as the runtime's switch does.
                                      tap.reset();
                                      changedTo = port;
                                    }});
  EXPECT_FALSE(controls.WatchSpectrum(running, 0)) << "the running input is never opened again";
  testing::CwSignal signal;
  tap->Push(signal.Render("TEST"), ToneDetectorState{});
  SpectrumFrame frame;
  EXPECT_TRUE(controls.TakeSpectrumFrame(frame));

  controls.ChangePort("loopback", 0, {});
  EXPECT_EQ(changedTo, "loopback");
  EXPECT_FALSE(controls.TakeSpectrumFrame(frame));  // the gone tap is not asked
}

// (A sound input that is not there is the window test's: the sound system it asks keeps
// memory of its own to the end of the process.)
TEST(StationPortControls, ARecordingThatCannotBeWatchedSaysWhy) {
  StationPortControls controls({});
  const std::optional<std::string> recording =
      controls.WatchSpectrum(SoundSpec{SoundKind::Recording, "/no/such/file.wav"}, 0);
  ASSERT_TRUE(recording);
  EXPECT_EQ(U(*recording).rfind("Запись не открыта: ", 0), 0u) << U(*recording);
  SpectrumFrame frame;
  EXPECT_FALSE(controls.TakeSpectrumFrame(frame));
}

}  // namespace
}  // namespace didada
