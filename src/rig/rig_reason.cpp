/*
 * Builds the operator's one-line messages from fixed Windows-1251 pieces and the address.
 * RigLostReason picks the wording from the failure: a rig error is looked up by its RPRT code,
 * others in the failure table, and what that table lacks becomes a system error text. RigClient
 * compares these lines to decide whether to publish again, so anything that varies between
 * retries, such as a time, would cause a publication on each one.
 */
#include "rig/rig_reason.hpp"

#include <string_view>
#include <system_error>

#include "text/cp1251.hpp"
#include "text/cp1251_literal.hpp"

namespace didada {
namespace {

using namespace didada::literals;

constexpr std::string_view kLostPrefix = "нет связи с rigctld "_w;
constexpr std::string_view kConnectingPrefix = "соединение с rigctld "_w;
// Used when rigctld itself answered: the link works, so this wording does not call it lost.
constexpr std::string_view kRigPrefix = "трансивер не дал частоту через rigctld "_w;

struct FailureRow {
  RigFailure failure;
  std::string_view text;
};

// System has no row, since its text depends on errno. A new RigFailure left without a row would be
// worded as a system error too.
constexpr FailureRow kFailureTexts[] = {
    {RigFailure::UnknownHost, "неизвестное имя компьютера"_w},
    {RigFailure::Refused, "соединение отклонено (запущен ли rigctld?)"_w},
    {RigFailure::Unreachable, "сеть или компьютер недоступны"_w},
    {RigFailure::Timeout, "rigctld не отвечает"_w},
    {RigFailure::Closed, "rigctld закрыл соединение"_w},
    {RigFailure::Garbage, "непонятный ответ (это не rigctld?)"_w},
    {RigFailure::Stopped, "станция завершает работу"_w},
};

struct CodeRow {
  int code;
  std::string_view meaning;
};

// hamlib's error codes, as rigctld reports them after "RPRT".
constexpr CodeRow kCodeMeanings[] = {
    {-1, "неверный параметр"_w},
    {-2, "ошибка настройки rigctld"_w},
    {-3, "не хватает памяти"_w},
    {-4, "команда не поддерживается"_w},
    {-5, "трансивер не отвечает (включен ли он, верны ли порт и скорость?)"_w},
    {-6, "ошибка ввода-вывода с трансивером"_w},
    {-7, "внутренняя ошибка hamlib"_w},
    {-8, "ошибка протокола трансивера"_w},
    {-9, "команда отклонена трансивером"_w},
    {-10, "ответ трансивера обрезан"_w},
    {-11, "функция недоступна"_w},
    {-12, "нет такого VFO"_w},
    {-13, "ошибка шины"_w},
    {-14, "шина занята"_w},
    {-15, "неверный аргумент"_w},
    {-16, "неверный VFO"_w},
    {-17, "значение вне диапазона"_w},
};

// For codes outside the table, such as -18; RigLostReason still shows the number before it.
constexpr std::string_view kOtherCode = "ошибка hamlib"_w;
constexpr std::string_view kSystemPrefix = "ошибка системы: "_w;

}  // namespace

std::string RigErrorMeaning(int code) {
  for (const CodeRow& row : kCodeMeanings) {
    if (row.code == code) return std::string(row.meaning);
  }
  return std::string(kOtherCode);
}

std::string RigConnectingReason(const RigAddress& address) {
  return std::string(kConnectingPrefix) + RigAddressText(address);
}

std::string RigLostReason(const RigAddress& address, const RigExchange& failure) {
  if (failure.failure == RigFailure::RigError) {
    // Code -5 gives the prefix, the address, then ": RPRT -5, " and the table's text for -5.
    return std::string(kRigPrefix) + RigAddressText(address) + ": RPRT " + std::to_string(failure.errorNumber) + ", " +
           RigErrorMeaning(failure.errorNumber);
  }
  std::string reason = std::string(kLostPrefix) + RigAddressText(address) + ": ";
  for (const FailureRow& row : kFailureTexts) {
    if (row.failure == failure.failure) return reason + std::string(row.text);
  }
  // generic_category().message is thread-safe, unlike strerror; it follows the locale.
  return reason + std::string(kSystemPrefix) +
         Utf8ToCp1251Dropping(std::generic_category().message(failure.errorNumber));
}

}  // namespace didada
