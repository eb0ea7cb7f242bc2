#include "PathDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>

#include "TemplateWidgets.h"
#include "resources/Strings.h"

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
    : QFileDialog(parent) {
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
    QDir::setCurrent(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    chosen_ = QFile::encodeName(folder).toStdString();
    return kResultOk;
}
