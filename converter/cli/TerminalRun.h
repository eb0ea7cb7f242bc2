#pragma once
// The run's dialog on a terminal: messages on standard error, progress as
// one line updated in place, questions on /dev/tty or answered by -y / -n.
#include <string>
#include <vector>

#include "run/RunInterfaces.h"
#include "run/SevrinConverter.h"

namespace ravelin::cli {

enum class OverwritePolicy { kAsk, kYes, kNo };

struct Options {
    int mode = kModeSystem;
    std::string folder = "./"; // ends with "/"
    OverwritePolicy overwrite = OverwritePolicy::kAsk;
    std::vector<std::string> files;
};

class TerminalUi : public RunUi {
public:
    TerminalUi(const Options& options, RunState& state, int language);

    // The library's code of the latest failed call, for the failure line.
    void SetErrorSource(const SevrinConverter* converter) { converter_ = converter; }
    // The entry being converted (empty between conversions).
    void SetCurrent(const std::string& entry);
    // Whether an existing output was kept for want of a terminal.
    bool KeptWithoutTerminal() const { return keptWithoutTerminal_; }

    int EntryCount() override { return int(options_.files.size()); }
    std::string EntryText(int index) override;
    void SetEntrySelected(int, bool) override {}
    void DeselectAllEntries() override {}
    void EnableControl(int, bool) override {}
    std::string Button2Text() override { return {}; }
    void SetButton2Text(const std::string&) override {}
    std::string WindowTitle() override { return {}; }
    void SetWindowTitle(const std::string&) override {}
    bool IsMinimized() override { return false; }
    void SetProgressBar(int id, int position) override;
    int SelectedFormat() override { return options_.mode; }
    bool AskYesNo(int frenchStringId, const std::string& subject) override;
    void ShowMessage(const std::string& text, const std::string& caption,
                     MessageIcon icon) override;
    void DrainMessageQueue() override;
    DestinationChoice ChooseDestination(const std::string& initialFolder) override;
    void OnEntry(EntryEvent event, const std::string& entry, const std::string& output) override;

private:
    void Say(const std::string& line);
    void ClearProgress();

    const Options& options_;
    RunState& state_;
    int language_;
    const SevrinConverter* converter_ = nullptr;
    bool progressShown_ = false;
    bool showProgress_;
    bool keptWithoutTerminal_ = false;
    bool reportedKept_ = false;
    std::string current_;
    int filePercent_ = 0;
};

// The run settings of the dialog program stay untouched by the terminal
// program.
class NoSettings : public RunSettings {
public:
    std::string Destination() override { return {}; }
    void SaveRunSettings(int) override {}
};

// Conversion calls that tell the terminal which entry is being converted.
class TerminalConverter : public Converter {
public:
    TerminalConverter(SevrinConverter& inner, TerminalUi& ui) : inner_(inner), ui_(ui) {}
    int SysExtract(const std::string& source, const std::string& destination) override;
    int Demux(const std::string& source, const std::string& destinationBase,
              int streamSelector) override;
    void Cancel() override { inner_.Cancel(); }

private:
    SevrinConverter& inner_;
    TerminalUi& ui_;
};

// SIGINT and SIGTERM cancel the running conversion; the run sees the
// request at its next drain of the message queue.
void InstallCancelHandlers(RunState& state);
bool CancelRequested();

} // namespace ravelin::cli
