// ravelin: converts Video CD DAT files to MPEG-1, in a dialog window.
#include <QApplication>

#include "ConverterApp.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ravelin"));
    QApplication::setDesktopFileName(QStringLiteral("ravelin"));
    CConverterApp converter(application, argc, argv);
    return converter.InitInstance();
}
