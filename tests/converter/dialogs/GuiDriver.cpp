// ravelin-gui-driver system|audio|video|both SOURCE DESTFOLDER: one run of
// the real main dialog on the offscreen platform, for the benchmark. It adds
// SOURCE, picks the format, clicks Start, chooses DESTFOLDER in the folder
// dialog, answers Yes to questions and prints the summary, then the seconds
// from the folder's confirmation to the summary ("conversion S").
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "ConverterDialog.h"
#include "PathDialog.h"
#include "ProgramIcon.h"
#include "TemplateWidgets.h"
#include "resources/DialogTemplates.h"
#include "resources/Strings.h"

namespace {

constexpr int kPollMs = 5;
constexpr const char* kModes[] = {"system", "audio", "video", "both"};

int ModeOf(const char* name) {
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(name, kModes[i]) == 0)
            return i;
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || ModeOf(argv[1]) < 0) {
        std::fprintf(stderr, "usage: %s system|audio|video|both SOURCE DESTFOLDER\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    CConverterDialog dialog(dialogs::ProgramIcon(), ravelin::kLanguageEnglish);
    dialog.show();
    if (dialog.AddFiles({QString::fromLocal8Bit(argv[2])}) != 1) {
        std::fprintf(stderr, "%s: cannot add %s\n", argv[0], argv[2]);
        return 1;
    }
    dialog.SelectFormat(ModeOf(argv[1]));
    QString destination = QString::fromLocal8Bit(argv[3]);
    QString caption;
    QElapsedTimer conversion;
    double conversionSeconds = 0;

    QTimer answers;
    QObject::connect(&answers, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* folder = dynamic_cast<CPathDialog*>(modal)) {
            folder->setDirectory(destination);
            conversion.start();
            folder->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                yes->click();
            } else {
                conversionSeconds = double(conversion.nsecsElapsed()) / 1e9;
                caption = box->windowTitle();
                std::printf("%s\n%s\n", qPrintable(caption), qPrintable(box->text()));
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    answers.start(kPollMs);
    QTimer::singleShot(0, &dialog, [&] {
        dialog.findChild<QPushButton*>(dialogs::ControlName(resources::kIdStart))->click();
        dialog.done(0);
    });
    dialog.exec();
    std::printf("conversion %.6f\n", conversionSeconds);
    return caption == QStringLiteral("Conversion passed.") ? 0 : 1;
}
