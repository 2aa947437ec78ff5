#pragma once

#include <QString>

namespace didada {

// What the program was built with, how its worker will be scheduled and which sound inputs
// `--port audio:NAME` can open, for "/i": printed on the terminal, and shown in a box as well
// when the program was started without one.
QString BuildInfoText();

}  // namespace didada
