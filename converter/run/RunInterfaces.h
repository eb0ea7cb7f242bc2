#pragma once
// What the conversion run needs from its surroundings: the dialog's controls,
// the file system, the settings and the conversion library. The Qt dialog,
// the terminal program and the tests each provide their own.
#include <cstdint>
#include <optional>
#include <string>

namespace ravelin {

// Control ids of the main dialog.
inline constexpr int kIdStart = 1;
inline constexpr int kIdExit = 2;
inline constexpr int kIdRemove = 4;
inline constexpr int kIdNew = 5;
inline constexpr int kIdInsert = 1001;
inline constexpr int kIdFileList = 1005;
inline constexpr int kIdFileBar = 1007;
inline constexpr int kIdRunBar = 1008;
inline constexpr int kIdFormatList = 1011;
inline constexpr int kIdAbout = 1021;
inline constexpr int kIdHelp = 57670;

// The index of the format list.
enum OutputMode : int {
    kModeNone = -1, // no item selected
    kModeSystem = 0,
    kModeAudio = 1,
    kModeVideo = 2,
    kModeAudioVideo = 3,
};

enum class MessageIcon { kInformation, kExclamation };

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

// What happened to one list entry; hosts without a dialog (the terminal
// program) report these, the dialog ignores them.
enum class EntryEvent {
    kNotDat,    // passed over: not a DAT file
    kNoRoom,    // passed over: not enough free space for it
    kKept,      // passed over: the existing output was kept
    kConverted, // the conversion call succeeded
    kFailed,    // the conversion call failed; the run ends
    kCancelled, // the conversion was cancelled; its outputs are deleted
};

// The dialog and its controls.
class RunUi {
public:
    virtual ~RunUi() = default;

    virtual int EntryCount() = 0;
    virtual std::string EntryText(int index) = 0;
    virtual void SetEntrySelected(int index, bool selected) = 0;
    virtual void DeselectAllEntries() = 0;

    virtual void EnableControl(int id, bool enabled) = 0;
    virtual std::string Button2Text() = 0;
    virtual void SetButton2Text(const std::string& text) = 0;
    virtual std::string WindowTitle() = 0;
    virtual void SetWindowTitle(const std::string& title) = 0;
    virtual bool IsMinimized() = 0;
    // Bars kIdFileBar and kIdRunBar, range 0 to 100.
    virtual void SetProgressBar(int id, int position) = 0;
    // kModeNone when the format list has no selection.
    virtual int SelectedFormat() = 0;

    // Yes/No question: the text is the string of the current language for
    // the French id, the caption the application title. subject names what
    // the question is about (the existing output, or the destination folder);
    // a dialog may ignore it. True for Yes.
    virtual bool AskYesNo(int frenchStringId, const std::string& subject) = 0;
    // Message box with an OK button.
    virtual void ShowMessage(const std::string& text, const std::string& caption,
                             MessageIcon icon) = 0;
    virtual void DrainMessageQueue() = 0;

    // The destination folder dialog, opening in initialFolder (the process's
    // current folder when that is empty or missing). A confirmed choice has
    // also become the process's current folder.
    virtual DestinationChoice ChooseDestination(const std::string& initialFolder) = 0;

    // Told after each entry is dealt with; output is the name tested or
    // written (empty when none).
    virtual void OnEntry(EntryEvent event, const std::string& entry, const std::string& output) {
        (void)event;
        (void)entry;
        (void)output;
    }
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
    virtual int SysExtract(const std::string& source, const std::string& destination) = 0;
    virtual int Demux(const std::string& source, const std::string& destinationBase,
                      int streamSelector) = 0;
    virtual void Cancel() = 0;
};

} // namespace ravelin
