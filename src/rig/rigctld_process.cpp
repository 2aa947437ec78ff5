/*
 * Launches rigctld as a child process, watches it and ends it. Start checks the options, builds
 * the argument vector, spawns the program and keeps its process id; Running and Stop work from
 * that id alone. Running also reaps: once the child has ended it clears the id, so no later signal
 * goes to an unrelated process that was given the same number.
 */
#include "rig/rigctld_process.hpp"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "rig/rig_address.hpp"
#include "text/cp1251.hpp"
#include "text/cp1251_literal.hpp"

extern char** environ;

namespace didada {
namespace {

using namespace didada::literals;

constexpr std::string_view kBadModel = "номер модели трансивера должен быть больше нуля (см. rigctl -l)"_w;
constexpr std::string_view kBadDevice = "имя устройства трансивера не может начинаться с «-»"_w;
constexpr std::string_view kBadBaud = "скорость порта трансивера не может быть отрицательной"_w;
constexpr std::string_view kBadPort = "порт rigctld должен быть числом от 1 до 65535"_w;
constexpr std::string_view kNotFound = "rigctld не найден: установите пакет libhamlib-utils"_w;
constexpr std::string_view kCannotStart = "не удалось запустить rigctld: "_w;

constexpr auto kStopGrace = std::chrono::seconds(2);
constexpr auto kReapStep = std::chrono::milliseconds(10);

}  // namespace

Result<void, RigError> CheckRigctldOptions(const RigctldOptions& options) {
  if (options.model <= 0) return RigError{std::string(kBadModel)};
  // An argument starting with "-" would be read by rigctld as one of its options.
  if (!options.device.empty() && options.device.front() == '-') return RigError{std::string(kBadDevice)};
  if (options.baud < 0) return RigError{std::string(kBadBaud)};
  // The host part is fixed, so the parse of the whole address depends only on the port text.
  if (!ParseRigAddress("127.0.0.1:" + options.port)) return RigError{std::string(kBadPort)};
  return {};
}

RigctldProcess::~RigctldProcess() { Stop(); }

Result<void, RigError> RigctldProcess::Start(const RigctldOptions& options, const std::string& program) {
  Stop();
  if (auto checked = CheckRigctldOptions(options); !checked) return std::move(checked).error();
  std::vector<std::string> args = {program, "-m", std::to_string(options.model)};
  if (!options.device.empty()) args.insert(args.end(), {"-r", options.device});
  if (options.baud > 0) args.insert(args.end(), {"-s", std::to_string(options.baud)});
  args.insert(args.end(), {"-T", "127.0.0.1", "-t", options.port});
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must stay unchanged until the spawn call
  // returns.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child gets no terminal input and its standard output is dropped; standard error stays
  // shared with this process.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int status = program.find('/') == std::string::npos
                         ? ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                         : ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The spawn functions return the error number itself, so status is examined here and not errno.
  if (status == ENOENT) return RigError{std::string(kNotFound)};
  if (status != 0) {
    return RigError{std::string(kCannotStart) + Utf8ToCp1251Dropping(std::generic_category().message(status))};
  }
  pid_ = pid;
  return {};
}

bool RigctldProcess::Running() {
  if (!pid_) return false;
  int status = 0;
  const pid_t done = ::waitpid(*pid_, &status, WNOHANG);
  // With WNOHANG, 0 means the child exists but has not ended yet.
  if (done == 0) return true;
  // ECHILD means there is no such child left to wait for; after any other failure the id is kept
  // and the child counts as running.
  if (done == *pid_ || errno == ECHILD) pid_.reset();
  return pid_.has_value();
}

void RigctldProcess::Stop() {
  // This also reaps a child that ended by itself, leaving nothing to signal.
  if (!Running()) return;
  ::kill(*pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
  // Each check reaps the child if it has ended, so a quick exit costs about one 10 ms step, not
  // the whole grace time.
  while (Running()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(*pid_, SIGKILL);
      int status = 0;
      // SIGKILL cannot be caught or ignored, so a blocking wait is enough; it is repeated when a
      // signal interrupts it.
      while (::waitpid(*pid_, &status, 0) < 0 && errno == EINTR) {
      }
      pid_.reset();
      return;
    }
    std::this_thread::sleep_for(kReapStep);
  }
}

}  // namespace didada
