/*
 * Checks how OpenPort turns a port name into a port, with or without a key log around it, and what
 * it reports when a step fails. The result carries a port and an optional error, and the two are
 * not exclusive: after each failure here there is still a port to call. FakePpdev stands in for
 * the parallel port driver and tells which path was opened. The last test leaves it out and goes
 * to the real system.
 */
#include "port/open_port.hpp"

#include <algorithm>
#include <gtest/gtest.h>

#include "port/fake_ppdev.hpp"
#include "port/key_log_port.hpp"
#include "port/loopback_port.hpp"
#include "port/no_access_port.hpp"
#include "port/ppdev_port.hpp"
#include "port/replay_port.hpp"
#include "support/cp1251_literals.hpp"
#include "support/temp_folder.hpp"

namespace didada {
namespace {

using testing::FakePpdev;
using testing::ReadFile;
using testing::TempFolder;
using testing::U;
using testing::W;

TEST(OpenPort, ChoosesTheBackendByName) {
  TempFolder folder;
  // The replay backend reads its file while opening, so the case needs a real one with a valid
  // line.
  const auto replay = folder.Write("cq.txt", "mark 60ms\n").string();
  FakePpdev fake;
  struct Case {
    std::string name;
    // A plain function pointer: the lambdas below capture nothing and convert to it.
    bool (*is)(Port&);
    std::string device;  // opened through the seam, or empty
  };
  // The empty name means /dev/parport0, and a /dev/ path need not look like parportN to go to the
  // parallel port backend.
  const Case cases[] = {
      {"loopback", [](Port& p) { return dynamic_cast<LoopbackPort*>(&p) != nullptr; }, ""},
      {"replay:" + replay, [](Port& p) { return dynamic_cast<ReplayPort*>(&p) != nullptr; }, ""},
      {"", [](Port& p) { return dynamic_cast<PpdevPort*>(&p) != nullptr; }, "/dev/parport0"},
      {"/dev/parport2", [](Port& p) { return dynamic_cast<PpdevPort*>(&p) != nullptr; }, "/dev/parport2"},
      {"/dev/lp-radio", [](Port& p) { return dynamic_cast<PpdevPort*>(&p) != nullptr; }, "/dev/lp-radio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fake is shared by the cases; a path left from the one before would hide that loopback
    // and replay open no device.
    fake.openedPath.clear();
    // An empty log path means no key log, so the port found is the backend itself and not a
    // wrapper.
    PortOpenResult result = OpenPort(c.name, {}, fake);
    EXPECT_FALSE(result.error);
    ASSERT_TRUE(result.port);
    EXPECT_TRUE(c.is(*result.port));
    EXPECT_EQ(fake.openedPath, c.device);
  }
}

TEST(OpenPort, AFailedBackendLeavesAPortWithoutAccess) {
  FakePpdev fake;
  fake.failing = FakePpdev::kOpen;
  fake.failErrno = EACCES;
  PortOpenResult result = OpenPort("/dev/parport0", {}, fake);
  ASSERT_TRUE(result.error);
  // The message has three parts on lines of their own: what failed with which device, the reason
  // in words, and the system call with the errno text.
  EXPECT_EQ(PortErrorMessage(*result.error), W("Устройство /dev/parport0 не удалось открыть для работы с LPT. См. "
                                               "справку.\n"
                                               "нет прав доступа: пользователь должен быть в группе lp\n"
                                               "open: ") +
                                                 std::generic_category().message(EACCES));
  ASSERT_TRUE(result.port);
  EXPECT_EQ(result.port->ReadLevels(), std::nullopt);
  result.port->SetKeyingLine(true);
  // Keying goes on without hardware: the shadow byte follows bit 7, 0x80 for key-down and 0x00 for
  // key-up.
  EXPECT_EQ(dynamic_cast<NoAccessPort&>(*result.port).DataShadow(), 0x80);
  result.port->SetKeyingLine(false);
  EXPECT_EQ(dynamic_cast<NoAccessPort&>(*result.port).DataShadow(), 0x00);
}

TEST(OpenPort, ReplayFailuresNameTheFile) {
  TempFolder folder;
  const auto file = folder.Write("bad.txt", "mark 60ms\nmark 60xs\n");
  PortOpenResult bad = OpenPort("replay:" + file.string(), {});
  ASSERT_TRUE(bad.error);
  EXPECT_EQ(U(PortErrorMessage(*bad.error)), "Не удалось прочитать запись сигнала " + file.string() +
                                                 ".\n"
                                                 "ожидается длительность: целое число больше нуля и us или ms\n"
                                                 "строка 2: mark 60xs");
  EXPECT_EQ(bad.port->ReadLevels(), std::nullopt);

  // A name with no file is an error in the options, told apart from a file that cannot be read.
  PortOpenResult unnamed = OpenPort("replay:", {});
  ASSERT_TRUE(unnamed.error);
  EXPECT_EQ(unnamed.error->kind, PortErrorKind::PortOptions);
  EXPECT_EQ(unnamed.port->ReadLevels(), std::nullopt);
}

TEST(OpenPort, TheKeyLogWrapsAnyBackendAlsoOneWithoutAccess) {
  TempFolder folder;
  FakePpdev fake;
  fake.failing = FakePpdev::kOpen;
  fake.failErrno = ENOENT;
  const auto file = folder.path() / "keys.log";
  {
    // The log is wrapped around the port without access, and the device error still reaches the
    // caller.
    PortOpenResult result = OpenPort("/dev/parport0", file, fake);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->kind, PortErrorKind::Device);
    auto* log = dynamic_cast<KeyLogPort*>(result.port.get());
    ASSERT_NE(log, nullptr);
    EXPECT_NE(dynamic_cast<NoAccessPort*>(&log->inner()), nullptr);
    log->OnLoopStart(std::chrono::steady_clock::now());
    log->SetKeyingLine(true);
  }
  const std::string logged = ReadFile(file);
  // The key-down, then the key-up the end writes.
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 2) << logged;
  // The first key-down must come before the closing " 0\n", which takes the last 3 characters.
  // With no key-down at all find() gives npos, which is larger than any size, and the check fails
  // too.
  EXPECT_TRUE(logged.find(" 1\n") < logged.size() - 3 && logged.ends_with(" 0\n")) << logged;

  // The log path is used again; the first log went with its scope above, so its file is no longer
  // held.
  PortOpenResult loopback = OpenPort("loopback", file, fake);
  EXPECT_FALSE(loopback.error);
  ASSERT_NE(dynamic_cast<KeyLogPort*>(loopback.port.get()), nullptr);
}

TEST(OpenPort, AKeyLogThatCannotBeCreatedIsReportedAndThePortKeepsWorking) {
  TempFolder folder;
  FakePpdev fake;
  // Nothing creates the folder "missing", so the log fails with ENOENT while the device opens
  // well.
  const auto file = folder.path() / "missing" / "keys.log";
  PortOpenResult result = OpenPort("/dev/parport0", file, fake);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->kind, PortErrorKind::KeyLog);
  // rfind with position 0 matches only at the start, so the errno text after "open: " is left
  // unchecked.
  EXPECT_EQ(
      U(PortErrorMessage(*result.error))
          .rfind("Не удалось создать протокол манипуляции " + file.string() + ".\nнет такого файла или папки\nopen: ",
                 0),
      0u);
  // The radio stays reachable: the device is still claimed and read.
  EXPECT_NE(dynamic_cast<PpdevPort*>(result.port.get()), nullptr);
  EXPECT_NE(result.port->ReadLevels(), std::nullopt);
  // No close: the opened device is kept as it is, not given up and opened again without the log.
  EXPECT_EQ(fake.closes, 0);

  // Both failing: one message that tells both.
  fake.failing = FakePpdev::kOpen;
  fake.failErrno = ENOENT;
  PortOpenResult both = OpenPort("/dev/parport0", file, fake);
  ASSERT_TRUE(both.error);
  // The device error gives the kind when both fail; the log's failure is added to its text.
  EXPECT_EQ(both.error->kind, PortErrorKind::Device);
  const std::string message = U(PortErrorMessage(*both.error));
  EXPECT_NE(message.find("Не найдено устройство /dev/parport0"), std::string::npos) << message;
  EXPECT_NE(message.find("Не удалось создать протокол манипуляции"), std::string::npos) << message;
}

TEST(OpenPort, NamesThatCannotBeShownInWindows1251AreShownWithoutThem) {
  FakePpdev fake;
  fake.failing = FakePpdev::kOpen;
  fake.failErrno = ENOENT;
  // Windows-1251 has the Cyrillic letters but not the bitcoin sign, so only that sign is dropped
  // from the shown name.
  PortOpenResult result = OpenPort("/dev/порт\xE2\x82\xBF", {}, fake);  // Cyrillic, then the bitcoin sign
  ASSERT_TRUE(result.error);
  EXPECT_EQ(fake.openedPath, "/dev/порт\xE2\x82\xBF");  // opened by its real name
  EXPECT_EQ(result.error->device, W("/dev/порт"));
}

TEST(OpenPort, TheRealSystemRefusesWhatIsNotAParallelPort) {
  PortOpenResult missing = OpenPort("/dev/didada-no-such-port", {});
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(missing.error->reason.rfind(W("нет такого устройства"), 0), 0u);
  // /dev/null can be opened, so the refusal comes from PPEXCL, the first request sent after
  // opening.
  PortOpenResult notAPort = OpenPort("/dev/null", {});
  ASSERT_TRUE(notAPort.error);
  EXPECT_EQ(notAPort.error->reason, W("это не параллельный порт"));
  EXPECT_EQ(notAPort.error->detail.rfind("PPEXCL: ", 0), 0u);
  EXPECT_EQ(notAPort.port->ReadLevels(), std::nullopt);
}

}  // namespace
}  // namespace didada
