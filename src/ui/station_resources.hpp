#pragma once

#include <QIcon>
#include <QStringList>

namespace didada {

// The program's built-in resources (resources/didada.qrc).

// The station's icon, drawn from its SVG at the usual icon sizes: the window icon of both
// windows and the application's icon.
QIcon StationIcon();

// The 19 band values of the frequency drop-down list, in list order ("1,8" … "241000").
QStringList BandListItems();

}  // namespace didada
