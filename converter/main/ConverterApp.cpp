#include "ConverterApp.h"

#include <QApplication>
#include <QStringList>

#include "ConverterDialog.h"
#include "ProgramIcon.h"
#include "QtTexts.h"
#include "app/Language.h"

CConverterApp::CConverterApp(QApplication& application, int argc, char** argv)
    : application_(application), argc_(argc), argv_(argv) {}

int CConverterApp::InitInstance() {
    // The language is fixed before the dialog exists and never changes.
    int language = ravelin::FixLanguage();
    dialogs::QtTexts qtTexts(language);
    QIcon icon = dialogs::ProgramIcon();
    application_.setWindowIcon(icon);

    CConverterDialog dialog(icon, language);
    QStringList files;
    for (int i = 1; i < argc_; ++i)
        files << QString::fromLocal8Bit(argv_[i]);
    dialog.AddFiles(files);
    dialog.exec();
    // Whatever the dialog's result, the program ends here.
    return 0;
}
