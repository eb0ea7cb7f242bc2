#include "ProgramIcon.h"

#include <QString>

// The icon files are compiled into the dialogs library; a static library's
// resources are registered by hand.
static void RegisterIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace dialogs {

namespace {
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
} // namespace

QIcon ProgramIcon() {
    RegisterIconResources();
    QIcon icon;
    for (int size : kIconSizes)
        icon.addFile(QStringLiteral(":/icons/ravelin-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace dialogs
