#pragma once

#include <string>

#include "rig/rig_address.hpp"
#include "rig/rig_connection.hpp"

namespace didada {

// What the operator reads when the rig's frequency is not there, Windows-1251, one line:
// «нет связи с rigctld 127.0.0.1:4532: соединение отклонено (запущен ли rigctld?)».
std::string RigLostReason(const RigAddress& address, const RigExchange& failure);

// «соединение с rigctld 127.0.0.1:4532», shown until the first answer.
std::string RigConnectingReason(const RigAddress& address);

// The meaning of a hamlib result code (RPRT n, n < 0) for the operator.
std::string RigErrorMeaning(int code);

}  // namespace didada
