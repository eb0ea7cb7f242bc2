#pragma once
// What the conversion run needs from its surroundings: its list, the
// destination, the file system, the settings and the conversion library;
// and what it tells them, as events that the dialog and the terminal
// program each turn into their own output.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "sevrin/SourceCatalog.h"
#include "sevrin/SourceConversion.h"

namespace ravelin {

// The index of the format list: what the library writes.
enum OutputMode : int {
    kModeNone = -1, // no item selected
    kModeSystem = int(sevrin::sources::OutputKind::kSystemStream),
    kModeAudio = int(sevrin::sources::OutputKind::kAudio),
    kModeVideo = int(sevrin::sources::OutputKind::kVideo),
    kModeAudioVideo = int(sevrin::sources::OutputKind::kAudioVideo),
    kModeMatroska = int(sevrin::sources::OutputKind::kMatroska),
    kModeMp4 = int(sevrin::sources::OutputKind::kMp4),
};

// The dialog's run flag and progress counters, shared by the dialog (Exit
// sets the flag during a run) and the run.
struct RunState {
    int runFlag = 1; // 1 while no run is active
    std::uint8_t currentPercent = 0;
    int lastPercent = 0;
    int accumulatedPercent = 0;

    bool Running() const { return runFlag == 0; }
};

// The answer of the destination folder dialog.
struct DestinationChoice {
    bool confirmed = false;
    std::string folder; // ends with "/" ("/" for the root)
};

// Why a conversion call failed, as the library says it.
using ConversionFailure = sevrin::sources::CallFailure;

// What the run converts: a DAT file or a track of a disc, as the catalog
// lists it; its text is what the views show.
using RunEntry = sevrin::sources::ConversionEntry;

// Sectors of a track that could not be read and were passed over, as the
// library reports them.
using sevrin::sources::PassedRange;

// A file a conversion call wrote, and whether sectors that could not be
// read are missing from it.
struct WrittenFile {
    std::string path;
    bool gaps = false;
    bool operator==(const WrittenFile&) const = default;
};

// What happened to one list entry.
enum class EntryEvent {
    kNotDat,    // passed over: not a DAT file
    kNoRoom,    // passed over: not enough free space for it
    kKept,      // passed over: the existing output was kept
    kConverted, // the conversion call succeeded
    kFailed,    // the conversion call failed; the run ends
    kNothing,   // the call succeeded but found no MPEG sector: nothing written
    kNoStream,  // passed: MPEG sectors, but none of the chosen stream to write
    kCancelled, // the conversion was cancelled; its outputs are deleted
};

struct EntryReport {
    EntryEvent event;
    int index;
    std::string entry;
    std::string output;        // the output tested or written; the folder for kNoRoom
    ConversionFailure failure; // for kFailed
    // A track's sectors passed over (kConverted, kFailed, kNothing).
    std::vector<PassedRange> passedOver = {};
    // The files the call wrote (kConverted, kFailed).
    std::vector<WrittenFile> written = {};
};

// The progress of the current file and of the whole run, 0 to 100.
struct RunProgress {
    int filePercent;
    int runPercent;
};

// The questions of the run; the subject names the existing output or the
// destination folder.
enum class RunQuestion { kOverwrite, kDiscFull };

enum class RunEnd { kPassed, kCancelled, kFailed };

struct RunSummary {
    RunEnd end;
    // Conversion calls made, less a cancelled one: a failed call counts.
    int converted;
    std::uint32_t elapsedSeconds;
    // The failed calls among `converted` (the run ends at the first).
    int failed = 0;
    // The first entry that failed or wrote nothing (entry empty when none).
    EntryReport firstFailure{EntryEvent::kConverted, -1, {}, {}, {}};
};

// The run's surroundings: what it reads, and the events it sends.
class RunUi {
public:
    virtual ~RunUi() = default;

    virtual int EntryCount() = 0;
    // The entry stays as it is while the run takes it.
    virtual const RunEntry& Entry(int index) = 0;
    // kModeNone when no format is selected.
    virtual int SelectedFormat() = 0;
    // The destination folder dialog, opening in initialFolder (the process's
    // current folder when that is empty or missing). A confirmed choice has
    // also become the process's current folder.
    virtual DestinationChoice ChooseDestination(const std::string& initialFolder) = 0;
    virtual void DrainMessageQueue() = 0;

    // Events, in the order they come; a host leaves alone those it has no
    // use for.
    // Start has begun (before the destination dialog).
    virtual void RunStarted() {}
    virtual void Progress(const RunProgress& progress) = 0;
    // A conversion call is about to be made for the entry.
    virtual void EntryStarted(int index, const std::string& entry) {
        (void)index;
        (void)entry;
    }
    // The entry has been dealt with (also a passed-over one).
    virtual void EntryDone(const EntryReport& report) = 0;
    // Yes/No; true for Yes.
    virtual bool Ask(RunQuestion question, const std::string& subject) = 0;
    // No more entries are taken (before the disc-full question or summary).
    virtual void ConversionsEnded() {}
    virtual void Summary(const RunSummary& summary) = 0;
    // Start found no format selected: nothing was done.
    virtual void NoFormat() {}
    // Two entries would write one file: nothing is converted.
    virtual void OutputsCollide(const std::string& first, const std::string& second,
                                const std::string& output) = 0;
    // The run is over; the controls may come back.
    virtual void RunEnded() {}
};

// File system and clock.
class RunSystem {
public:
    virtual ~RunSystem() = default;
    // Free bytes of the file system that holds the folder; nothing when it
    // cannot be measured.
    virtual std::optional<std::uint64_t> FreeBytes(const std::string& folder) = 0;
    virtual std::optional<std::int64_t> FileSize(const std::string& path) = 0;
    virtual bool FileExists(const std::string& path) = 0;
    virtual bool DeleteFile(const std::string& path) = 0;
    // Makes the folder unless it is one already: true when it was made,
    // false when it was there; nothing when it cannot be made.
    virtual std::optional<bool> MakeFolder(const std::string& folder) = 0;
    // Removes the folder if it is empty.
    virtual void RemoveEmptyFolder(const std::string& folder) = 0;
    // Milliseconds of a monotonic clock (wraps at 32 bits).
    virtual std::uint32_t Tick() = 0;
};

// The "Destination" setting and the save of the run settings.
class RunSettings {
public:
    virtual ~RunSettings() = default;
    virtual std::string Destination() = 0;
    // Writes "Mode", then "Destination" = the process's current folder.
    virtual void SaveRunSettings(int mode) = 0;
};

// The conversion library's calls. Results are 1 or 0, as the library gives.
class Converter {
public:
    virtual ~Converter() = default;
    // destination: the system stream's file, or the elementary streams'
    // base (the library names them).
    virtual int Convert(const RunEntry& entry, sevrin::sources::OutputKind output,
                        const std::string& destination) = 0;
    virtual void Cancel() = 0;
    // Why the latest call failed.
    virtual ConversionFailure LastFailure() const { return {}; }
    // The sectors the latest call passed over.
    virtual std::vector<PassedRange> LastPassedOver() const { return {}; }
    // Whether the latest call met an MPEG sector (of any stream).
    virtual bool LastFoundMpeg() const { return false; }
    // The files the latest call wrote, in the order written.
    virtual std::vector<WrittenFile> LastWritten() const { return {}; }
};

} // namespace ravelin
