#pragma once
// The run's events as the main dialog shows them: its controls, bars,
// window title, questions and message boxes. Plain C++ over a few control
// operations, so that tests drive it with a scripted double.
#include <string>
#include <vector>

#include "run/RunInterfaces.h"

namespace dialogs {

enum class MessageIcon { kInformation, kExclamation };

class RunDialog : public ravelin::RunUi {
public:
    explicit RunDialog(int language) : language_(language) {}

    // The control operations of the dialog.
    virtual void EnableControl(int id, bool enabled) = 0;
    virtual void SetEntrySelected(int index, bool selected) = 0;
    virtual void DeselectAllEntries() = 0;
    virtual std::string Button2Text() = 0;
    virtual void SetButton2Text(const std::string& text) = 0;
    virtual std::string WindowTitle() = 0;
    virtual void SetWindowTitle(const std::string& title) = 0;
    virtual bool IsMinimized() = 0;
    // Bars resources::kIdFileProgress and kIdRunProgress, range 0 to 100.
    virtual void SetProgress(int id, int position) = 0;
    // Yes/No question: the text is the string of the current language for
    // the French id, the caption the application title; subject names what
    // it is about. True for Yes.
    virtual bool AskYesNo(int frenchStringId, const std::string& subject) = 0;
    // Message box with an OK button.
    virtual void ShowMessage(const std::string& text, const std::string& caption,
                             MessageIcon icon) = 0;

    // ravelin::RunUi events.
    void RunStarted() override;
    void Progress(const ravelin::RunProgress& progress) override;
    void EntryDone(const ravelin::EntryReport& report) override;
    bool Ask(ravelin::RunQuestion question, const std::string& subject) override;
    void ConversionsEnded() override;
    void Summary(const ravelin::RunSummary& summary) override;
    void NoFormat() override;
    void OutputsCollide(const std::string& first, const std::string& second,
                        const std::string& output) override;
    void RunEnded() override;

private:
    void EnableListCommands(bool enabled);

    int language_;
    // A run inside a run (Yes to the disc-full question) saves and restores
    // its own button text and title.
    struct Saved {
        std::string button;
        std::string title;
        bool titleRestored = false;
    };
    std::vector<Saved> saved_;
    // Where the run's tracks had sectors passed over, for its summary.
    std::vector<std::string> passedOver_;
    // The entries without the chosen stream, and the mode of the run.
    std::vector<std::string> withoutStream_;
    int mode_ = ravelin::kModeNone;
};

} // namespace dialogs
