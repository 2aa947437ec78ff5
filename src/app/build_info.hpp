#pragma once

#include <QString>

namespace didada {

// What the program was built with and how its worker will be scheduled, for the "/i"
// information box.
QString BuildInfoText();

}  // namespace didada
