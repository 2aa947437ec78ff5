/*
 * Drives SerialPort against a fake device that records requests, writes and their times and can be
 * made to fail, plus one test against devices of the running system. Input changes set on the fake
 * pass through the port's input thread and come out of NextTimedLevels; keying goes in through
 * SetKeyingLine, and OnPassTime carries out the writes that a PTT delay has put off. Two clocks
 * are at work: changes and writes are stamped with the fake one, while the waits for the input
 * thread run in real time and give up after five seconds.
 */
#include "port/serial_port.hpp"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <thread>

#include "port/fake_serial.hpp"
#include "port/open_port.hpp"
#include "port/open_serial_port.hpp"
#include "support/cp1251_literals.hpp"
#include "support/temp_folder.hpp"

namespace didada {

// The comparison and the printer stand outside the unnamed namespace, in the namespace of
// TimedLevels, where Google Test finds them by argument-dependent lookup.
bool operator==(const TimedLevels& a, const TimedLevels& b) { return a.timeNs == b.timeNs && a.levels == b.levels; }
void PrintTo(const TimedLevels& change, std::ostream* out) {
  *out << "{" << change.timeNs << " ns, signal " << change.levels.signal << ", counter " << change.levels.counter
       << "}";
}

namespace {

using testing::FakeSerial;
using testing::W;

constexpr std::int64_t kMs = 1'000'000;
constexpr LineLevels kNone{false, false};
constexpr LineLevels kSignal{true, false};
constexpr LineLevels kSignalCounter{true, true};
constexpr LineLevels kCounter{false, true};
constexpr std::int64_t kStart = 1'000'000'000;  // the fake clock at opening

SerialOptions Options(std::string_view text) { return ParseSerialOptions(text).value(); }

// The port keeps using the fake up to its own destruction, when it still clears lines and closes
// the device. The fake must therefore outlive it, which the tests get by declaring the fake first.
std::unique_ptr<SerialPort> OpenOk(FakeSerial& fake, std::string_view options = "/dev/ttyUSB0") {
  auto opened = SerialPort::Open(Options(options), fake);
  EXPECT_TRUE(opened.ok());
  return *std::move(opened);
}

// The next change the port hands over at or before `untilNs`, waiting (in real time) for the
// input thread to deliver it.
std::optional<TimedLevels> NextChange(SerialPort& port, std::int64_t untilNs) {
  // Real time only limits the waiting; `untilNs` is on the fake clock. If the change does not come
  // within five seconds the result is empty, so a test fails instead of hanging.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < giveUp) {
    if (auto change = port.NextTimedLevels(untilNs)) return change;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return std::nullopt;
}

// For states that the input thread changes at a moment the test cannot know. The predicate may run
// many times, so it must bear repeating.
template <class Predicate>
bool Eventually(Predicate predicate) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < giveUp) {
    if (predicate()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return false;
}

TEST(SerialPort, OpensWithoutControllingTheTtyClearsBothOutputsFirstAndTakesItExclusively) {
  FakeSerial fake;
  auto port = OpenOk(fake);
  // O_NOCTTY keeps the tty from becoming the controlling terminal of the process, and O_NONBLOCK
  // keeps open() from waiting for a carrier.
  EXPECT_EQ(fake.openFlags() & (O_NOCTTY | O_NONBLOCK), O_NOCTTY | O_NONBLOCK);
  const std::vector<unsigned long> requests = fake.requests();
  ASSERT_GE(requests.size(), 4u);
  // The outputs are cleared before anything else because opening a tty can raise DTR and RTS,
  // which would key the transmitter. Only the first four requests are compared, since the input
  // thread may already have added its own.
  EXPECT_EQ(std::vector<unsigned long>(requests.begin(), requests.begin() + 4),
            (std::vector<unsigned long>{TIOCMBIC, TIOCEXCL, TIOCGICOUNT, TIOCMGET}));
  EXPECT_EQ(fake.writes().front().bits, TIOCM_DTR | TIOCM_RTS);
  EXPECT_EQ(fake.lines() & (TIOCM_DTR | TIOCM_RTS), 0);
  EXPECT_FALSE(port->Polled());
}

struct OpenFailure {
  unsigned long request;
  int errorNumber;
  std::string_view reasonStart;  // UTF-8
};

class SerialPortOpenFailure : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(SerialPortOpenFailure, IsReportedNamingTheDeviceAndTheReasonAndClosesWhatItOpened) {
  FakeSerial fake;
  fake.Fail(GetParam().request, GetParam().errorNumber);
  const PortOpenResult result = OpenSerialPort("/dev/ttyUSB0,key=rts", fake);
  ASSERT_TRUE(result.error);
  // A failed opening still returns a port next to the error, so the caller has an object to work
  // with in both cases.
  ASSERT_TRUE(result.port);
  EXPECT_EQ(result.error->kind, PortErrorKind::SerialDevice);
  EXPECT_EQ(result.error->device, "/dev/ttyUSB0");
  EXPECT_EQ(result.error->reason.rfind(W(GetParam().reasonStart), 0), 0u) << result.error->reason;
  // "Not found" only for a device that is not there; a device that is there but unusable says so.
  const char* firstLine = GetParam().errorNumber == ENOENT
                              ? "Не найдено устройство /dev/ttyUSB0 для работы с COM-портом.\n"
                              : "Устройство /dev/ttyUSB0 не удалось открыть для работы с COM-портом.\n";
  EXPECT_EQ(PortErrorMessage(*result.error).rfind(W(firstLine), 0), 0u) << testing::U(PortErrorMessage(*result.error));
  // If open itself fails there is no descriptor to close. If a later step fails, the one
  // descriptor must be closed, and only once.
  EXPECT_EQ(fake.closed(), GetParam().request == FakeSerial::kOpen ? std::vector<int>{} : std::vector<int>{7});
}

// The reason follows from what went wrong, not from the step alone: EBUSY reads the same from open
// and from TIOCEXCL, and ENOTTY and EINVAL both mean that this is no serial port.
INSTANTIATE_TEST_SUITE_P(Steps, SerialPortOpenFailure,
                         ::testing::Values(OpenFailure{FakeSerial::kOpen, ENOENT,
                                                       "нет такого устройства (подключён ли адаптер?)"},
                                           OpenFailure{FakeSerial::kOpen, EACCES,
                                                       "нет прав доступа: пользователь должен быть в группе dialout"},
                                           OpenFailure{FakeSerial::kOpen, EBUSY, "порт занят другой программой"},
                                           OpenFailure{TIOCMBIC, ENOTTY, "это не последовательный порт"},
                                           OpenFailure{TIOCEXCL, EBUSY, "порт занят другой программой"},
                                           // A pty opens and takes TIOCEXCL but has no modem lines.
                                           OpenFailure{TIOCMGET, EINVAL, "это не последовательный порт"}));

TEST(SerialPort, TheSupplyLineIsSetAfterClearingAndStaysThroughKeying) {
  FakeSerial fake;
  auto port = OpenOk(fake, "/dev/ttyUSB0,power=rts");
  const std::vector<FakeSerial::Write> writes = fake.writes();
  // The first write clears both outputs, the second raises the supply. A third would mean that
  // opening touches the lines more often than needed.
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1].request, TIOCMBIS);
  EXPECT_EQ(writes[1].bits, TIOCM_RTS);
  port->SetKeyingLine(true);
  port->ReleaseKeyNow();
  // Pressing and releasing moves DTR only. A release that cleared both outputs would cut the
  // supply here.
  EXPECT_EQ(fake.lines() & (TIOCM_DTR | TIOCM_RTS), TIOCM_RTS);
}

// The running system: what is not a serial port with modem lines is refused, by name.
TEST(SerialPort, OnThisSystemAPtyAFileAndAMissingDeviceAreRefused) {
  int master = -1, slave = -1;
  char pty[128] = {};
  ASSERT_EQ(openpty(&master, &slave, pty, nullptr, nullptr), 0);
  const testing::TempFolder folder;
  const std::string file = folder.Write("ttyUSB0", "not a tty").string();
  const struct Case {
    std::string device;
    std::string_view reasonStart;
    std::string_view messageStart;
  } cases[] = {
      {pty, "это не последовательный порт", "Устройство "},
      {file, "это не последовательный порт", "Устройство "},
      {"/dev/ttyUSB-none-such", "нет такого устройства (подключён ли адаптер?)", "Не найдено устройство "},
  };
  for (const Case& c : cases) {
    // The added ptt shows that the error names the device alone, without the items behind it.
    const PortOpenResult result = OpenPort("serial:" + c.device + ",ptt", {});
    ASSERT_TRUE(result.error) << c.device;
    ASSERT_TRUE(result.port);
    EXPECT_EQ(result.error->kind, PortErrorKind::SerialDevice);
    EXPECT_EQ(result.error->device, c.device);
    EXPECT_EQ(result.error->reason.rfind(W(c.reasonStart), 0), 0u)
        << c.device << ": " << testing::U(result.error->reason);
    EXPECT_EQ(PortErrorMessage(*result.error).rfind(W(c.messageStart), 0), 0u)
        << testing::U(PortErrorMessage(*result.error));
    EXPECT_EQ(PortErrorMessage(*result.error).find(W("справк")), std::string::npos);
    // The port that comes with an error has no levels to give, which is different from reporting a
    // line without signal.
    EXPECT_EQ(result.port->ReadLevels(), std::nullopt);
  }
  // Both ends stay open until the loop is done, because the pty's name disappears once its master
  // is closed.
  close(slave);
  close(master);
}

TEST(SerialPort, BadOptionsAreAnErrorNamingTheDeviceAndTheItem) {
  FakeSerial fake;
  const PortOpenResult result = OpenSerialPort("/dev/ttyUSB0,in=dtr", fake);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->device, "/dev/ttyUSB0");
  EXPECT_EQ(result.error->detail, "in=dtr");
  // The text is refused before the device is touched, so there are no requests at all.
  EXPECT_TRUE(fake.requests().empty());
}

TEST(SerialPort, InputChangesArriveWithTheirOwnTimesAndNotBeforeThePassTheyBelongTo) {
  FakeSerial fake;
  auto port = OpenOk(fake, "/dev/ttyUSB0,freq=dcd");
  // The level at opening: CTS clear, no signal.
  EXPECT_EQ(NextChange(*port, kStart), (TimedLevels{kStart, kNone}));

  // Every change handed over wakes the worker.
  WorkerWake wake;
  port->SetInputWake(&wake);
  fake.SetInputs(TIOCM_CTS, kStart + 5 * kMs);
  const auto giveUpNs = std::chrono::steady_clock::now().time_since_epoch() + std::chrono::seconds(5);
  // Waiting for the wake first gives the next check its meaning: the change has been delivered by
  // then, so an empty answer for 4 ms means that it is held back until 5 ms and not that it is
  // still on its way.
  EXPECT_TRUE(wake.WaitUntil(std::chrono::duration_cast<std::chrono::nanoseconds>(giveUpNs).count()));
  ASSERT_TRUE(Eventually([&] { return port->NextTimedLevels(kStart + 4 * kMs) == std::nullopt; }));
  EXPECT_EQ(NextChange(*port, kStart + 5 * kMs), (TimedLevels{kStart + 5 * kMs, kSignal}));
  fake.SetInputs(TIOCM_CTS | TIOCM_CD, kStart + 6 * kMs);
  // The limit is 10 ms but the change carries 6 ms, the time of the edge and not of the pass that
  // asks for it.
  EXPECT_EQ(NextChange(*port, kStart + 10 * kMs), (TimedLevels{kStart + 6 * kMs, kSignalCounter}));
  fake.SetInputs(TIOCM_CD, kStart + 8 * kMs);
  EXPECT_EQ(NextChange(*port, kStart + 10 * kMs), (TimedLevels{kStart + 8 * kMs, kCounter}));
  // A line the station does not read wakes nothing that reaches it.
  fake.SetInputs(TIOCM_CD | TIOCM_DSR, kStart + 9 * kMs);
  fake.SetInputs(TIOCM_DSR, kStart + 11 * kMs);
  // The next change is the one at 11 ms, when DCD falls. One stamped 9 ms would mean that DSR had
  // got through.
  EXPECT_EQ(NextChange(*port, kStart + 20 * kMs), (TimedLevels{kStart + 11 * kMs, kNone}));
  EXPECT_EQ(port->MissedEdges(), 0u);
  EXPECT_FALSE(port->Polling());
}

TEST(SerialPort, AnInvertedInputOnDsrMeansSignalWhileTheLineIsClear) {
  FakeSerial fake;
  auto port = OpenOk(fake, "/dev/ttyUSB0,in=dsr,invert");
  EXPECT_EQ(NextChange(*port, kStart), (TimedLevels{kStart, kSignal}));
  fake.SetInputs(TIOCM_DSR, kStart + kMs);
  EXPECT_EQ(NextChange(*port, kStart + kMs), (TimedLevels{kStart + kMs, kNone}));
  fake.SetInputs(TIOCM_DSR | TIOCM_CTS, kStart + 2 * kMs);  // CTS is not the input here
  // DSR falls while CTS stays set, so the signal can only come from DSR. The change is stamped 3
  // ms, and the CTS edge at 2 ms has left none of its own.
  fake.SetInputs(TIOCM_CTS, kStart + 3 * kMs);
  EXPECT_EQ(NextChange(*port, kStart + 3 * kMs), (TimedLevels{kStart + 3 * kMs, kSignal}));
}

// A paddle's contacts arrive in the same timed change as the signal, closed while their line is
// set; inverted with paddle-invert. The received signal has moved to DCD.
TEST(SerialPort, PaddleContactsArriveTimedWithTheSignal) {
  struct Case {
    const char* options;
    int lines;
    LineLevels levels;
  };
  // Inversion turns both contacts, so with CTS set and DSR clear dit is open and dah closed. A
  // hand key on DSR leaves CTS free, and the signal stays there instead of moving to DCD.
  const Case cases[] = {
      {"/dev/ttyUSB0,dit=cts,dah=dsr", TIOCM_CTS, {.dit = true}},
      {"/dev/ttyUSB0,dit=cts,dah=dsr", TIOCM_CTS | TIOCM_DSR, {.dit = true, .dah = true}},
      {"/dev/ttyUSB0,dit=cts,dah=dsr", TIOCM_DSR | TIOCM_CD, {.signal = true, .dah = true}},
      {"/dev/ttyUSB0,dit=cts,dah=dsr,paddle-invert", TIOCM_CTS, {.dah = true}},
      {"/dev/ttyUSB0,handkey=dsr", TIOCM_DSR, {.handKey = true}},
      {"/dev/ttyUSB0,handkey=dsr", TIOCM_CTS, {.signal = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.options << " " << c.lines);
    FakeSerial fake;
    auto port = OpenOk(fake, c.options);
    // Takes the opening level out of the way so that the next change is the one at 1 ms. Its value
    // is not compared, as it differs between the rows: with paddle-invert both contacts start
    // closed.
    NextChange(*port, kStart);
    fake.SetInputs(c.lines, kStart + kMs);
    EXPECT_EQ(NextChange(*port, kStart + kMs), (TimedLevels{kStart + kMs, c.levels}));
  }
}

TEST(SerialPort, EdgesTheDriverCountedButThePortNeverSawAreCounted) {
  FakeSerial fake;
  auto port = OpenOk(fake);
  ASSERT_TRUE(NextChange(*port, kStart));
  // The driver's count rises by 3 while the port sees a single change of level, which leaves 3 - 1
  // = 2 edges missed.
  fake.SetInputs(TIOCM_CTS, kStart + kMs, 3);  // up, down, up between two wake-ups
  EXPECT_EQ(NextChange(*port, kStart + kMs), (TimedLevels{kStart + kMs, kSignal}));
  EXPECT_EQ(port->MissedEdges(), 2u);
}

TEST(SerialPort, WithoutTiocmiwaitTheInputIsPolledAndThatIsSaidOnce) {
  FakeSerial fake;
  fake.NoWait();
  auto port = OpenOk(fake);
  ASSERT_TRUE(NextChange(*port, kStart));
  fake.SetInputs(TIOCM_CTS, kStart + 3 * kMs);
  EXPECT_EQ(NextChange(*port, kStart + 3 * kMs), (TimedLevels{kStart + 3 * kMs, kSignal}));
  // This is set only after the previous change has arrived. Polling sees just the present level,
  // so two changes made in a row could cancel out between two looks.
  fake.SetInputs(0, kStart + 4 * kMs);
  EXPECT_EQ(NextChange(*port, kStart + 4 * kMs), (TimedLevels{kStart + 4 * kMs, kNone}));
  EXPECT_TRUE(port->Polling());
  ASSERT_EQ(fake.notes().size(), 1u);
  EXPECT_NE(fake.notes()[0].find("TIOCMIWAIT"), std::string::npos);
}

TEST(SerialPort, ADriverThatHoldsCtsOnIsNamedAndPolled) {
  FakeSerial fake;
  // The driver has to be named before the port opens, because polling is already expected right
  // after opening.
  fake.SetDriver("cdc_acm");
  auto port = OpenOk(fake);
  EXPECT_TRUE(port->Polling());
  ASSERT_EQ(fake.notes().size(), 1u);
  EXPECT_NE(fake.notes()[0].find("cdc_acm"), std::string::npos);

  // The same driver on DSR: the input is not polled and there is no note, so the choice depends on
  // the line as well as on the driver. A second fake keeps the notes apart.
  FakeSerial dsr;
  dsr.SetDriver("cdc_acm");
  auto onDsr = OpenOk(dsr, "/dev/ttyACM0,in=dsr");
  EXPECT_FALSE(onDsr->Polling());
  EXPECT_TRUE(dsr.notes().empty());
}

TEST(SerialPort, KeyingWritesTheChosenLineOnlyWhenItChanges) {
  FakeSerial fake;
  auto port = OpenOk(fake, "/dev/ttyUSB0,key=rts");
  // Opening makes writes of its own, so the test counts from here. Of the four calls below two
  // repeat the present state, which leaves one set and one clear.
  const std::size_t atOpen = fake.writes().size();
  port->SetKeyingLine(false);  // already clear
  port->SetKeyingLine(true);
  port->SetKeyingLine(true);
  port->SetKeyingLine(false);
  const std::vector<FakeSerial::Write> writes = fake.writes();
  ASSERT_EQ(writes.size(), atOpen + 2);
  EXPECT_EQ(writes[atOpen].request, TIOCMBIS);
  EXPECT_EQ(writes[atOpen].bits, TIOCM_RTS);
  EXPECT_EQ(writes[atOpen + 1].request, TIOCMBIC);
  EXPECT_EQ(writes[atOpen + 1].bits, TIOCM_RTS);
}

// The worker's view: one pass at `timeNs`, with the keyer asking for `keyDown`.
void Pass(SerialPort& port, std::int64_t timeNs, std::optional<bool> keyDown = std::nullopt) {
  // Changes up to this time are taken out and dropped first, then the port learns the time, and
  // only then comes the key. The order matters with a PTT delay, which is counted from the time
  // the port was last told.
  while (port.NextTimedLevels(timeNs)) {
  }
  port.OnPassTime(timeNs);
  if (keyDown) port.SetKeyingLine(*keyDown);
}

TEST(SerialPort, PttRisesLeadBeforeTheKeyAndFallsTailAfterTheLastKeyUp) {
  FakeSerial fake;
  auto port = OpenOk(fake, "/dev/ttyUSB0,ptt=rts,lead=30,tail=50");
  const std::size_t atOpen = fake.writes().size();
  const std::int64_t t0 = kStart + 100 * kMs;
  // The fake stamps writes with its own clock, not with the time given to Pass, so the clock is
  // moved before a pass that is expected to write.
  fake.SetClock(t0);
  Pass(*port, t0, true);
  EXPECT_EQ(fake.lines() & (TIOCM_DTR | TIOCM_RTS), TIOCM_RTS);
  EXPECT_EQ(port->OnPassTime(t0 + kMs), t0 + 30 * kMs) << "the loop is told when the delayed key is due";
  // One millisecond before the lead has run out the key must still be up.
  Pass(*port, t0 + 29 * kMs);
  EXPECT_EQ(fake.lines() & TIOCM_DTR, 0);
  fake.SetClock(t0 + 30 * kMs);
  Pass(*port, t0 + 30 * kMs);
  EXPECT_EQ(fake.lines() & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR | TIOCM_RTS);
  // Key up and down again within the tail: the PTT stays, every change keeps the same delay.
  Pass(*port, t0 + 40 * kMs, false);
  // Both edges are delayed by the lead, so lengths are kept: down from 0 to 40 ms goes out from 30
  // to 70. This press goes out at 90 ms, before the tail from 70 ms would end at 120, and the PTT
  // does not drop.
  Pass(*port, t0 + 60 * kMs, true);
  fake.SetClock(t0 + 70 * kMs);
  Pass(*port, t0 + 70 * kMs);
  fake.SetClock(t0 + 90 * kMs);
  Pass(*port, t0 + 90 * kMs);
  Pass(*port, t0 + 100 * kMs, false);
  fake.SetClock(t0 + 130 * kMs);
  Pass(*port, t0 + 130 * kMs);
  EXPECT_EQ(fake.lines() & (TIOCM_DTR | TIOCM_RTS), TIOCM_RTS);
  // The last key up goes out at 130 ms and the tail adds 50, so at 179 ms the PTT is still on and
  // at 180 it falls.
  Pass(*port, t0 + 179 * kMs);
  EXPECT_EQ(fake.lines() & TIOCM_RTS, TIOCM_RTS);
  fake.SetClock(t0 + 180 * kMs);
  Pass(*port, t0 + 180 * kMs);
  EXPECT_EQ(fake.lines() & (TIOCM_DTR | TIOCM_RTS), 0);

  std::vector<FakeSerial::Write> writes = fake.writes();
  writes.erase(writes.begin(), writes.begin() + atOpen);
  // Times are relative to t0. Requested changes at 0, 40, 60 and 100 ms appear 30 ms later on DTR,
  // framed by RTS at 0 and 180. A missing or extra write shows in the size check, which also keeps
  // the loop within bounds.
  const std::vector<std::tuple<unsigned long, int, std::int64_t>> expected = {
      {TIOCMBIS, TIOCM_RTS, 0},        {TIOCMBIS, TIOCM_DTR, 30 * kMs},  {TIOCMBIC, TIOCM_DTR, 70 * kMs},
      {TIOCMBIS, TIOCM_DTR, 90 * kMs}, {TIOCMBIC, TIOCM_DTR, 130 * kMs}, {TIOCMBIC, TIOCM_RTS, 180 * kMs},
  };
  ASSERT_EQ(writes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(writes[i].request, std::get<0>(expected[i])) << i;
    EXPECT_EQ(writes[i].bits, std::get<1>(expected[i])) << i;
    EXPECT_EQ(writes[i].timeNs - t0, std::get<2>(expected[i])) << i;
  }
}

TEST(SerialPort, AnUnpluggedAdapterIsNotedOnceCountsAsNoSignalAndIsReopenedWhenItComesBack) {
  FakeSerial fake;
  auto port = OpenOk(fake);
  ASSERT_TRUE(NextChange(*port, kStart));
  fake.SetInputs(TIOCM_CTS, kStart + kMs);
  EXPECT_EQ(NextChange(*port, kStart + kMs), (TimedLevels{kStart + kMs, kSignal}));
  port->SetKeyingLine(true);

  // The loss is stamped with the fake clock, so the clock is set before the adapter is pulled out.
  fake.SetClock(kStart + 2 * kMs);
  fake.Unplug(true);
  // The signal was on when the adapter went. Without this change the receiver would go on hearing
  // a mark for as long as the device is away.
  EXPECT_EQ(NextChange(*port, kStart + 2 * kMs), (TimedLevels{kStart + 2 * kMs, kNone}));
  EXPECT_TRUE(port->Unplugged());
  port->SetKeyingLine(false);  // fails quietly
  port->SetKeyingLine(true);
  // The loss and the two key writes after it make one note between them.
  ASSERT_EQ(fake.notes().size(), 1u);

  fake.Unplug(false);
  ASSERT_TRUE(Eventually([&] { return !port->Unplugged(); }));
  // dup3 makes a chosen descriptor number refer to the reopened device, and one return of the
  // adapter takes one such call.
  EXPECT_EQ(fake.dup3s(), 1);
  EXPECT_EQ(fake.lines() & (TIOCM_DTR | TIOCM_RTS), 0);  // cleared on reopening
  EXPECT_EQ(fake.notes().size(), 2u);
  // The worker writes the key afresh on the reopened device.
  Pass(*port, kStart + 3 * kMs, true);
  // The last request before the return was also key down. If the port still held that as the
  // present state, it would skip the write and the line would stay clear.
  EXPECT_EQ(fake.lines() & TIOCM_DTR, TIOCM_DTR);
}

TEST(SerialPort, ReleaseIsOneCallAndDestructionPutsKeyAndPttUpBeforeClosing) {
  FakeSerial fake;
  {
    auto port = OpenOk(fake, "/dev/ttyUSB0,ptt=rts");
    // Lead and tail are zero here, so a single pass raises PTT and key together.
    Pass(*port, kStart, true);
    ASSERT_EQ(fake.lines() & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR | TIOCM_RTS);
    const std::size_t before = fake.requests().size();
    port->ReleaseKeyNow();
    const std::vector<unsigned long> requests = fake.requests();
    // One request clears both outputs, with no separate steps for key and PTT and no pass needed
    // in between.
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back(), TIOCMBIC);
    EXPECT_EQ(fake.lines() & (TIOCM_DTR | TIOCM_RTS), 0);
    // The key goes up and down again after the release, so the port is destroyed with its outputs
    // raised and the destructor has something to clear.
    Pass(*port, kStart + kMs, false);
    Pass(*port, kStart + 2 * kMs, true);
  }
  EXPECT_EQ(fake.lines() & (TIOCM_DTR | TIOCM_RTS), 0);
  // The clearing must be the last write, and it has to come before the close, after which the
  // descriptor can no longer reach the lines.
  EXPECT_EQ(fake.writes().back().request, TIOCMBIC);
  EXPECT_EQ(fake.closed(), std::vector<int>{FakeSerial::kFd});
}

}  // namespace
}  // namespace didada
