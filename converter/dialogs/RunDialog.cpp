#include "RunDialog.h"

#include "resources/DialogTemplates.h"
#include "resources/Strings.h"
#include "run/RunTexts.h"
#include "sevrin/Escape.h"

namespace dialogs {

using namespace ravelin;

namespace {
// An entry's name as the summary shows it, escaped as on the terminal.
std::string Shown(const std::string& entry) {
    return sevrin::EscapeForDisplay(FileNameOf(entry));
}
} // namespace

void RunDialog::EnableListCommands(bool enabled) {
    for (int id : {resources::kIdInsert, resources::kIdRemove, resources::kIdNew,
                   resources::kIdStart, resources::kIdFormatList})
        EnableControl(id, enabled);
}

void RunDialog::RunStarted() {
    EnableListCommands(false);
    Saved saved{Button2Text(), {}};
    SetButton2Text(LoadString(kIdsCancel, language_));
    SetProgress(resources::kIdFileProgress, 0);
    SetProgress(resources::kIdRunProgress, 0);
    DeselectAllEntries();
    saved.title = WindowTitle();
    saved_.push_back(saved);
    passedOver_.clear();
    withoutStream_.clear();
    mode_ = SelectedFormat();
}

void RunDialog::Progress(const RunProgress& progress) {
    std::string number = std::to_string(progress.runPercent);
    if (IsMinimized()) {
        // The bars wait until the window is restored and the next report comes.
        SetWindowTitle(FormatString1(LoadString(kIdsMinimizedTitle, language_), number));
        return;
    }
    SetProgress(resources::kIdFileProgress, progress.filePercent);
    SetProgress(resources::kIdRunProgress, progress.runPercent);
    SetWindowTitle(FormatString1(LoadString(kIdsRunTitle, language_), number));
}

void RunDialog::EntryDone(const EntryReport& report) {
    // Taken entries are marked; one passed over for lack of room is not.
    if (report.event != EntryEvent::kNoRoom)
        SetEntrySelected(report.index, true);
    if (report.event != EntryEvent::kCancelled && !report.passedOver.empty())
        passedOver_.push_back(PassedOverLine(report, Shown(report.entry), language_));
    if (report.event == EntryEvent::kNoStream)
        withoutStream_.push_back(Shown(report.entry));
}

bool RunDialog::Ask(RunQuestion question, const std::string& subject) {
    return AskYesNo(question == RunQuestion::kOverwrite ? kIdsOverwrite : kIdsDiscFull, subject);
}

void RunDialog::ConversionsEnded() {
    if (!saved_.empty() && !saved_.back().titleRestored) {
        SetWindowTitle(saved_.back().title);
        saved_.back().titleRestored = true;
    }
}

void RunDialog::Summary(const RunSummary& summary) {
    std::string text = SummaryText(summary, language_);
    // The three captions stay; the first failure gets a line of its own.
    // Each line is spelt out whole, as the terminal's are: a reason may
    // name a file.
    if (!summary.firstFailure.entry.empty())
        text += "\n" + sevrin::EscapeMessage(FailureLine(
                           summary.firstFailure, Shown(summary.firstFailure.entry), language_));
    for (const std::string& line : passedOver_)
        text += "\n" + sevrin::EscapeMessage(line);
    if (!withoutStream_.empty())
        text += "\n" + NoStreamLine(mode_, withoutStream_, language_);
    ShowMessage(text, SummaryCaption(summary.end, language_),
                summary.end == RunEnd::kPassed ? MessageIcon::kInformation
                                               : MessageIcon::kExclamation);
}

void RunDialog::NoFormat() {
    ShowMessage(LoadString(kIdsChooseFormat, language_), kApplicationTitle,
                MessageIcon::kExclamation);
}

void RunDialog::OutputsCollide(const std::string& first, const std::string& second,
                               const std::string& output) {
    ShowMessage(FormatString(LoadString(kIdsOutputsCollide, language_),
                             {sevrin::EscapeForDisplay(first), sevrin::EscapeForDisplay(second),
                              sevrin::EscapeForDisplay(output)}),
                kApplicationTitle, MessageIcon::kExclamation);
}

void RunDialog::RunEnded() {
    // A run whose destination dialog was cancelled ends before its title
    // was restored.
    ConversionsEnded();
    if (!saved_.empty()) {
        SetButton2Text(saved_.back().button);
        saved_.pop_back();
    }
    EnableListCommands(true);
    SetProgress(resources::kIdFileProgress, 0);
    SetProgress(resources::kIdRunProgress, 0);
    DeselectAllEntries();
    DrainMessageQueue();
}

} // namespace dialogs
