#include "ConverterDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "AboutDialog.h"
#include "EntryElision.h"
#include "PathDialog.h"
#include "TemplateWidgets.h"
#include "app/Settings.h"
#include "resources/DialogTemplates.h"
#include "resources/Strings.h"
#include "run/SourceCheck.h"
#include "sevrin/Escape.h"
#include "sevrin/SourceNames.h"

namespace dialogs {

int ProfileDialogSettings::Mode() {
    return ravelin::ReadMode();
}
std::string ProfileDialogSettings::Source() {
    return ravelin::ReadSource();
}
void ProfileDialogSettings::SetSource(const std::string& folder) {
    ravelin::WriteSource(folder);
}

// The list is narrower than most paths: each entry is cut to the list's
// width, its folder first, so that the file name and a disc's track show.
class FolderElidingDelegate : public QStyledItemDelegate {
public:
    explicit FolderElidingDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(std::min(size.width(), list_->viewport()->width()));
        return size;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem shown(option);
        initStyleOption(&shown, index);
        shown.text = ShownText(shown);
        shown.textElideMode = Qt::ElideNone;
        Style(shown)->drawControl(QStyle::CE_ItemViewItem, &shown, painter, shown.widget);
    }
    // The text as paint draws it in the item's rectangle.
    QString ShownText(const QStyleOptionViewItem& option) const {
        QStyle* style = Style(option);
        // The view keeps a margin on each side of an item's text.
        const int margin =
            style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
        const int width =
            style->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget).width() -
            2 * margin;
        return ElideFolderFirst(option.text, option.fontMetrics, width);
    }
    QString ShownText(int row) const {
        const QModelIndex index = list_->model()->index(row, 0);
        QStyleOptionViewItem option;
        option.initFrom(list_->viewport());
        option.rect = list_->visualRect(index);
        option.widget = list_;
        initStyleOption(&option, index);
        return ShownText(option);
    }

private:
    static QStyle* Style(const QStyleOptionViewItem& option) {
        return option.widget ? option.widget->style() : QApplication::style();
    }
    QListWidget* list_;
};

} // namespace dialogs

namespace {

// Entries keep the path's own bytes: a name that is not valid UTF-8 still
// names its file. Each item holds its entry's id: its source's bytes, its
// kind and its number.
constexpr int kPathRole = Qt::UserRole;
constexpr int kSourceRole = Qt::UserRole + 1;
constexpr int kKindRole = Qt::UserRole + 2;
constexpr int kNumberRole = Qt::UserRole + 3;

QString PathText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// A path as the dialog shows it, escaped as on the terminal: no byte of a
// name breaks a line, moves the cursor or reverses what follows.
QString ShownPath(const std::string& path) {
    return dialogs::FromUtf8(sevrin::EscapeForDisplay(path));
}

std::string PathBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The filter string holds name and pattern pairs separated by line breaks.
// "*.*" means every file; on Linux that is "*", since names need no dot.
QStringList NameFilters(const std::string& filters) {
    QStringList fields = dialogs::FromUtf8(filters).split(QLatin1Char('\n'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        if (fields[i].isEmpty())
            break;
        QString pattern =
            fields[i + 1] == QLatin1String("*.*") ? QStringLiteral("*") : fields[i + 1];
        result << QStringLiteral("%1 (%2)").arg(fields[i], pattern);
    }
    return result;
}

} // namespace

CConverterDialog::CConverterDialog(const QIcon& icon, int language, QWidget* parent)
    : QDialog(parent), dialogs::RunDialog(language), language_(language), icon_(icon),
      rules_(*this, dialogSettings_, catalog_, language), converter_(catalog_, progress_),
      run_(state_, *this, system_, runSettings_, converter_) {
    progress_.Attach(&run_);
    int id = language == ravelin::kLanguageFrench ? resources::kMainDialogFrench
                                                  : resources::kMainDialogEnglish;
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(icon_);
    setAcceptDrops(true);
    const resources::DialogTemplate* dialogTemplate = resources::FindDialogTemplate(id);
    dialogs::TemplateWidgets built = dialogs::BuildFromTemplate(*this, *dialogTemplate, icon_);
    controls_ = built.byId;

    // Initialise.
    AddWindowMenuAbout();
    fileList_ = static_cast<QListWidget*>(Control(resources::kIdFileList));
    formatList_ = static_cast<QComboBox*>(Control(resources::kIdFormatList));
    fileList_->setTextElideMode(Qt::ElideMiddle);
    fileList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fileList_->setResizeMode(QListView::Adjust);
    entryDelegate_ = new dialogs::FolderElidingDelegate(fileList_);
    fileList_->setItemDelegate(entryDelegate_);
    // The template's size is the smallest; the list grows with the window,
    // so that long entries can be read.
    templateSize_ = size();
    templateList_ = fileList_->geometry();
    for (QWidget* control : built.all)
        templateRects_.emplace_back(control, control->geometry());
    setMinimumSize(templateSize_);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setSizeGripEnabled(true);
    rules_.Initialise();
    // Enter on a control that is no button is the dialog's OK command: Start.
    static_cast<QPushButton*>(Control(resources::kIdStart))->setDefault(true);

    auto onClick = [this](int control, void (CConverterDialog::*operation)()) {
        connect(static_cast<QPushButton*>(Control(control)), &QPushButton::clicked, this,
                operation);
    };
    onClick(resources::kIdInsert, &CConverterDialog::Insert);
    onClick(resources::kIdRemove, &CConverterDialog::Remove);
    onClick(resources::kIdNew, &CConverterDialog::New);
    onClick(resources::kIdStart, &CConverterDialog::Start);
    onClick(resources::kIdExit, &CConverterDialog::Exit);
    onClick(resources::kIdAbout, &CConverterDialog::About);
    connect(fileList_, &QListWidget::itemDoubleClicked, this, [this] { rules_.OnListEvent(); });
    // Return is the dialog's OK command, Start: while Start is disabled it
    // does nothing, also on a focused button (during a run the focus moves to
    // button 2, and a repeated Return would cancel the run).
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool CConverterDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        QWidget* start = Control(resources::kIdStart);
        if (isReturn && start && !start->isEnabled()) {
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

CConverterDialog::~CConverterDialog() = default;

QWidget* CConverterDialog::Control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

QProgressBar* CConverterDialog::Bar(int id) const {
    return qobject_cast<QProgressBar*>(Control(id));
}

// The About entry belongs in the window menu. Qt reaches a window menu only
// through a native menu bar (a global menu); where the platform has none,
// as on plain X11 and Wayland, button 1021 is the way to About.
void CConverterDialog::AddWindowMenuAbout() {
    std::string text = ravelin::LoadString(ravelin::kIdsAbout, language_);
    if (text.empty())
        return;
    auto* bar = new QMenuBar(this);
    bar->setNativeMenuBar(true);
    if (!bar->isNativeMenuBar()) {
        delete bar;
        return;
    }
    QMenu* menu = bar->addMenu(windowTitle());
    QAction* about = menu->addAction(dialogs::FromUtf8(text));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &CConverterDialog::About);
}

void CConverterDialog::PlaceControls() {
    const int wider = width() - templateSize_.width();
    const int taller = height() - templateSize_.height();
    for (const auto& [control, rect] : templateRects_) {
        QRect placed = rect;
        if (rect.left() > templateList_.right())
            placed.translate(wider, 0); // the commands
        else if (rect.contains(templateList_))
            placed.adjust(0, 0, wider, taller); // the list and its frame
        else if (rect.top() > templateList_.bottom())
            placed = QRect(rect.left(), rect.top() + taller, rect.width() + wider, rect.height());
        control->setGeometry(placed);
    }
}

void CConverterDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    PlaceControls();
}

QString CConverterDialog::ShownEntryText(int position) const {
    return entryDelegate_->ShownText(position);
}

void CConverterDialog::SayNotAdded(const std::string& text) {
    // Sources of the command line come before the window shows: the box
    // waits for it.
    if (isVisible())
        ShowMessage(text, ravelin::kApplicationTitle, dialogs::MessageIcon::kExclamation);
    else
        QTimer::singleShot(0, this, [this, text] {
            ShowMessage(text, ravelin::kApplicationTitle, dialogs::MessageIcon::kExclamation);
        });
}

int CConverterDialog::AddFiles(const QStringList& paths) {
    std::vector<std::string> candidates;
    for (const QString& path : paths)
        candidates.push_back(PathBytes(QDir::cleanPath(QFileInfo(path).absoluteFilePath())));
    return rules_.InsertSources(candidates);
}

void CConverterDialog::Insert() {
    rules_.Insert();
}
void CConverterDialog::Remove() {
    rules_.Remove();
}
void CConverterDialog::New() {
    rules_.New();
}

void CConverterDialog::About() {
    CAboutDialog about(language_, icon_, this);
    about.exec();
}

void CConverterDialog::Start() {
    if (state_.Running() || rules_.Busy())
        return;
    run_.Start();
}

void CConverterDialog::Exit() {
    if (!run_.RequestCancel())
        QDialog::reject();
    DrainMessageQueue();
}

void CConverterDialog::reject() {
    Exit();
}

void CConverterDialog::closeEvent(QCloseEvent* event) {
    // Closing the window is Exit: it cancels a run instead of ending it.
    event->ignore();
    Exit();
}

void CConverterDialog::dragEnterEvent(QDragEnterEvent* event) {
    QWidget* insert = Control(resources::kIdInsert);
    if (insert && insert->isEnabled() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CConverterDialog::dropEvent(QDropEvent* event) {
    QWidget* insert = Control(resources::kIdInsert);
    if (!insert || !insert->isEnabled())
        return;
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    AddFiles(paths);
    if (!paths.isEmpty())
        event->acceptProposedAction();
}

int CConverterDialog::EntryCount() {
    return fileList_->count();
}

std::string CConverterDialog::EntryText(int position) {
    QListWidgetItem* item = fileList_->item(position);
    return item ? item->data(kPathRole).toByteArray().toStdString() : std::string();
}

const ravelin::RunEntry& CConverterDialog::Entry(int position) {
    QListWidgetItem* item = fileList_->item(position);
    sevrin::sources::EntryId id;
    if (item) {
        id.source = item->data(kSourceRole).toByteArray().toStdString();
        id.kind = sevrin::sources::EntryKind(item->data(kKindRole).toInt());
        id.number = item->data(kNumberRole).toInt();
    }
    if (const auto entry = catalog_.Find(id))
        return **entry;
    // Its conversion then says what is wrong.
    ravelin::RunEntry& unlisted = unlisted_.emplace_back();
    unlisted.id = id;
    unlisted.text = EntryText(position);
    return unlisted;
}

void CConverterDialog::InsertEntry(int position, const ravelin::RunEntry& entry) {
    const std::string& text = entry.text;
    auto* item = new QListWidgetItem(ShownPath(text));
    item->setData(kPathRole, QByteArray::fromStdString(text));
    item->setData(kSourceRole, QByteArray::fromStdString(entry.id.source));
    item->setData(kKindRole, int(entry.id.kind));
    item->setData(kNumberRole, entry.id.number);
    // The list shows the path elided: the tip shows the whole one.
    item->setToolTip(item->text());
    fileList_->insertItem(position, item);
}

void CConverterDialog::DeleteEntry(int position) {
    delete fileList_->takeItem(position);
}

void CConverterDialog::DeleteAllEntries() {
    fileList_->clear();
}

std::vector<int> CConverterDialog::SelectedPositions() {
    std::vector<int> positions;
    for (int i = 0; i < fileList_->count(); ++i)
        if (fileList_->item(i)->isSelected())
            positions.push_back(i);
    return positions;
}

void CConverterDialog::EnableControl(int id, bool enabled) {
    if (QWidget* control = Control(id))
        control->setEnabled(enabled);
}

void CConverterDialog::ShowControl(int id, bool show) {
    if (QWidget* control = Control(id))
        control->setVisible(show);
}

void CConverterDialog::SetProgressRange(int id, int low, int high) {
    if (QProgressBar* bar = Bar(id))
        bar->setRange(low, high);
}

void CConverterDialog::SetProgress(int id, int position) {
    if (QProgressBar* bar = Bar(id))
        bar->setValue(position);
}

void CConverterDialog::SelectFormat(int index) {
    formatList_->setCurrentIndex(index);
}

int CConverterDialog::FormatCount() {
    return formatList_->count();
}

void CConverterDialog::DrainMessageQueue() {
    platform::DrainMessageQueue();
}

std::optional<std::vector<std::string>> CConverterDialog::ChooseFiles(const std::string& folder) {
    QFileDialog dialog(this,
                       dialogs::FromUtf8(ravelin::LoadString(ravelin::kIdsInsertTitle, language_)),
                       PathText(folder));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // Disc images are offered beside DAT files.
    QStringList filters = NameFilters(ravelin::LoadString(ravelin::kIdsFilters, language_));
    const qsizetype after = std::min<qsizetype>(1, filters.size());
    filters =
        filters.mid(0, after) +
        NameFilters(ravelin::FormatString1(ravelin::LoadString(ravelin::kIdsImageFilter, language_),
                                           sevrin::sources::ImageExtensionList(" ", "*"))) +
        filters.mid(after);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QStringLiteral("DAT"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::vector<std::string> paths;
    for (const QString& path : dialog.selectedFiles())
        paths.push_back(PathBytes(QDir::cleanPath(QFileInfo(path).absoluteFilePath())));
    return paths;
}

void CConverterDialog::SetEntrySelected(int index, bool selected) {
    if (QListWidgetItem* item = fileList_->item(index))
        item->setSelected(selected);
}

void CConverterDialog::DeselectAllEntries() {
    fileList_->clearSelection();
}

std::string CConverterDialog::Button2Text() {
    auto* button = static_cast<QPushButton*>(Control(resources::kIdExit));
    return button->text().toStdString();
}

void CConverterDialog::SetButton2Text(const std::string& text) {
    static_cast<QPushButton*>(Control(resources::kIdExit))->setText(dialogs::FromUtf8(text));
}

std::string CConverterDialog::WindowTitle() {
    return windowTitle().toStdString();
}

void CConverterDialog::SetWindowTitle(const std::string& title) {
    setWindowTitle(dialogs::FromUtf8(title));
}

bool CConverterDialog::IsMinimized() {
    return isMinimized();
}

int CConverterDialog::SelectedFormat() {
    return formatList_->currentIndex();
}

bool CConverterDialog::AskYesNo(int frenchStringId, const std::string& subject) {
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(ravelin::kApplicationTitle),
                    dialogs::FromUtf8(ravelin::LoadString(frenchStringId, language_)),
                    QMessageBox::Yes | QMessageBox::No, this);
    // Which file or folder the question is about, when several are listed.
    box.setInformativeText(ShownPath(subject));
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void CConverterDialog::ShowMessage(const std::string& text, const std::string& caption,
                                   dialogs::MessageIcon icon) {
    QMessageBox box(icon == dialogs::MessageIcon::kInformation ? QMessageBox::Information
                                                               : QMessageBox::Warning,
                    dialogs::FromUtf8(caption), dialogs::FromUtf8(text), QMessageBox::Ok, this);
    box.exec();
}

ravelin::DestinationChoice CConverterDialog::ChooseDestination(const std::string& initialFolder) {
    CPathDialog dialog(this, initialFolder, language_);
    ravelin::DestinationChoice choice;
    choice.confirmed = dialog.Show() == CPathDialog::kResultOk;
    choice.folder = dialog.ChosenFolder();
    return choice;
}
