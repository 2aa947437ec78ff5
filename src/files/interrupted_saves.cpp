/*
 * Names the temporary files that saves write first, and clears away those that an interrupted save
 * left in the same folder. Naming and parsing are two halves of one format, so a change to one
 * needs the same change in the other. The cleanup lists the target's folder, takes the process
 * number from each matching name, and removes the file when it is over an hour old or that process
 * is gone.
 */
#include "files/interrupted_saves.hpp"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <random>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include "files/data_files.hpp"

namespace didada {
namespace {

namespace fs = std::filesystem;

// Far longer than writing and flushing a journal of any size takes.
constexpr auto kSurelyInterrupted = std::chrono::hours(1);

bool TakeNumber(std::string_view& text, long* value) {
  long number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  if (value) *value = number;
  return true;
}

bool TakeDot(std::string_view& text) {
  if (!text.starts_with('.')) return false;
  text.remove_prefix(1);
  return true;
}

// Signal 0 delivers nothing and just tests whether the process exists. EPERM means it exists under
// another user, so ESRCH alone counts as gone; 0 and negative numbers address process groups in
// kill, so they are not passed to it.
bool ProcessGone(long pid) { return pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH); }

}  // namespace

std::string SaveTemporaryName(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  static thread_local std::mt19937 random{std::random_device{}()};
  return "." + PathText(target.filename()) + "." + std::to_string(::getpid()) + "." +
         std::to_string(counter.fetch_add(1)) + "." + std::to_string(random() % 1000000u) + ".tmp";
}

bool IsSaveTemporaryOf(const std::string& name, const fs::path& target, long* pid) {
  const std::string prefix = "." + PathText(target.filename()) + ".";
  std::string_view rest(name);
  if (!rest.starts_with(prefix) || !rest.ends_with(".tmp")) return false;
  rest.remove_prefix(prefix.size());
  rest.remove_suffix(4);
  // For the target a.txt, .a.txt.412.0.73.tmp has been cut to 412.0.73 here, which gives pid 412;
  // text left over or a number too big for long makes it no match.
  return TakeNumber(rest, pid) && TakeDot(rest) && TakeNumber(rest, nullptr) && TakeDot(rest) &&
         TakeNumber(rest, nullptr) && rest.empty();
}

int RemoveInterruptedSaves(const fs::path& target) {
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  fs::directory_iterator entries(folder, ec);
  if (ec) return 0;
  int removed = 0;
  const auto now = fs::file_time_type::clock::now();
  for (const fs::directory_entry& entry : entries) {
    long pid = 0;
    if (!IsSaveTemporaryOf(PathText(entry.path().filename()), target, &pid)) continue;
    if (!entry.is_regular_file(ec)) continue;
    const auto written = entry.last_write_time(ec);
    // When the time cannot be read, the process number alone decides.
    const bool old = !ec && now - written > kSurelyInterrupted;
    if (!old && !ProcessGone(pid)) continue;
    if (fs::remove(entry.path(), ec)) ++removed;
  }
  return removed;
}

}  // namespace didada
