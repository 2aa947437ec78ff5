#pragma once

#include <QString>

namespace didada {

// What the program was built with, for the "/i" information box.
QString BuildInfoText();

}  // namespace didada
