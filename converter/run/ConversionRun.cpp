#include "run/ConversionRun.h"

#include <algorithm>
#include <map>

#include "platform/Files.h"
#include "sevrin/OutputNaming.h"
#include "sevrin/Sevrin.h"
#include "sevrin/SourceNames.h"

namespace ravelin {

namespace {

constexpr int kFullPercent = 100;
constexpr std::uint32_t kMillisecondsPerSecond = 1000;

bool ValidMode(int mode) {
    return mode >= kModeSystem && mode <= kModeMp4;
}

} // namespace

std::vector<std::string> OutputNames(int mode, const std::string& base) {
    if (!ValidMode(mode))
        return {};
    // The modes are the library's outputs, in the same order.
    return sevrin::OutputNames(sevrin::sources::OutputKind(mode), base);
}

ConversionRun::ConversionRun(RunState& state, RunUi& ui, RunSystem& system, RunSettings& settings,
                             Converter& converter)
    : state_(state), ui_(ui), system_(system), settings_(settings), converter_(converter) {}

bool ConversionRun::RequestCancel() {
    if (!state_.Running())
        return false;
    state_.runFlag = 1;
    if (inCall_)
        converter_.Cancel();
    return true;
}

int ConversionRun::Convert(int mode, const RunEntry& entry, const std::string& base,
                           const std::string& output) {
    // A request made while an entry was passed over stops this call at its
    // first sector, as it would had the library been told at once.
    if (state_.runFlag == 1)
        converter_.Cancel();
    inCall_ = true;
    // The modes are the library's outputs, in the same order.
    const int result = converter_.Convert(entry, sevrin::sources::OutputKind(mode),
                                          mode == kModeSystem ? output : base);
    inCall_ = false;
    return result;
}

std::intptr_t ConversionRun::OnProgress(std::uintptr_t percent) {
    state_.currentPercent = std::uint8_t(percent > kFullPercent ? kFullPercent : percent);
    if (state_.currentPercent != state_.lastPercent) {
        // A report of 0 starts a new file; the reports of one file add up to
        // its final percentage.
        if (state_.currentPercent != 0)
            state_.accumulatedPercent += state_.currentPercent - state_.lastPercent;
        state_.lastPercent = state_.currentPercent;
        int entries = ui_.EntryCount();
        int overall = entries > 0 ? state_.accumulatedPercent / entries : 0;
        ui_.Progress({state_.lastPercent, overall});
    }
    ui_.DrainMessageQueue();
    return 0;
}

void ConversionRun::PassOver() {
    // Counts as complete in the overall bar.
    state_.lastPercent = 0;
    OnProgress(kFullPercent);
}

void ConversionRun::Advance(Pass& pass) {
    ++pass.index;
    pass.donePercent = pass.index * kFullPercent / pass.entryCount;
}

void ConversionRun::Report(Pass& pass, const EntryReport& report) {
    if ((report.event == EntryEvent::kFailed || report.event == EntryEvent::kNothing) &&
        pass.firstFailure.entry.empty())
        pass.firstFailure = report;
    ui_.EntryDone(report);
}

void ConversionRun::Start() {
    Pass pass;
    pass.entryCount = ui_.EntryCount();
    if (pass.entryCount <= 0)
        return;
    outcome_ = RunOutcome{};

    // Without a format there is nothing to convert to: say so and stay idle.
    pass.mode = ui_.SelectedFormat();
    if (!ValidMode(pass.mode)) {
        outcome_.noFormat = true;
        ui_.NoFormat();
        return;
    }

    ui_.RunStarted();
    // The run counts as running before the queue is drained, so that an Exit
    // clicked meanwhile cancels it rather than closing the dialog behind it.
    state_.runFlag = 0;
    ui_.DrainMessageQueue();

    state_.lastPercent = 0;
    state_.accumulatedPercent = 0;
    state_.currentPercent = 0;
    pass.startTime = system_.Tick();
    // Exit may have been clicked while the queue was drained.
    if (state_.runFlag == 1)
        pass.cancelled = true;

    if (!ChooseDestination(pass)) {
        state_.runFlag = 1;
        ui_.RunEnded();
        return;
    }
    outcome_.started = true;
    if (!OutputsApart(pass)) {
        state_.runFlag = 1;
        outcome_.collision = true;
        ui_.ConversionsEnded();
        ui_.RunEnded();
        return;
    }
    if (CheckRoomForAll(pass))
        RunEntries(pass);

    // A request that came while the last entries were passed over, with no
    // conversion left for it to stop, still ends the run as cancelled (a
    // failed run stays failed).
    if (state_.runFlag == 1 && pass.lastResult == 1)
        pass.cancelled = true;
    state_.runFlag = 1;
    ui_.ConversionsEnded();
    Summarise(pass);
    ui_.RunEnded();
}

ConversionRun::Plan ConversionRun::PlanAll() {
    Pass pass;
    pass.entryCount = ui_.EntryCount();
    pass.mode = ui_.SelectedFormat();
    pass.folder = ui_.ChooseDestination(settings_.Destination()).folder;
    if (!OutputsApart(pass))
        return Plan::kCollision;
    if (!CheckRoomForAll(pass))
        return Plan::kNoRoom;
    for (int i = 0; i < pass.entryCount; ++i)
        if (const std::optional<Placement> placement = PlacementOf(pass, ui_.Entry(i))) {
            std::string existing;
            MayOverwrite(OutputNames(pass.mode, placement->base), &existing);
        }
    return Plan::kGo;
}

bool ConversionRun::ChooseDestination(Pass& pass) {
    DestinationChoice choice = ui_.ChooseDestination(settings_.Destination());
    settings_.SaveRunSettings(pass.mode);
    pass.folder = choice.folder;
    return choice.confirmed;
}

bool ConversionRun::CheckRoomForAll(Pass& pass) {
    // A file that cannot be measured (it may have gone) adds nothing; its
    // conversion then fails to open it.
    std::uint64_t total = 0;
    for (int i = 0; i < pass.entryCount; ++i)
        total += EntrySize(ui_.Entry(i));
    // Free space that cannot be measured counts as none.
    if (system_.FreeBytes(pass.folder).value_or(0) > total)
        return true;
    pass.shortOfSpace = true;
    return false;
}

void ConversionRun::RunEntries(Pass& pass) {
    while (pass.donePercent != kFullPercent && !pass.cancelled && pass.lastResult == 1) {
        TakeEntry(pass);
        ui_.DrainMessageQueue();
    }
}

std::uint64_t ConversionRun::EntrySize(const RunEntry& entry) {
    // A track or a segment item counts with its raw sectors, as its DAT
    // file would; a DAT file is measured when the run takes it.
    if (entry.IsOnDisc())
        return std::uint64_t(std::max<std::int64_t>(0, entry.bytes));
    return std::uint64_t(std::max<std::int64_t>(0, system_.FileSize(entry.id.source).value_or(0)));
}

bool ConversionRun::RoomForEntry(const Pass& pass, const RunEntry& entry,
                                 const Placement& placement) {
    // A disc's folder that is not there yet will be made in the destination.
    std::optional<std::uint64_t> free = system_.FreeBytes(placement.folder);
    if (!free && placement.discFolder)
        free = system_.FreeBytes(pass.folder);
    return EntrySize(entry) < free.value_or(0);
}

std::optional<ConversionRun::Placement> ConversionRun::PlacementOf(const Pass& pass,
                                                                   const RunEntry& entry) {
    // Each disc's outputs go to a folder of its own, so that two discs with
    // tracks of one name never meet; a DAT file's go to the destination.
    if (entry.id.kind != sevrin::sources::EntryKind::kDatFile) {
        const std::string folder = pass.folder + entry.folder + "/";
        return Placement{folder, folder + entry.name, true};
    }
    if (!sevrin::sources::IsDatName(entry.id.source))
        return std::nullopt;
    return Placement{pass.folder, pass.folder + entry.name, false};
}

bool ConversionRun::OutputsApart(Pass& pass) {
    // Every output of the run and every disc's folder, by the first entry
    // that would write or make it: a file where a folder must be made (the
    // DAT file vcd.dat's vcd.mpg, the disc vcd.mpg.cue's folder) clashes as
    // two files of one name do.
    std::map<std::string, std::string> writers;
    std::map<std::string, std::string> folders;
    for (int i = 0; i < pass.entryCount; ++i) {
        const RunEntry& entry = ui_.Entry(i);
        const std::optional<Placement> placement = PlacementOf(pass, entry);
        if (!placement)
            continue;
        if (placement->discFolder) {
            const std::string folder = placement->folder.substr(0, placement->folder.size() - 1);
            folders.emplace(folder, entry.text);
            if (auto file = writers.find(folder); file != writers.end()) {
                ui_.OutputsCollide(file->second, entry.text, folder);
                return false;
            }
        }
        for (const std::string& output : OutputNames(pass.mode, placement->base)) {
            auto folder = folders.find(output);
            auto [it, added] = writers.emplace(output, entry.text);
            if (!added || folder != folders.end()) {
                ui_.OutputsCollide(added ? folder->second : it->second, entry.text, output);
                return false;
            }
        }
    }
    return true;
}

bool ConversionRun::MayOverwrite(const std::vector<std::string>& outputs, std::string* existing) {
    // The first output of the mode that exists is the one asked about.
    for (const std::string& output : outputs)
        if (system_.FileExists(output)) {
            *existing = output;
            return ui_.Ask(RunQuestion::kOverwrite, output);
        }
    return true;
}

void ConversionRun::TakeEntry(Pass& pass) {
    const int index = pass.index;
    const RunEntry& entry = ui_.Entry(index);
    const std::optional<Placement> placement = PlacementOf(pass, entry);
    if (!placement) {
        PassOver();
        ++outcome_.notDat;
        Report(pass, {EntryEvent::kNotDat, index, entry.text, {}, {}});
        Advance(pass);
        return;
    }
    if (!RoomForEntry(pass, entry, *placement)) {
        // Passed over without a report and without being selected.
        pass.shortOfSpace = true;
        ++outcome_.noRoom;
        Report(pass, {EntryEvent::kNoRoom, index, entry.text, pass.folder, {}});
        Advance(pass);
        return;
    }
    // A track's or a segment item's outputs are named after it.
    const std::vector<std::string> outputs = OutputNames(pass.mode, placement->base);
    std::string existing;
    if (!MayOverwrite(outputs, &existing)) {
        PassOver();
        ++outcome_.kept;
        Report(pass, {EntryEvent::kKept, index, entry.text, existing, {}});
        Advance(pass);
        CancelSeen(pass);
        return;
    }
    ConvertEntry(pass, index, entry, *placement, outputs);
}

void ConversionRun::ConvertEntry(Pass& pass, int index, const RunEntry& entry,
                                 const Placement& placement,
                                 const std::vector<std::string>& outputs) {
    ui_.EntryStarted(index, entry.text);
    // Each file starts at 0, also when the library sends no report of 0 (it
    // reports a change only, and its last figure may already be 0).
    state_.lastPercent = 0;
    ConversionFailure folderFailure;
    std::optional<bool> made = true;
    if (placement.discFolder && (made = system_.MakeFolder(placement.folder)) && *made)
        pass.madeFolders.insert(placement.folder);
    if (!made) {
        // As a call that cannot create its output fails.
        folderFailure = {MPEGERR_CREATE, platform::LastFileFailure()};
        pass.lastResult = 0;
    } else {
        pass.lastResult = Convert(pass.mode, entry, placement.base, outputs.front());
    }
    ++pass.converted;
    Advance(pass);

    EntryReport report{EntryEvent::kConverted, index, entry.text, outputs.front(), {}};
    report.passedOver = converter_.LastPassedOver();
    report.written = converter_.LastWritten();
    if (CancelSeen(pass)) {
        CancelEntry(pass, report, outputs, placement);
        return;
    }
    if (pass.lastResult != 1) {
        report.event = EntryEvent::kFailed;
        report.failure = folderFailure.code != 0 ? folderFailure : converter_.LastFailure();
        TidyFolder(pass, placement);
        ++pass.failedCalls;
    } else {
        // The library succeeds on a file in which it finds no MPEG sector,
        // and creates no output then. A still has no audio, an audio-only
        // source no video: an entry without the chosen stream is no fault.
        bool wrote = false;
        for (const std::string& output : outputs)
            wrote = wrote || system_.FileExists(output);
        if (!wrote) {
            const bool noStream = pass.mode != kModeSystem && converter_.LastFoundMpeg();
            report.event = noStream ? EntryEvent::kNoStream : EntryEvent::kNothing;
            pass.nothingWritten = pass.nothingWritten || !noStream;
            TidyFolder(pass, placement);
            --pass.converted;
            ++(noStream ? outcome_.noStream : outcome_.nothingWritten);
        }
    }
    Report(pass, report);
}

void ConversionRun::TidyFolder(Pass& pass, const Placement& placement) {
    if (placement.discFolder && pass.madeFolders.erase(placement.folder))
        system_.RemoveEmptyFolder(placement.folder);
}

bool ConversionRun::CancelSeen(Pass& pass) {
    // The run flag is 1 when Exit was clicked since the run began.
    if (state_.runFlag == 1)
        pass.cancelled = true;
    return pass.cancelled;
}

void ConversionRun::CancelEntry(Pass& pass, EntryReport report,
                                const std::vector<std::string>& outputs,
                                const Placement& placement) {
    for (const std::string& output : outputs)
        system_.DeleteFile(output);
    TidyFolder(pass, placement);
    --pass.converted;
    report.event = EntryEvent::kCancelled;
    Report(pass, report);
}

void ConversionRun::Summarise(Pass& pass) {
    outcome_.cancelled = pass.cancelled;
    outcome_.failed = pass.lastResult != 1;
    outcome_.shortOfSpace = pass.shortOfSpace;
    outcome_.converted = pass.converted;
    outcome_.failedCalls = pass.failedCalls;
    outcome_.elapsedSeconds = (system_.Tick() - pass.startTime) / kMillisecondsPerSecond;

    if (pass.shortOfSpace) {
        // No summary either way; Yes starts a new run from the first entry,
        // inside this one.
        if (ui_.Ask(RunQuestion::kDiscFull, pass.folder))
            Start();
        return;
    }
    RunSummary summary{RunEnd::kPassed, pass.converted, outcome_.elapsedSeconds, pass.failedCalls,
                       pass.firstFailure};
    if (pass.cancelled)
        summary.end = RunEnd::kCancelled;
    else if (pass.lastResult != 1 || pass.nothingWritten)
        summary.end = RunEnd::kFailed;
    ui_.Summary(summary);
}

} // namespace ravelin
