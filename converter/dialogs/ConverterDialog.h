#pragma once
// The converter's main dialog: the file list, the format choice, the
// commands, the two progress bars, and the conversion run behind Start.
#include <QDialog>
#include <QIcon>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "DialogRules.h"
#include "DialogView.h"
#include "MessagePump.h"
#include "RunDialog.h"
#include "app/Settings.h"
#include "platform/Messages.h"
#include "run/ConversionRun.h"
#include "run/PlatformRun.h"
#include "run/RunInterfaces.h"
#include "run/SevrinConverter.h"

class QComboBox;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace dialogs {

class FolderElidingDelegate;

// "Mode" and "Source" on the program's profile.
class ProfileDialogSettings : public DialogSettings {
public:
    int Mode() override;
    std::string Source() override;
    void SetSource(const std::string& folder) override;
};

} // namespace dialogs

class CConverterDialog : public QDialog, public dialogs::DialogView, public dialogs::RunDialog {
public:
    // language: 33 French (template 102), 1 English (template 138).
    CConverterDialog(const QIcon& icon, int language, QWidget* parent = nullptr);
    ~CConverterDialog() override;

    int Language() const { return language_; }
    // Adds files as Insert does (command line, drag and drop): existing
    // regular files, by absolute path, and the MPEG tracks of disc images
    // and drives, one entry each. Returns how many entries were added.
    int AddFiles(const QStringList& paths);

    // Operations of the dialog's events.
    void Insert();
    void Remove();
    void New();
    void About();
    void Start();
    void Exit();

    const ravelin::RunOutcome& LastRun() const { return run_.Outcome(); }
    // The entry's text as the list shows it at its present width.
    QString ShownEntryText(int position) const;
    bool Running() const { return state_.Running(); }

    // dialogs::DialogView and dialogs::RunDialog.
    int EntryCount() override;
    std::string EntryText(int position) override;
    const ravelin::RunEntry& Entry(int position) override;
    void InsertEntry(int position, const ravelin::RunEntry& entry) override;
    void DeleteEntry(int position) override;
    void DeleteAllEntries() override;
    std::vector<int> SelectedPositions() override;
    void EnableControl(int id, bool enabled) override;
    void ShowControl(int id, bool show) override;
    void SetProgressRange(int id, int low, int high) override;
    void SetProgress(int id, int position) override;
    void SelectFormat(int index) override;
    int FormatCount() override;
    void DrainMessageQueue() override;
    std::optional<std::vector<std::string>> ChooseFiles(const std::string& folder) override;
    void SayNotAdded(const std::string& text) override;

    void SetEntrySelected(int index, bool selected) override;
    void DeselectAllEntries() override;
    std::string Button2Text() override;
    void SetButton2Text(const std::string& text) override;
    std::string WindowTitle() override;
    void SetWindowTitle(const std::string& title) override;
    bool IsMinimized() override;
    int SelectedFormat() override;
    bool AskYesNo(int frenchStringId, const std::string& subject) override;
    void ShowMessage(const std::string& text, const std::string& caption,
                     dialogs::MessageIcon icon) override;
    ravelin::DestinationChoice ChooseDestination(const std::string& initialFolder) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* Control(int id) const;
    QProgressBar* Bar(int id) const;
    void AddWindowMenuAbout();
    // The template's controls and where it put them: the list and its
    // frame grow with the window, the bars follow its bottom, the commands
    // its right side.
    void PlaceControls();

    int language_;
    QIcon icon_;
    std::map<int, QWidget*> controls_;
    QListWidget* fileList_ = nullptr;
    QComboBox* formatList_ = nullptr;
    dialogs::FolderElidingDelegate* entryDelegate_ = nullptr;
    QSize templateSize_;
    QRect templateList_;
    std::vector<std::pair<QWidget*, QRect>> templateRects_;

    dialogs::QtMessagePump pump_;
    dialogs::ProfileDialogSettings dialogSettings_;
    // The discs listed, kept open for their tracks' conversions; each list
    // item holds its entry's id, which the catalog resolves.
    sevrin::sources::CSourceCatalog catalog_;
    // Entries the catalog no longer lists (a disc that went away), as their
    // ids make them, kept while the run reads them.
    std::deque<ravelin::RunEntry> unlisted_;
    dialogs::DialogRules rules_;

    ravelin::RunState state_;
    ravelin::PlatformRunSystem system_;
    ravelin::ProfileRunSettings runSettings_;
    // Where the library's calls report their progress.
    ravelin::LibraryProgress progress_;
    ravelin::SevrinConverter converter_;
    ravelin::ConversionRun run_;
};
