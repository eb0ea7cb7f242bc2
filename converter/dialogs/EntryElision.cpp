#include "EntryElision.h"

#include <QFontMetrics>

namespace dialogs {

QString ElideFolderFirst(const QString& entry, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(entry) <= width)
        return entry;
    const qsizetype slash = entry.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? entry : entry.mid(slash);
    const QString folder = slash < 0 ? QString() : entry.left(slash);
    const int room = width - metrics.horizontalAdvance(name);
    const QString ellipsis(QChar(0x2026));
    if (!folder.isEmpty() && room >= metrics.horizontalAdvance(ellipsis))
        return metrics.elidedText(folder, Qt::ElideMiddle, room) + name;
    return metrics.elidedText(name, Qt::ElideLeft, width);
}

} // namespace dialogs
