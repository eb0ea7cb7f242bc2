#pragma once
// The run's events on a terminal: messages on standard error, progress as
// one line updated in place, questions on /dev/tty or answered by -y / -n.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "run/RunInterfaces.h"
#include "sevrin/CallContext.h"

namespace ravelin::cli {

enum class OverwritePolicy { kAsk, kYes, kNo };

struct Options {
    int mode = kModeSystem;
    std::string folder = "./"; // ends with "/"
    OverwritePolicy overwrite = OverwritePolicy::kAsk;
    // The SOURCEs as given.
    std::vector<std::string> files;
    // -t: what of each disc to convert, by sequence number or name; all its
    // MPEG tracks when empty.
    std::vector<std::string> tracks;
    // --list: show the tracks instead of converting.
    bool list = false;
    // --json: the listing as one JSON document.
    bool json = false;
    // --check: read and check every sector instead of converting.
    bool check = false;
    // --retry-time: seconds a disc may spend on unreadable sectors.
    std::optional<int> retrySeconds;
    // --chapters, --split: a track's chapter file, its parts (TrackExtras.h).
    bool chapters = false;
    bool split = false;
    // --join: the SOURCEs' tracks as one film (JoinRun.h).
    bool join = false;
    bool formatGiven = false;
    // -j: sources converted at once (ParallelRun.h).
    int jobs = 1;
    // What the run converts: each DAT file, each chosen track of each disc.
    std::vector<RunEntry> entries;
};

class TerminalUi : public RunUi {
public:
    TerminalUi(const Options& options, RunState& state, int language);

    // Whether an existing output was kept for want of a terminal.
    bool KeptWithoutTerminal() const { return keptWithoutTerminal_; }
    // A line on standard error, after the program's name.
    void Say(const std::string& line);
    // "NAME: exists, kept", unless the question just said why already.
    void Kept(const std::string& output);
    // The run's summary on standard output, once the exit status is known:
    // its count leaves out a call that failed, and its caption agrees with
    // the status. Nothing when the run showed no summary.
    void PrintSummary(int exitStatus);
    // Converted entries that lack unreadable sectors of their track.
    int OutputsWithGaps() const { return gapEntries_; }
    // A run of some of the sources takes the overwrite answers that the
    // planner's questions got, all asked before any conversion; what was
    // not asked then is kept, as without a terminal, unless -y says so.
    void TakeAnswersOf(const TerminalUi& planner) { planner_ = &planner; }
    // Counts what the run of some of the sources did into this summary.
    void Absorb(const TerminalUi& run);

    int EntryCount() override { return int(options_.entries.size()); }
    const RunEntry& Entry(int index) override;
    int SelectedFormat() override { return options_.mode; }
    DestinationChoice ChooseDestination(const std::string& initialFolder) override;
    void DrainMessageQueue() override;

    void Progress(const RunProgress& progress) override;
    void EntryStarted(int index, const std::string& entry) override;
    void EntryDone(const EntryReport& report) override;
    bool Ask(RunQuestion question, const std::string& subject) override;
    void Summary(const RunSummary& summary) override;
    void OutputsCollide(const std::string& first, const std::string& second,
                        const std::string& output) override;

private:
    void ClearProgress();
    bool AskOnTerminal(const std::string& subject);

    const Options& options_;
    RunState& state_;
    int language_;
    bool progressShown_ = false;
    bool showProgress_;
    bool keptWithoutTerminal_ = false;
    bool reportedKept_ = false;
    std::string current_; // the file being converted; empty between calls
    std::optional<RunSummary> summary_;
    std::vector<std::string> gapOutputs_;
    int gapEntries_ = 0;
    std::vector<std::string> withoutStream_; // entries without the chosen stream
    std::int64_t gapSectors_ = 0;
    // The overwrite answers by output, and whether "kept" was said already.
    struct Answer {
        bool yes;
        bool said;
    };
    std::map<std::string, Answer> answers_;
    const TerminalUi* planner_ = nullptr;
};

// The run settings of the dialog program stay untouched by the terminal
// program.
class NoSettings : public RunSettings {
public:
    std::string Destination() override { return {}; }
    void SaveRunSettings(int) override {}
};

// Exit statuses of ravelin-cli.
inline constexpr int kExitDone = 0;
inline constexpr int kExitNotAllDone = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitCancelled = 130;

// -j takes 0 (one a core) to this.
inline constexpr int kMostJobs = 256;

// Every message starts with it.
inline constexpr const char* kProgramPrefix = "ravelin-cli: ";

// SIGINT, SIGTERM and SIGHUP cancel the running conversions (each added
// token); the run of this thread sees the request at its next drain of the
// message queue. A second one ends the program at once, as cancelled.
// SIGXFSZ is ignored, so that a write beyond a file-size limit fails and
// the run says so.
void InstallSignalHandlers(RunState& state);
// The run that this thread drains for.
void WatchCancel(RunState& state);
// A converter's token that the signals request; removed before it goes.
void AddCancelToken(sevrin::CCancelToken& cancel);
void RemoveCancelToken(sevrin::CCancelToken& cancel);
bool CancelRequested();

// The line cut to `columns` characters (UTF-8 sequences kept whole).
std::string CutToWidth(const std::string& line, std::size_t columns);

} // namespace ravelin::cli
