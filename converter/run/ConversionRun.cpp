#include "run/ConversionRun.h"

#include "resources/Strings.h"

namespace ravelin {

namespace {

constexpr int kFullPercent = 100;
constexpr std::uint32_t kMillisecondsPerSecond = 1000;
constexpr const char* kDatExtension = ".dat";
constexpr std::size_t kDatExtensionLength = 4;

// Stream selectors of the demultiplexer.
constexpr int kSelectAudio = 1;
constexpr int kSelectVideo = 2;
constexpr int kSelectBoth = 0;

bool ValidMode(int mode) {
    return mode >= kModeSystem && mode <= kModeAudioVideo;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

bool IsDatEntry(const std::string& entry) {
    if (entry.size() < kDatExtensionLength)
        return false;
    std::size_t from = entry.size() - kDatExtensionLength;
    for (std::size_t i = 0; i < kDatExtensionLength; ++i)
        if (Lower(entry[from + i]) != kDatExtension[i])
            return false;
    return true;
}

std::string OutputBase(const std::string& folder, const std::string& entry) {
    std::size_t slash = entry.rfind('/');
    std::string name = slash == std::string::npos ? entry : entry.substr(slash + 1);
    if (name.size() >= kDatExtensionLength)
        name.resize(name.size() - kDatExtensionLength);
    return folder + name;
}

std::string DemuxOutputName(const std::string& base, const std::string& extension) {
    std::size_t slash = base.rfind('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = base.find('.', nameStart);
    return (dot == std::string::npos ? base : base.substr(0, dot)) + extension;
}

std::vector<std::string> OutputNames(int mode, const std::string& base) {
    switch (mode) {
    case kModeSystem:
        return {base + ".mpg"};
    case kModeAudio:
        return {DemuxOutputName(base, ".abs")};
    case kModeVideo:
        return {DemuxOutputName(base, ".vbs")};
    case kModeAudioVideo:
        return {DemuxOutputName(base, ".abs"), DemuxOutputName(base, ".vbs")};
    default:
        return {};
    }
}

ConversionRun::ConversionRun(RunState& state, RunUi& ui, RunSystem& system, RunSettings& settings,
                             Converter& converter, int language)
    : state_(state), ui_(ui), system_(system), settings_(settings), converter_(converter),
      language_(language) {}

void ConversionRun::EnableListCommands(bool enabled) {
    for (int id : {kIdInsert, kIdRemove, kIdNew, kIdStart, kIdFormatList})
        ui_.EnableControl(id, enabled);
}

void ConversionRun::RestoreControls() {
    EnableListCommands(true);
    ui_.SetProgressBar(kIdFileBar, 0);
    ui_.SetProgressBar(kIdRunBar, 0);
    ui_.DeselectAllEntries();
    ui_.DrainMessageQueue();
}

bool ConversionRun::RequestCancel() {
    if (!state_.Running())
        return false;
    state_.runFlag = 1;
    if (inCall_)
        converter_.Cancel();
    return true;
}

int ConversionRun::Convert(int mode, const std::string& entry, const std::string& base,
                           const std::string& output) {
    // A request made while an entry was passed over stops this call at its
    // first sector, as it would had the library been told at once.
    if (state_.runFlag == 1)
        converter_.Cancel();
    inCall_ = true;
    int result = 0;
    if (mode == kModeSystem) {
        result = converter_.SysExtract(entry, output);
    } else {
        int selector = mode == kModeAudio   ? kSelectAudio
                       : mode == kModeVideo ? kSelectVideo
                                            : kSelectBoth;
        result = converter_.Demux(entry, base, selector);
    }
    inCall_ = false;
    return result;
}

std::intptr_t ConversionRun::OnProgress(unsigned percent) {
    state_.currentPercent = std::uint8_t(percent);
    if (state_.currentPercent != state_.lastPercent) {
        // A report of 0 starts a new file; the reports of one file add up to
        // its final percentage.
        if (state_.currentPercent != 0)
            state_.accumulatedPercent += state_.currentPercent - state_.lastPercent;
        state_.lastPercent = state_.currentPercent;
        int entries = ui_.EntryCount();
        int overall = entries > 0 ? state_.accumulatedPercent / entries : 0;
        std::string number = std::to_string(overall);
        if (!ui_.IsMinimized()) {
            ui_.SetProgressBar(kIdFileBar, state_.lastPercent);
            ui_.SetProgressBar(kIdRunBar, overall);
            ui_.SetWindowTitle(FormatString1(LoadString(kIdsRunTitle, language_), number));
        } else {
            ui_.SetWindowTitle(FormatString1(LoadString(kIdsMinimizedTitle, language_), number));
        }
    }
    ui_.DrainMessageQueue();
    return 0;
}

void ConversionRun::PassOver(int index) {
    // Counts as complete in the overall bar.
    state_.lastPercent = 0;
    OnProgress(kFullPercent);
    ui_.SetEntrySelected(index, true);
}

void ConversionRun::Start() {
    const int entryCount = ui_.EntryCount();
    if (entryCount <= 0)
        return;
    outcome_ = RunOutcome{};

    // Without a format there is nothing to convert to: say so and stay idle.
    const int mode = ui_.SelectedFormat();
    if (!ValidMode(mode)) {
        outcome_.noFormat = true;
        ui_.ShowMessage(LoadString(kIdsChooseFormat, language_), kApplicationTitle,
                        MessageIcon::kExclamation);
        return;
    }

    EnableListCommands(false);
    const std::string savedButton = ui_.Button2Text();
    ui_.SetButton2Text(LoadString(kIdsCancel, language_));
    ui_.SetProgressBar(kIdFileBar, 0);
    ui_.SetProgressBar(kIdRunBar, 0);
    ui_.DeselectAllEntries();
    // The run counts as running before the queue is drained, so that an Exit
    // clicked meanwhile cancels it rather than closing the dialog behind it.
    state_.runFlag = 0;
    ui_.DrainMessageQueue();

    state_.lastPercent = 0;
    state_.accumulatedPercent = 0;
    state_.currentPercent = 0;
    const std::string savedTitle = ui_.WindowTitle();
    const std::uint32_t startTime = system_.Tick();
    int index = 0;
    int donePercent = 0;
    int converted = 0;
    bool cancelled = false;
    bool shortOfSpace = false;
    int lastResult = 1;

    // Exit may have been clicked while the queue was drained.
    if (state_.runFlag == 1)
        cancelled = true;

    const std::string initial = settings_.Destination();
    DestinationChoice choice = ui_.ChooseDestination(initial);
    settings_.SaveRunSettings(mode);
    if (!choice.confirmed) {
        state_.runFlag = 1;
        ui_.SetButton2Text(savedButton);
        RestoreControls();
        return;
    }
    outcome_.started = true;
    const std::string& folder = choice.folder;

    auto advance = [&] {
        ++index;
        donePercent = index * kFullPercent / entryCount;
    };

    // A file that cannot be measured (it may have gone) adds nothing; its
    // conversion then fails to open it.
    std::uint64_t total = 0;
    for (int i = 0; i < entryCount; ++i)
        total += std::uint64_t(system_.FileSize(ui_.EntryText(i)).value_or(0));
    // Free space that cannot be measured counts as none.
    const bool roomForAll = system_.FreeBytes(folder).value_or(0) > total;
    if (!roomForAll)
        shortOfSpace = true;

    while (roomForAll && donePercent != kFullPercent && !cancelled && lastResult == 1) {
        const std::string entry = ui_.EntryText(index);
        if (!IsDatEntry(entry)) {
            PassOver(index);
            ++outcome_.notDat;
            ui_.OnEntry(EntryEvent::kNotDat, entry, {});
            advance();
            ui_.DrainMessageQueue();
            continue;
        }
        const std::string base = OutputBase(folder, entry);
        const std::vector<std::string> outputs = OutputNames(mode, base);

        std::uint64_t size = std::uint64_t(system_.FileSize(entry).value_or(0));
        if (size >= system_.FreeBytes(folder).value_or(0)) {
            shortOfSpace = true;
            ++outcome_.noRoom;
            ui_.OnEntry(EntryEvent::kNoRoom, entry, folder);
            advance();
            ui_.DrainMessageQueue();
            continue;
        }

        bool convertedThis = false;
        const std::string* existing = nullptr;
        for (const std::string& output : outputs)
            if (!existing && system_.FileExists(output))
                existing = &output;
        if (existing && !ui_.AskYesNo(kIdsOverwrite, *existing)) {
            PassOver(index);
            ++outcome_.kept;
            ui_.OnEntry(EntryEvent::kKept, entry, *existing);
            advance();
        } else {
            lastResult = Convert(mode, entry, base, outputs.front());
            convertedThis = true;
            ++converted;
            ui_.SetEntrySelected(index, true);
            advance();
        }

        if (state_.runFlag == 1) {
            cancelled = true;
            if (convertedThis) {
                for (const std::string& output : outputs)
                    system_.DeleteFile(output);
                --converted;
                ui_.OnEntry(EntryEvent::kCancelled, entry, outputs.front());
            }
        } else if (convertedThis) {
            ui_.OnEntry(lastResult == 1 ? EntryEvent::kConverted : EntryEvent::kFailed, entry,
                        outputs.front());
        }
        ui_.DrainMessageQueue();
    }

    // A request that came while the last entries were passed over, with no
    // conversion left for it to stop, still ends the run as cancelled (a
    // failed run stays failed).
    if (state_.runFlag == 1 && lastResult == 1)
        cancelled = true;
    state_.runFlag = 1;
    ui_.SetWindowTitle(savedTitle);

    outcome_.cancelled = cancelled;
    outcome_.failed = lastResult != 1;
    outcome_.shortOfSpace = shortOfSpace;
    outcome_.converted = converted;
    outcome_.elapsedSeconds = (system_.Tick() - startTime) / kMillisecondsPerSecond;

    if (shortOfSpace) {
        if (ui_.AskYesNo(kIdsDiscFull, folder)) {
            // A new run from the first entry, inside this one.
            Start();
        }
    } else {
        std::string text =
            FormatString2(LoadString(kIdsSummary, language_), std::to_string(converted),
                          std::to_string(outcome_.elapsedSeconds));
        if (cancelled)
            ui_.ShowMessage(text, LoadString(kIdsCancelled, language_), MessageIcon::kExclamation);
        else if (lastResult == 1)
            ui_.ShowMessage(text, LoadString(kIdsPassed, language_), MessageIcon::kInformation);
        else
            ui_.ShowMessage(text, LoadString(kIdsFailed, language_), MessageIcon::kExclamation);
    }

    ui_.SetButton2Text(savedButton);
    RestoreControls();
}

} // namespace ravelin
