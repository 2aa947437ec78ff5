#include "port/replay_port.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>

#include "port/system_reason.hpp"
#include "text/cp1251.hpp"
#include "text/cp1251_literal.hpp"

namespace didada {
namespace {

using namespace didada::literals;
using std::chrono::microseconds;

constexpr std::uint8_t kMarkStatus = 0x00;
constexpr std::uint8_t kSpaceStatus = 0x80;

// A replay longer than this is surely a mistake; it also keeps every sum far from overflow.
constexpr std::int64_t kMaxTotalMicroseconds = 1'000'000'000'000'000;  // about 31 years
// Guards against replay:/dev/zero and the like.
constexpr std::size_t kMaxFileBytes = 64u << 20;
constexpr std::size_t kShownLineBytes = 60;

struct UnitRow {
  std::string_view name;
  std::int64_t microseconds;
};
constexpr UnitRow kUnits[] = {{"us", 1}, {"ms", 1000}};

constexpr std::string_view kBlanks = " \t\r\v\f";

constexpr std::string_view kLine = "строка "_w;

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string ShownLine(std::string_view line) {
  std::string shown = Utf8ToCp1251Dropping(Trim(line).substr(0, kShownLineBytes));
  if (Trim(line).size() > kShownLineBytes) shown += "...";
  return shown;
}

}  // namespace

std::variant<std::vector<ReplayRun>, ReplayParseError> ParseReplayTiming(std::string_view text) {
  std::vector<ReplayRun> runs;
  std::int64_t total = 0;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t lineEnd = text.find('\n');
    const std::string_view rawLine = text.substr(0, lineEnd);
    text = lineEnd == std::string_view::npos ? std::string_view{} : text.substr(lineEnd + 1);

    std::string_view line = Trim(rawLine.substr(0, rawLine.find('#')));
    if (line.empty()) continue;
    const auto fail = [&](std::string_view reason) {
      return ReplayParseError{lineNumber, std::string(reason), ShownLine(rawLine)};
    };

    const std::size_t wordEnd = std::min(line.find_first_of(kBlanks), line.size());
    const std::string_view word = line.substr(0, wordEnd);
    if (word != "mark" && word != "space") return fail("ожидается mark или space"_w);
    line = Trim(line.substr(wordEnd));

    std::uint64_t count = 0;
    const auto [numberEnd, numberError] = std::from_chars(line.data(), line.data() + line.size(), count);
    constexpr std::string_view kBadLength = "ожидается длительность: целое число больше нуля и us или ms"_w;
    if (numberError == std::errc::result_out_of_range) return fail("слишком большая длительность"_w);
    if (numberError != std::errc{} || count == 0) return fail(kBadLength);
    const std::string_view unit = Trim(line.substr(static_cast<std::size_t>(numberEnd - line.data())));
    const UnitRow* row = nullptr;
    for (const UnitRow& candidate : kUnits) {
      if (candidate.name == unit) row = &candidate;
    }
    if (row == nullptr) return fail(kBadLength);
    if (count > static_cast<std::uint64_t>((kMaxTotalMicroseconds - total) / row->microseconds)) {
      return fail("слишком большая длительность"_w);
    }
    const std::int64_t length = static_cast<std::int64_t>(count) * row->microseconds;
    total += length;
    runs.push_back({word == "mark", microseconds(length)});
  }
  return runs;
}

std::variant<std::unique_ptr<ReplayPort>, PortError> ReplayPort::Open(const std::filesystem::path& file) {
  const std::string shownName = Utf8ToCp1251Dropping(file.string());
  const auto systemFailure = [&](const char* operation, int errorNumber) {
    return PortError{shownName, SystemReason(errorNumber, SystemReasonKind::File),
                     SystemErrorDetail(operation, errorNumber), PortErrorKind::ReplayFile};
  };

  std::FILE* stream = std::fopen(file.c_str(), "rb");
  if (stream == nullptr) return systemFailure("open", errno);
  std::string content;
  char buffer[1 << 16];
  bool tooLarge = false;
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
    if (content.size() + got > kMaxFileBytes) {
      tooLarge = true;
      break;
    }
    content.append(buffer, got);
  }
  const int readError = std::ferror(stream) ? errno : 0;
  std::fclose(stream);
  if (readError != 0) return systemFailure("read", readError);
  if (tooLarge) return PortError{shownName, std::string("файл больше 64 МБ"_w), {}, PortErrorKind::ReplayFile};

  auto parsed = ParseReplayTiming(content);
  if (const auto* error = std::get_if<ReplayParseError>(&parsed)) {
    std::string detail = std::string(kLine) + std::to_string(error->line) + ": " + error->text;
    return PortError{shownName, error->reason, std::move(detail), PortErrorKind::ReplayFile};
  }
  return std::make_unique<ReplayPort>(std::get<std::vector<ReplayRun>>(parsed));
}

ReplayPort::ReplayPort(const std::vector<ReplayRun>& runs) {
  Clock::duration end{0};
  for (const ReplayRun& run : runs) {
    end += run.length;
    const std::uint8_t status = run.mark ? kMarkStatus : kSpaceStatus;
    if (!segments_.empty() && segments_.back().status == status) {
      segments_.back().end = end;
    } else {
      segments_.push_back({end, status});
    }
  }
}

void ReplayPort::OnLoopStart(Clock::time_point start) {
  start_ = start;
  started_ = true;
  Enter(0);
}

void ReplayPort::Enter(std::size_t index) {
  current_ = index;
  currentBegin_ = index == 0 ? start_ : start_ + segments_[index - 1].end;
  currentEnd_ = index < segments_.size() ? start_ + segments_[index].end : Clock::time_point::max();
}

std::uint8_t ReplayPort::StatusAt(Clock::time_point now) {
  if (!started_ || now < start_) return kSpaceStatus;
  if (now < currentBegin_) Enter(0);
  while (now >= currentEnd_) Enter(current_ + 1);
  return current_ < segments_.size() ? segments_[current_].status : kSpaceStatus;
}

}  // namespace didada
