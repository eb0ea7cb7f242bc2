#include "cli/TerminalRun.h"

#include "cli/ListView.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/Messages.h"
#include "resources/Strings.h"
#include "run/RunTexts.h"
#include "sevrin/Escape.h"
#include "sevrin/SourceConversion.h"

namespace ravelin::cli {

namespace {

constexpr int kCancelSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Lock-free, so that the handler may read them on any thread.
std::atomic<int> gSignalled{0};
constexpr std::size_t kMostTokens = kMostJobs + 1;
std::atomic<sevrin::CCancelToken*> gCancels[kMostTokens];

extern "C" void OnCancelSignal(int) {
    if (gSignalled.exchange(1))
        ::_exit(kExitCancelled);
    // Reaches each running call, DAT file or track.
    for (std::atomic<sevrin::CCancelToken*>& slot : gCancels)
        if (sevrin::CCancelToken* cancel = slot.load())
            cancel->Request();
}

// Runs inside every drain, also the library's at each sector: what a
// dialog's Cancel button does, for a signal that arrived meanwhile.
void CancelPump(void* context) {
    RunState* state = static_cast<RunState*>(context);
    if (gSignalled && state->Running())
        state->runFlag = 1;
}

constexpr const char* kClearLine = "\r\033[K";
constexpr std::size_t kAnswerSize = 64;

// Columns of the terminal on standard error; 0 when unknown.
std::size_t TerminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

// Reads the answer, unless a cancel signal came or comes first: the signals
// stay blocked until ppoll waits, so one cannot slip in between the check
// and the wait and leave the read waiting for good.
ssize_t ReadAnswer(int tty, char* answer, std::size_t size) {
    sigset_t cancels, old;
    sigemptyset(&cancels);
    for (int signal : kCancelSignals)
        sigaddset(&cancels, signal);
    pthread_sigmask(SIG_BLOCK, &cancels, &old);
    ssize_t got = -1;
    if (!gSignalled) {
        pollfd wait{tty, POLLIN, 0};
        if (::ppoll(&wait, 1, nullptr, &old) > 0)
            got = ::read(tty, answer, size);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return got;
}

} // namespace

std::string CutToWidth(const std::string& line, std::size_t columns) {
    std::size_t shown = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A UTF-8 sequence starts at a byte that is not a continuation byte.
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) {
            if (shown == columns)
                return line.substr(0, i);
            ++shown;
        }
    }
    return line;
}

void AddCancelToken(sevrin::CCancelToken& cancel) {
    for (std::atomic<sevrin::CCancelToken*>& slot : gCancels) {
        sevrin::CCancelToken* none = nullptr;
        if (slot.compare_exchange_strong(none, &cancel))
            break;
    }
    // A signal that came before the token was there.
    if (gSignalled)
        cancel.Request();
}

void RemoveCancelToken(sevrin::CCancelToken& cancel) {
    for (std::atomic<sevrin::CCancelToken*>& slot : gCancels) {
        sevrin::CCancelToken* mine = &cancel;
        slot.compare_exchange_strong(mine, nullptr);
    }
}

void WatchCancel(RunState& state) {
    platform::InstallMessagePump(CancelPump, &state);
}

void InstallSignalHandlers(RunState& state) {
    struct sigaction action {};
    action.sa_handler = OnCancelSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read at the question returns at once.
    action.sa_flags = 0;
    for (int signal : kCancelSignals)
        sigaction(signal, &action, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
    WatchCancel(state);
}

bool CancelRequested() {
    return gSignalled != 0;
}

TerminalUi::TerminalUi(const Options& options, RunState& state, int language)
    : options_(options), state_(state), language_(language),
      // Several conversions at once have no one line to update.
      showProgress_(::isatty(STDERR_FILENO) == 1 && options.jobs == 1) {}

const RunEntry& TerminalUi::Entry(int index) {
    return options_.entries.at(std::size_t(index));
}

DestinationChoice TerminalUi::ChooseDestination(const std::string&) {
    return {true, options_.folder};
}

void TerminalUi::DrainMessageQueue() {
    platform::DrainMessageQueue();
}

void TerminalUi::ClearProgress() {
    if (progressShown_) {
        std::fputs(kClearLine, stderr);
        std::fflush(stderr);
        progressShown_ = false;
    }
}

void TerminalUi::Say(const std::string& line) {
    ClearProgress();
    std::fprintf(stderr, "%s%s\n", kProgramPrefix, sevrin::EscapeMessage(line).c_str());
}

void TerminalUi::Kept(const std::string& output) {
    if (!reportedKept_)
        Say(FormatString1(LoadString(kIdsCliKept, language_), output));
}

void TerminalUi::Progress(const RunProgress& progress) {
    if (!showProgress_ || current_.empty())
        return;
    std::string line = FormatString(
        LoadString(kIdsCliProgress, language_),
        {current_, std::to_string(progress.filePercent), std::to_string(progress.runPercent)});
    // A line longer than the terminal wraps, and "\r" then rewrites only
    // its last part.
    if (std::size_t columns = TerminalColumns(); columns > 1)
        line = CutToWidth(line, columns - 1);
    std::fprintf(stderr, "%s%s", kClearLine, line.c_str());
    std::fflush(stderr);
    progressShown_ = true;
}

void TerminalUi::EntryStarted(int, const std::string& entry) {
    current_ = sevrin::EscapeForDisplay(FileNameOf(entry));
}

void TerminalUi::EntryDone(const EntryReport& report) {
    current_.clear();
    ClearProgress();
    // Where a track's unreadable sectors were passed over, whatever came of
    // the call.
    if (report.event != EntryEvent::kCancelled && !report.passedOver.empty())
        Say(PassedOverLine(report, report.entry, language_));
    // The files written that lack some of those sectors.
    if (report.event == EntryEvent::kConverted && !report.passedOver.empty()) {
        ++gapEntries_;
        for (const WrittenFile& file : report.written)
            if (file.gaps)
                gapOutputs_.push_back(sevrin::EscapeForDisplay(FileNameOf(file.path)));
        for (const PassedRange& range : report.passedOver)
            gapSectors_ += range.Count();
    }
    switch (report.event) {
    case EntryEvent::kNotDat:
        Say(FormatString1(LoadString(kIdsCliNotDat, language_), report.entry));
        break;
    case EntryEvent::kNoRoom:
        Say(FormatString2(LoadString(kIdsCliNoRoom, language_), report.entry, report.output));
        break;
    case EntryEvent::kKept:
        Kept(report.output);
        break;
    case EntryEvent::kFailed:
    case EntryEvent::kNothing:
        Say(FailureLine(report, report.entry, language_));
        break;
    case EntryEvent::kNoStream:
        withoutStream_.push_back(sevrin::EscapeForDisplay(FileNameOf(report.entry)));
        break;
    case EntryEvent::kConverted:
    case EntryEvent::kCancelled:
        break;
    }
}

bool TerminalUi::Ask(RunQuestion question, const std::string& subject) {
    if (question == RunQuestion::kDiscFull) {
        // A new destination is given by running the program again.
        Say(FormatString1(LoadString(kIdsCliDiscFull, language_), subject));
        return false;
    }
    reportedKept_ = false;
    if (options_.overwrite == OverwritePolicy::kYes)
        return true;
    if (options_.overwrite == OverwritePolicy::kNo)
        return false;
    if (planner_) {
        auto answer = planner_->answers_.find(subject);
        // Not foreseen by the questions before the run: as without a terminal.
        if (answer == planner_->answers_.end()) {
            keptWithoutTerminal_ = true;
            reportedKept_ = true;
            Say(FormatString1(LoadString(kIdsCliKeptNoTerminal, language_), subject));
            return false;
        }
        reportedKept_ = answer->second.said;
        return answer->second.yes;
    }
    const bool yes = AskOnTerminal(subject);
    answers_[subject] = {yes, reportedKept_};
    return yes;
}

bool TerminalUi::AskOnTerminal(const std::string& subject) {
    // Interrupted already: nothing is to be overwritten any more.
    if (gSignalled)
        return false;
    int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0) {
        keptWithoutTerminal_ = true;
        reportedKept_ = true;
        Say(FormatString1(LoadString(kIdsCliKeptNoTerminal, language_), subject));
        return false;
    }
    ClearProgress();
    std::string prompt = kProgramPrefix + FormatString2(LoadString(kIdsCliYesNo, language_),
                                                        sevrin::EscapeForDisplay(subject),
                                                        LoadString(kIdsOverwrite, language_));
    bool yes = false;
    if (::write(tty, prompt.data(), prompt.size()) == ssize_t(prompt.size())) {
        char answer[kAnswerSize] = {};
        ssize_t got = ReadAnswer(tty, answer, sizeof answer - 1);
        // y/yes, or o/oui in French; anything else, Enter alone included, is No.
        yes = got > 0 && (answer[0] == 'y' || answer[0] == 'Y' ||
                          (language_ == kLanguageFrench && (answer[0] == 'o' || answer[0] == 'O')));
        // End of input or an interrupt leaves the cursor after the prompt.
        if (got <= 0 || answer[got - 1] != '\n')
            (void)!::write(tty, "\n", 1);
    }
    ::close(tty);
    if (gSignalled && state_.Running())
        state_.runFlag = 1; // interrupted at the question
    return yes;
}

void TerminalUi::OutputsCollide(const std::string& first, const std::string& second,
                                const std::string& output) {
    Say(FormatString(LoadString(kIdsCliOutputsCollide, language_), {first, second, output}));
}

void TerminalUi::Summary(const RunSummary& summary) {
    ClearProgress();
    summary_ = summary;
}

void TerminalUi::Absorb(const TerminalUi& run) {
    keptWithoutTerminal_ = keptWithoutTerminal_ || run.keptWithoutTerminal_;
    gapEntries_ += run.gapEntries_;
    gapSectors_ += run.gapSectors_;
    gapOutputs_.insert(gapOutputs_.end(), run.gapOutputs_.begin(), run.gapOutputs_.end());
    withoutStream_.insert(withoutStream_.end(), run.withoutStream_.begin(),
                          run.withoutStream_.end());
    if (!run.summary_)
        return;
    if (!summary_) {
        summary_ = run.summary_;
        return;
    }
    RunSummary& sum = *summary_;
    sum.converted += run.summary_->converted;
    sum.failed += run.summary_->failed;
    sum.elapsedSeconds = std::max(sum.elapsedSeconds, run.summary_->elapsedSeconds);
    if (sum.firstFailure.entry.empty())
        sum.firstFailure = run.summary_->firstFailure;
    // A cancel ends them all; a failure ends the run as failed.
    if (sum.end == RunEnd::kCancelled || run.summary_->end == RunEnd::kCancelled)
        sum.end = RunEnd::kCancelled;
    else if (run.summary_->end == RunEnd::kFailed)
        sum.end = RunEnd::kFailed;
}

void TerminalUi::PrintSummary(int exitStatus) {
    if (!summary_)
        return;
    RunSummary summary = *summary_;
    summary.converted -= summary.failed;
    std::string caption;
    if (exitStatus == kExitCancelled)
        caption = SummaryCaption(RunEnd::kCancelled, language_);
    else if (exitStatus == kExitDone)
        caption = SummaryCaption(RunEnd::kPassed, language_);
    else if (summary.end == RunEnd::kFailed)
        caption = SummaryCaption(RunEnd::kFailed, language_);
    else
        caption = LoadString(kIdsCliIncomplete, language_);
    std::fprintf(stdout, "%s\n%s\n", SummaryText(summary, language_).c_str(), caption.c_str());
    if (!withoutStream_.empty())
        std::fprintf(stdout, "%s\n",
                     NoStreamLine(options_.mode, withoutStream_, language_).c_str());
    if (!gapOutputs_.empty()) {
        std::string outputs;
        for (const std::string& output : gapOutputs_)
            outputs += (outputs.empty() ? "" : ", ") + output;
        std::fprintf(
            stdout, "%s\n",
            FormatString2(LoadString(kIdsCliGaps, language_), outputs, std::to_string(gapSectors_))
                .c_str());
    }
    std::fflush(stdout);
}

} // namespace ravelin::cli
