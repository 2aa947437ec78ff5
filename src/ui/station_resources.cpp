#include "ui/station_resources.hpp"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QSvgRenderer>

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
  // Items are separated by CR LF; a lone CR or LF and a final break are taken as well.
  const QString text = QString::fromLatin1(file.readAll());
  return text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
}

}  // namespace didada
