#include "cli/TerminalRun.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Messages.h"
#include "resources/Strings.h"
#include "sevrin/Sevrin.h"

namespace ravelin::cli {

namespace {

volatile std::sig_atomic_t gSignalled = 0;
RunState* gState = nullptr;

extern "C" void OnCancelSignal(int) {
    gSignalled = 1;
    DatMpgConvert_Cancel();
}

// Runs inside every drain, also the library's at each sector: what a
// dialog's Cancel button does, for a signal that arrived meanwhile.
void CancelPump(void*) {
    if (gSignalled && gState && gState->Running())
        gState->runFlag = 1;
}

constexpr const char* kClearLine = "\r\033[K";
constexpr std::size_t kAnswerSize = 64;

std::string FileNameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void InstallCancelHandlers(RunState& state) {
    gState = &state;
    struct sigaction action {};
    action.sa_handler = OnCancelSignal;
    sigemptyset(&action.sa_mask);
    // A second signal ends the program at once.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    platform::InstallMessagePump(CancelPump, nullptr);
}

bool CancelRequested() {
    return gSignalled != 0;
}

TerminalUi::TerminalUi(const Options& options, RunState& state, int language)
    : options_(options), state_(state), language_(language),
      showProgress_(::isatty(STDERR_FILENO) == 1) {}

std::string TerminalUi::EntryText(int index) {
    return options_.files.at(std::size_t(index));
}

void TerminalUi::SetCurrent(const std::string& entry) {
    current_ = entry;
    filePercent_ = 0;
    if (entry.empty())
        ClearProgress();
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
    std::fprintf(stderr, "%s\n", line.c_str());
}

void TerminalUi::SetProgressBar(int id, int position) {
    if (id == kIdFileBar) {
        filePercent_ = position;
        return;
    }
    // The handler sets the file bar, then the run bar: draw once per report.
    if (!showProgress_ || current_.empty())
        return;
    std::string line =
        FormatString(LoadString(kIdsCliProgress, language_),
                     {current_, std::to_string(filePercent_), std::to_string(position)});
    std::fprintf(stderr, "%s%s", kClearLine, line.c_str());
    std::fflush(stderr);
    progressShown_ = true;
}

bool TerminalUi::AskYesNo(int frenchStringId, const std::string& subject) {
    if (frenchStringId == kIdsDiscFull) {
        // A new destination is given by running the program again.
        Say(FormatString1(LoadString(kIdsCliDiscFull, language_), subject));
        return false;
    }
    reportedKept_ = false;
    if (options_.overwrite == OverwritePolicy::kYes)
        return true;
    if (options_.overwrite == OverwritePolicy::kNo)
        return false;
    int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0) {
        keptWithoutTerminal_ = true;
        reportedKept_ = true;
        Say(FormatString1(LoadString(kIdsCliKeptNoTerminal, language_), subject));
        return false;
    }
    ClearProgress();
    std::string prompt = FormatString2(LoadString(kIdsCliYesNo, language_), subject,
                                       LoadString(kIdsOverwrite, language_));
    bool yes = false;
    if (::write(tty, prompt.data(), prompt.size()) == ssize_t(prompt.size())) {
        char answer[kAnswerSize] = {};
        ssize_t got = ::read(tty, answer, sizeof answer - 1);
        // y/yes, or o/oui in French; anything else, Enter alone included, is No.
        yes = got > 0 && (answer[0] == 'y' || answer[0] == 'Y' ||
                          (language_ == kLanguageFrench && (answer[0] == 'o' || answer[0] == 'O')));
    }
    ::close(tty);
    if (gSignalled && state_.Running())
        state_.runFlag = 1; // interrupted at the question
    return yes;
}

void TerminalUi::ShowMessage(const std::string& text, const std::string& caption, MessageIcon) {
    ClearProgress();
    std::fprintf(stdout, "%s\n%s\n", text.c_str(), caption.c_str());
    std::fflush(stdout);
}

void TerminalUi::DrainMessageQueue() {
    platform::DrainMessageQueue();
}

DestinationChoice TerminalUi::ChooseDestination(const std::string&) {
    return {true, options_.folder};
}

void TerminalUi::OnEntry(EntryEvent event, const std::string& entry, const std::string& output) {
    switch (event) {
    case EntryEvent::kNotDat:
        Say(FormatString1(LoadString(kIdsCliNotDat, language_), entry));
        break;
    case EntryEvent::kNoRoom:
        Say(FormatString2(LoadString(kIdsCliNoRoom, language_), entry, output));
        break;
    case EntryEvent::kKept:
        if (!reportedKept_)
            Say(FormatString1(LoadString(kIdsCliKept, language_), output));
        break;
    case EntryEvent::kFailed: {
        unsigned code = converter_ ? converter_->LastErrorCode() : 0;
        Say(FormatString(LoadString(kIdsCliFailed, language_),
                         {entry, ErrorCodeMeaning(code, language_), std::to_string(code)}));
        break;
    }
    case EntryEvent::kConverted:
    case EntryEvent::kCancelled:
        break;
    }
}

int TerminalConverter::SysExtract(const std::string& source, const std::string& destination) {
    ui_.SetCurrent(FileNameOf(source));
    int result = inner_.SysExtract(source, destination);
    ui_.SetCurrent({});
    return result;
}

int TerminalConverter::Demux(const std::string& source, const std::string& destinationBase,
                             int streamSelector) {
    ui_.SetCurrent(FileNameOf(source));
    int result = inner_.Demux(source, destinationBase, streamSelector);
    ui_.SetCurrent({});
    return result;
}

} // namespace ravelin::cli
