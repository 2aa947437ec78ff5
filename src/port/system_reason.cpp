/*
 * Turns errno values into Windows-1251 text for the operator. A short reason comes from one of two
 * fixed tables, chosen by whether a device or a file failed, while the longer detail joins the
 * caller's operation to the system's own message. Nothing here reads errno itself, so callers pass
 * in the value they saved.
 */
#include "port/system_reason.hpp"

#include <cerrno>
#include <system_error>

#include "text/cp1251.hpp"
#include "text/cp1251_literal.hpp"

namespace didada {
namespace {

using namespace didada::literals;

struct ReasonRow {
  int errorNumber;
  std::string_view reason;
};

// First matching row wins.
constexpr ReasonRow kDeviceReasons[] = {
    {ENOENT, "нет такого устройства (загружен ли модуль ppdev?)"_w},
    {ENODEV, "нет такого устройства"_w},
    {ENXIO, "нет такого устройства"_w},
    {EACCES, "нет прав доступа: пользователь должен быть в группе lp"_w},
    {EPERM, "нет прав доступа: пользователь должен быть в группе lp"_w},
    {EBUSY, "порт занят другой программой"_w},
    {ENOTTY, "это не параллельный порт"_w},
    {EINVAL, "это не параллельный порт"_w},
    {EISDIR, "это папка, а не устройство"_w},
};

// Kept apart from the device rows because the same code reads differently here: ENOENT is a
// missing file or folder, with no hint about a driver module.
constexpr ReasonRow kFileReasons[] = {
    {ENOENT, "нет такого файла или папки"_w}, {ENOTDIR, "нет такой папки"_w},
    {EACCES, "нет прав доступа"_w},           {EPERM, "нет прав доступа"_w},
    {EISDIR, "это папка, а не файл"_w},       {EROFS, "диск только для чтения"_w},
    {ENOSPC, "на диске нет места"_w},
};

constexpr std::string_view kOtherReason = "ошибка системы"_w;

// Scans from the top; a code without a row, 0 included, gets kOtherReason, so the result is never
// empty.
template <std::size_t N>
std::string_view Lookup(const ReasonRow (&rows)[N], int errorNumber) {
  for (const ReasonRow& row : rows) {
    if (row.errorNumber == errorNumber) return row.reason;
  }
  return kOtherReason;
}

}  // namespace

std::string SystemReason(int errorNumber, SystemReasonKind kind) {
  return std::string(kind == SystemReasonKind::Device ? Lookup(kDeviceReasons, errorNumber)
                                                      : Lookup(kFileReasons, errorNumber));
}

// These codes match the device rows that report no such device; EACCES and EBUSY give false.
bool DeviceIsMissing(int errorNumber) { return errorNumber == ENOENT || errorNumber == ENODEV || errorNumber == ENXIO; }

// `operation` is copied unconverted, so it must already be Windows-1251.
std::string SystemErrorDetail(std::string_view operation, int errorNumber) {
  // generic_category().message is thread-safe, unlike strerror.
  std::string detail(operation);
  detail += ": ";
  detail += Utf8ToCp1251Dropping(std::generic_category().message(errorNumber));
  return detail;
}

}  // namespace didada
