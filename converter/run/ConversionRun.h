#pragma once
// The conversion run behind Start: destination, space checks, one library
// call per listed DAT file or disc track, progress, cancel and the closing summary.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "run/RunInterfaces.h"

namespace ravelin {

// How the latest Start ended, for hosts that report it themselves.
struct RunOutcome {
    bool started = false;  // the destination was confirmed
    bool noFormat = false; // no format selected: nothing was done
    bool cancelled = false;
    bool failed = false; // a conversion call returned 0
    bool shortOfSpace = false;
    int converted = 0;      // conversion calls made, less a cancelled one
    int failedCalls = 0;    // calls among `converted` that failed
    int notDat = 0;         // entries passed over as not DAT files
    int kept = 0;           // existing outputs kept
    int noRoom = 0;         // entries passed over for lack of space
    int nothingWritten = 0; // calls that succeeded without writing anything
    int noStream = 0;       // of which the source lacked the chosen stream
    bool collision = false; // two entries would write one file: nothing was done
    std::uint32_t elapsedSeconds = 0;
};

class ConversionRun {
public:
    ConversionRun(RunState& state, RunUi& ui, RunSystem& system, RunSettings& settings,
                  Converter& converter);

    // The click on Start.
    void Start();
    // The handler of the library's progress report (percentages above 100
    // count as 100); answers 0.
    std::intptr_t OnProgress(std::uintptr_t percent);
    // Exit during a run: sets the run flag and asks the library to stop.
    // False when no run is active (the caller then closes the dialog).
    // Between two conversion calls the library is asked only when the next
    // call begins: a request left pending in the library would stop the
    // first file of a later run.
    bool RequestCancel();

    const RunOutcome& Outcome() const { return outcome_; }

    // For a host that splits the entries over several runs at once: what
    // Start checks before its first conversion, over all of them together.
    // That no two entries write one file (kCollision, said to the UI), that
    // the destination has room for all (kNoRoom, nothing said), and each
    // existing output's question, asked in the entries' order (the UI keeps
    // the answers for the runs).
    enum class Plan { kGo, kCollision, kNoRoom };
    Plan PlanAll();

private:
    // The state of one Start.
    struct Pass {
        int mode = kModeNone;
        int entryCount = 0;
        std::string folder;
        std::uint32_t startTime = 0;
        int index = 0;
        int donePercent = 0;
        int converted = 0;
        int failedCalls = 0;
        bool cancelled = false;
        bool shortOfSpace = false;
        bool nothingWritten = false;
        int lastResult = 1;
        EntryReport firstFailure{EntryEvent::kConverted, -1, {}, {}, {}};
        // Discs' folders that this run made.
        std::set<std::string> madeFolders;
    };

    // The steps of Start.
    bool ChooseDestination(Pass& pass);
    bool CheckRoomForAll(Pass& pass);
    // Where an entry's outputs go: its folder (the destination, or a disc's
    // own folder in it) and its outputs' base; nothing for an entry that is
    // passed over as no DAT file.
    struct Placement {
        std::string folder;
        std::string base;
        bool discFolder = false;
    };
    std::optional<Placement> PlacementOf(const Pass& pass, const RunEntry& entry);
    bool OutputsApart(Pass& pass);
    void RunEntries(Pass& pass);
    void TakeEntry(Pass& pass);
    std::uint64_t EntrySize(const RunEntry& entry);
    bool RoomForEntry(const Pass& pass, const RunEntry& entry, const Placement& placement);
    bool MayOverwrite(const std::vector<std::string>& outputs, std::string* existing);
    void ConvertEntry(Pass& pass, int index, const RunEntry& entry, const Placement& placement,
                      const std::vector<std::string>& outputs);
    bool CancelSeen(Pass& pass);
    void CancelEntry(Pass& pass, EntryReport report, const std::vector<std::string>& outputs,
                     const Placement& placement);
    // Removes a disc's folder that the run made when it holds nothing.
    void TidyFolder(Pass& pass, const Placement& placement);
    void Summarise(Pass& pass);

    void Advance(Pass& pass);
    void PassOver();
    void Report(Pass& pass, const EntryReport& report);
    int Convert(int mode, const RunEntry& entry, const std::string& base,
                const std::string& output);

    RunState& state_;
    RunUi& ui_;
    RunSystem& system_;
    RunSettings& settings_;
    Converter& converter_;
    RunOutcome outcome_;
    bool inCall_ = false; // a conversion call is running
};

// Every output of the mode, as the library names it (empty for kModeNone):
// the base is the entry's folder and its name ("/out/" and "movie.part1"
// of "/m/movie.part1.dat"; "/out/vcd/" and "AVSEQ01" of a track).
std::vector<std::string> OutputNames(int mode, const std::string& base);

} // namespace ravelin
