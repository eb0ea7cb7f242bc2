/*
 * Plans the whole run on the calling thread, then converts its sources on several threads, one
 * ConversionRun per group of entries. The threads share the vector of runs, an atomic index that
 * hands each run to one thread, and an atomic failure flag; catalog, converter and progress sink
 * are each thread's own. Planning comes first because its overwrite answers, kept in ui, are what
 * the runs' own TerminalUis answer from. Outcomes and summaries are merged after the joins, so
 * that step needs no lock.
 */
#include "cli/ParallelRun.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "cli/DiscCheck.h"
#include "cli/TrackExtras.h"
#include "run/PlatformRun.h"
#include "run/SevrinConverter.h"
#include "sevrin/SourceCatalog.h"

namespace ravelin::cli {

namespace {

// The planner converts nothing.
class NoCalls : public Converter {
public:
    int Convert(const RunEntry&, sevrin::sources::OutputKind, const std::string&) override {
        return 0;
    }
    void Cancel() override {}
};

// One source's run.
struct SourceRun {
    Options options; // with the source's entries only
    RunState state;
    std::unique_ptr<TerminalUi> ui;
    RunOutcome outcome;
};

// Flags are ORed and counts added, but the time is the longest single run's: 40 s and 65 s give
// 65.
void Merge(RunOutcome& into, const RunOutcome& run) {
    into.started = into.started || run.started;
    into.cancelled = into.cancelled || run.cancelled;
    into.failed = into.failed || run.failed;
    into.shortOfSpace = into.shortOfSpace || run.shortOfSpace;
    into.converted += run.converted;
    into.failedCalls += run.failedCalls;
    into.notDat += run.notDat;
    into.kept += run.kept;
    into.noRoom += run.noRoom;
    into.nothingWritten += run.nothingWritten;
    into.noStream += run.noStream;
    into.elapsedSeconds = std::max(into.elapsedSeconds, run.elapsedSeconds);
}

// The runs of one thread, sources taken in turn until none is left or a
// failure ended the run.
void Work(std::vector<SourceRun>& runs, std::atomic<std::size_t>& next, std::atomic<bool>& failed) {
    sevrin::sources::CSourceCatalog catalog;
    PlatformRunSystem system;
    NoSettings settings;
    LibraryProgress progress;
    SevrinConverter library(catalog, progress);
    // The runs' options differ in their entries alone, so the first run's retry settings serve for
    // all. Work needs at least one run.
    library.SetRetryPolicy(RetryPolicyOf(runs.front().options));
    AddCancelToken(library.CancelToken());
    // The flag is tested before an index is taken, so a failure stops new runs while those already
    // started finish. A run not taken keeps its default outcome.
    for (std::size_t i; !failed && (i = next++) < runs.size();) {
        SourceRun& run = runs[i];
        WatchCancel(run.state);
        ExtrasConverter converter(library, library.CancelToken(), run.options, catalog, *run.ui);
        ConversionRun conversion(run.state, *run.ui, system, settings, converter);
        progress.Attach(&conversion);
        conversion.Start();
        // progress outlives conversion, so it must let go of it before the loop body ends.
        progress.Attach(nullptr);
        run.outcome = conversion.Outcome();
        if (run.outcome.failed)
            failed = true;
    }
    // The signal handler reaches the token through a global slot, so the slot is emptied before
    // library is destroyed.
    RemoveCancelToken(library.CancelToken());
}

} // namespace

int JobsOf(int asked) {
    if (asked != 0)
        return asked;
    // hardware_concurrency() may return 0 when the count is unknown; the clamp makes that 1.
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned(kMostJobs)));
}

RunOutcome RunInParallel(const Options& options, RunState& state, TerminalUi& ui, int language) {
    RunOutcome outcome;
    PlatformRunSystem system;
    NoSettings settings;
    NoCalls none;
    ConversionRun planner(state, ui, system, settings, none);
    InstallSignalHandlers(state);
    switch (planner.PlanAll()) {
    case ConversionRun::Plan::kCollision:
        outcome.collision = true;
        return outcome;
    case ConversionRun::Plan::kNoRoom:
        // As a run of them all: the disc is full, no summary.
        ui.Ask(RunQuestion::kDiscFull, options.folder);
        outcome.shortOfSpace = true;
        return outcome;
    case ConversionRun::Plan::kGo:
        break;
    }

    // Each source's entries, in the order given.
    std::vector<SourceRun> runs;
    for (const RunEntry& entry : options.entries) {
        // Only neighbouring entries are grouped: sources A, A, B give two runs, A, B, A three.
        if (runs.empty() || runs.back().options.entries.front().id.source != entry.id.source) {
            runs.emplace_back();
            runs.back().options = options;
            runs.back().options.entries.clear();
        }
        runs.back().options.entries.push_back(entry);
    }
    for (SourceRun& run : runs) {
        // TerminalUi keeps references to run.options and run.state, so it is made once the vector
        // has stopped growing; a reallocation would leave them dangling.
        run.ui = std::make_unique<TerminalUi>(run.options, run.state, language);
        run.ui->TakeAnswersOf(ui);
    }

    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    // Three runs with eight jobs start three threads.
    const std::size_t count = std::min(runs.size(), std::size_t(options.jobs));
    for (std::size_t t = 0; t < count; ++t)
        threads.emplace_back(Work, std::ref(runs), std::ref(next), std::ref(failed));
    for (std::thread& thread : threads)
        thread.join();

    // Merged in source order, not in order of completion, so the first failure in the summary is
    // that of the earliest source given.
    for (const SourceRun& run : runs) {
        Merge(outcome, run.outcome);
        ui.Absorb(*run.ui);
    }
    return outcome;
}

} // namespace ravelin::cli
