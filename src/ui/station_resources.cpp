#include "ui/station_resources.hpp"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "settings/working_frequency.hpp"
#include "ui/qt_text.hpp"

// The resources live in a static library: nothing would pull their object file into the
// program unless it is referenced, so it is registered here, outside any namespace.
static void RegisterStationResources() { Q_INIT_RESOURCE(didada); }

namespace didada {
namespace {

void EnsureResources() {
  static const bool registered = (RegisterStationResources(), true);
  (void)registered;
}

}  // namespace

QIcon StationIcon() {
  EnsureResources();
  // Rendered here rather than through the SVG icon-engine plugin, which a system may lack.
  QSvgRenderer renderer(QStringLiteral(":/didada/didada.svg"));
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

QStringList BandListItems() {
  EnsureResources();
  QFile file(QStringLiteral(":/didada/band_list.txt"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  QStringList items;
  for (const std::string& item :
       ParseBandList(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
    items << FromCp1251(item);
  }
  return items;
}

}  // namespace didada
