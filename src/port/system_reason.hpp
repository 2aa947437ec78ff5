#pragma once

#include <string>
#include <string_view>

namespace didada {

enum class SystemReasonKind { Device, File };

// What an errno value means for the operator, in the station's words (Windows-1251), e.g.
// "нет прав доступа: пользователь должен быть в группе lp" for EACCES on a device.
std::string SystemReason(int errorNumber, SystemReasonKind kind);

// Whether an errno value from opening a device means it is not there at all.
bool DeviceIsMissing(int errorNumber);

// "<operation>: <the system's own text>" in Windows-1251; the system's text follows the
// process locale and may be UTF-8, characters Windows-1251 cannot hold are left out.
std::string SystemErrorDetail(std::string_view operation, int errorNumber);

}  // namespace didada
