#include "PathDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "TemplateWidgets.h"
#include "resources/Strings.h"
#include "sevrin/Escape.h"

namespace {

// The parts of Qt's dialog that name and filter files.
constexpr const char* kFileParts[] = {"fileNameLabel", "fileNameEdit", "fileTypeLabel",
                                      "fileTypeCombo"};
// The column of Qt's layout that holds the folder box and the file fields.
constexpr int kFieldColumn = 1;

QString StartFolder(const std::string& initialFolder) {
    QString folder = QFile::decodeName(QByteArray::fromStdString(initialFolder));
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return QDir::currentPath();
    return folder;
}

} // namespace

CPathDialog::CPathDialog(QWidget* parent, const std::string& initialFolder, int language)
    : QFileDialog(parent), language_(language) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, true);
    // Looking up custom folder icons is slow on removable and network drives.
    setOption(QFileDialog::DontUseCustomDirectoryIcons, true);
    setWindowTitle(dialogs::FromUtf8(ravelin::LoadString(ravelin::kIdsFolderTitle, language)));
    setDirectory(StartFolder(initialFolder));
    for (const char* name : kFileParts)
        if (QWidget* part = findChild<QWidget*>(name))
            part->hide();
    // Without the file name field the middle column would shrink to the
    // folder box's smallest width and cut the path it shows.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->setColumnStretch(kFieldColumn, 1);
}

int CPathDialog::Show() {
    chosen_.clear();
    if (exec() != QDialog::Accepted)
        return kResultCancel;
    QStringList files = selectedFiles();
    QString folder = files.isEmpty() ? directory().absolutePath() : files.front();
    folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The run's settings record the current folder as "Destination", and the
    // outputs go to the chosen one: the two must be the same.
    if (::chdir(QFile::encodeName(folder).constData()) != 0) {
        std::string reason = std::strerror(errno);
        QMessageBox::warning(
            parentWidget(), QString::fromUtf8(ravelin::kApplicationTitle),
            dialogs::FromUtf8(ravelin::FormatString2(
                ravelin::LoadString(ravelin::kIdsFolderNotCurrent, language_),
                sevrin::EscapeForDisplay(QFile::encodeName(folder).toStdString()), reason)));
        return kResultCancel;
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    chosen_ = QFile::encodeName(folder).toStdString();
    return kResultOk;
}
