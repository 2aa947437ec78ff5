#pragma once

#include <string>

#include "rig/rig_snapshot.hpp"

namespace didada {

// One line for the operator about the rig (a tooltip or a status text), Windows-1251:
// «трансивер: 7.012345 МГц, CW» while Ok, with « — не CW» after another mode, the reason while
// Connecting or Lost, "" when no rig is configured.
std::string RigStatusText(const RigSnapshot& snapshot);

}  // namespace didada
