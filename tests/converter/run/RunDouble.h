/*
 * Lets tests drive a ConversionRun from start to end without a screen, a disk or a real converter.
 * Rig wires the fakes to the run; a test fills in entries, destinations, answers and scripts,
 * calls Start, then reads what the fakes recorded. ScriptedConverter also calls back into the run
 * with progress and cancels, and it puts its outputs into the same file map that the run sees
 * through FakeSystem. Queued answers, destinations and scripts are used up from the front, and an
 * empty queue means No, a cancelled folder dialog and a successful call.
 */
#pragma once
// A scripted dialog, file system, settings and library for the run.
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RunDialog.h"
#include "resources/DialogTemplates.h"
#include "run/ConversionRun.h"
#include "run/RunInterfaces.h"
#include "sevrin/OutputNaming.h"

namespace ravelin::testing {

using dialogs::MessageIcon;
using resources::kIdFileProgress;
using resources::kIdFormatList;
using resources::kIdInsert;
using resources::kIdNew;
using resources::kIdRemove;
using resources::kIdRunProgress;
using resources::kIdStart;

struct Message {
    std::string text;
    std::string caption;
    MessageIcon icon;
};

struct Question {
    int id;
    std::string subject;
};

// The dialog's face of the run over scripted controls; it also records
// every entry report.
class FakeUi : public dialogs::RunDialog {
public:
    explicit FakeUi(int language = 1) : dialogs::RunDialog(language) {}

    std::vector<std::string> entries;
    std::set<int> selected;
    // Holds only controls the run has touched, so an empty map shows that it changed none. Reading
    // a missing id with [] adds it as false.
    std::map<int, bool> enabled;
    std::string button2 = "&Exit";
    std::string title = "VideoCD DAT to MPEG-1 Conversion";
    std::vector<std::string> titles;
    bool minimized = false;
    std::map<int, int> bars;
    // The run sets its bars back to 0 when it ends, so the values in between can be checked only
    // here.
    std::vector<int> runBarHistory;
    int format = kModeSystem;
    std::deque<bool> answers; // Yes/No answers in order; No when none left
    std::vector<Question> questions;
    std::vector<Message> messages;
    std::deque<DestinationChoice> destinations;
    std::vector<std::string> dialogFolders;
    std::vector<std::pair<EntryEvent, std::string>> events;
    std::vector<EntryReport> reports;
    std::vector<std::string> started;
    // Runs inside the run each time it drains the queue. Tests use it to click Exit or look at the
    // state midway.
    std::function<void()> onDrain;
    int drains = 0;

    // Entries that stand for disc tracks, by their text; the others are DAT
    // files.
    struct Track {
        std::string name;
        // Without a value the size is unknown, and the entry carries -1.
        std::optional<std::int64_t> bytes;
        std::string disc = "/m/disc.cue";
    };
    std::map<std::string, Track> tracks;

    int EntryCount() override { return int(entries.size()); }
    // What Entry gave, kept as the run reads it.
    std::map<int, RunEntry> given;
    const RunEntry& Entry(int index) override { return given[index] = Made(index); }
    RunEntry Made(int index) {
        const std::string& text = entries.at(std::size_t(index));
        auto it = tracks.find(text);
        if (it == tracks.end())
            return sevrin::sources::DatFileEntry(text);
        RunEntry track;
        // The number differs for each row, so a test can tell which entry reached the converter:
        // row 0 gives 10, row 2 gives 12.
        track.id = {it->second.disc, sevrin::sources::EntryKind::kTrack, 10 + index};
        track.text = text;
        track.name = it->second.name;
        track.folder =
            sevrin::sources::DiscFolderName(it->second.disc, sevrin::sources::SourceKind::kImage);
        track.bytes = it->second.bytes.value_or(-1);
        return track;
    }
    void SetEntrySelected(int index, bool on) override {
        if (on)
            selected.insert(index);
        else
            selected.erase(index);
    }
    void DeselectAllEntries() override { selected.clear(); }
    void EnableControl(int id, bool on) override { enabled[id] = on; }
    std::string Button2Text() override { return button2; }
    void SetButton2Text(const std::string& text) override { button2 = text; }
    std::string WindowTitle() override { return title; }
    void SetWindowTitle(const std::string& text) override {
        title = text;
        titles.push_back(text);
    }
    bool IsMinimized() override { return minimized; }
    void SetProgress(int id, int position) override {
        bars[id] = position;
        if (id == kIdRunProgress)
            runBarHistory.push_back(position);
    }
    int SelectedFormat() override { return format; }
    bool AskYesNo(int id, const std::string& subject) override {
        // Recorded before an answer is looked for, so a question without a scripted answer still
        // shows up in the test.
        questions.push_back({id, subject});
        if (answers.empty())
            return false;
        bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void ShowMessage(const std::string& text, const std::string& caption,
                     MessageIcon icon) override {
        messages.push_back({text, caption, icon});
    }
    void DrainMessageQueue() override {
        ++drains;
        if (onDrain)
            onDrain();
    }
    DestinationChoice ChooseDestination(const std::string& initial) override {
        dialogFolders.push_back(initial);
        if (destinations.empty())
            return {false, {}};
        DestinationChoice c = destinations.front();
        destinations.pop_front();
        return c;
    }
    void EntryStarted(int index, const std::string& entry) override {
        started.push_back(entry);
        dialogs::RunDialog::EntryStarted(index, entry);
    }
    void EntryDone(const EntryReport& report) override {
        events.emplace_back(report.event, report.entry);
        reports.push_back(report);
        // Passed on after recording, so that RunDialog's own handling of the report takes part in
        // the test.
        dialogs::RunDialog::EntryDone(report);
    }
};

class FakeSystem : public RunSystem {
public:
    // A file exists when its path is a key here; the value is its size in bytes.
    std::map<std::string, std::int64_t> files;
    // 1 TiB, so space runs short only where a test says so. The cast comes before the shift
    // because an int cannot be shifted by 40.
    std::uint64_t freeBytes = std::uint64_t(1) << 40;
    bool freeBytesUnknown = false;               // the file system's figure cannot be read
    std::function<std::uint64_t()> freeBytesNow; // overrides freeBytes when set
    std::vector<std::string> freeBytesAsked;
    std::vector<std::string> deleted;
    std::uint32_t tick = 1000;
    std::uint32_t tickStep = 0;

    std::optional<std::uint64_t> FreeBytes(const std::string& folder) override {
        // Recorded before the figure is worked out, so freeBytesNow can count the questions:
        // during the third one the size is already 3.
        freeBytesAsked.push_back(folder);
        if (freeBytesUnknown)
            return std::nullopt;
        return freeBytesNow ? freeBytesNow() : freeBytes;
    }
    std::optional<std::int64_t> FileSize(const std::string& path) override {
        auto it = files.find(path);
        if (it == files.end())
            return std::nullopt;
        return it->second;
    }
    bool FileExists(const std::string& path) override { return files.count(path) != 0; }
    bool DeleteFile(const std::string& path) override {
        // Recorded even when no such file exists, so the list shows every name the run tried to
        // delete.
        deleted.push_back(path);
        return files.erase(path) != 0;
    }
    std::set<std::string> folders;        // folders that exist
    std::set<std::string> unmakeable;     // folders that cannot be made
    std::vector<std::string> madeFolders; // in order
    std::vector<std::string> removedFolders;
    // Three answers: no value when the folder cannot be made, false when it was there already,
    // true when this call made it.
    std::optional<bool> MakeFolder(const std::string& folder) override {
        if (unmakeable.count(folder))
            return std::nullopt;
        if (!folders.insert(folder).second)
            return false;
        madeFolders.push_back(folder);
        return true;
    }
    void RemoveEmptyFolder(const std::string& folder) override {
        // This is a plain prefix test, so the folder must end in a slash: "/out/a" would also
        // match "/out/ab.mpg".
        for (const auto& [file, size] : files)
            if (file.rfind(folder, 0) == 0)
                return;
        if (folders.erase(folder))
            removedFolders.push_back(folder);
    }
    std::uint32_t Tick() override {
        // Gives the time before the step. With a step of 0 time stands still and a run lasts 0 s;
        // the unsigned sum wraps to 0 past 0xFFFFFFFF.
        std::uint32_t now = tick;
        tick += tickStep;
        return now;
    }
};

class FakeSettings : public RunSettings {
public:
    std::string destination;
    std::vector<int> savedModes;
    std::string Destination() override { return destination; }
    // Leaves destination alone, so a second run is offered the folder the test set, not the last
    // one used.
    void SaveRunSettings(int mode) override { savedModes.push_back(mode); }
};

using sevrin::sources::OutputKind;

struct Call {
    OutputKind output;
    std::string source; // the entry's text
    // A full file name for the system stream; for audio and video a base name, to which the
    // extensions are added.
    std::string destination;
    sevrin::sources::EntryId id = {};
};

// Plays each call's reports through the run's progress handler, writes the
// outputs the library would write, and answers with the scripted result.
class ScriptedConverter : public Converter {
public:
    struct Script {
        std::vector<unsigned> reports{0, 50, 100};
        int result = 1;
        // Report after which the dialog's Exit is clicked (-1: never).
        int exitAfterReport = -1;
        // Why a failing call failed.
        ConversionFailure failure{769, {}};
        // False: the call writes nothing; it finds no MPEG sector unless
        // foundMpeg says it met some (without the chosen stream).
        bool writes = true;
        bool foundMpeg = false;
    };
    ConversionRun* run = nullptr;
    FakeSystem* system = nullptr;
    std::deque<Script> scripts; // default script when empty
    std::vector<Call> calls;
    int cancels = 0;
    // Outlives the call: a cancel that comes between two calls stops the next one before its first
    // report.
    bool cancelPending = false;

    int Convert(const RunEntry& entry, OutputKind output, const std::string& destination) override {
        calls.push_back({output, entry.text, destination, entry.id});
        std::vector<std::string> outs;
        if (output == OutputKind::kSystemStream)
            outs.push_back(destination);
        // kAudioVideo passes both this test and the next, so it writes the audio name first and
        // then the video name. An output kind that none of the tests match is recorded and played
        // but adds no file.
        if (output == OutputKind::kAudio || output == OutputKind::kAudioVideo)
            outs.push_back(sevrin::StreamOutputName(destination, sevrin::AudioStreamExtension(0)));
        if (output == OutputKind::kVideo || output == OutputKind::kAudioVideo)
            outs.push_back(sevrin::StreamOutputName(destination, sevrin::kVideoExtension));
        return Play(outs);
    }
    void Cancel() override {
        ++cancels;
        cancelPending = true;
    }
    ConversionFailure LastFailure() const override { return lastFailure; }
    ConversionFailure lastFailure;
    // What every call passes over.
    std::vector<PassedRange> passedOver;
    std::vector<PassedRange> LastPassedOver() const override { return passedOver; }
    bool LastFoundMpeg() const override { return foundMpeg; }
    bool foundMpeg = false;
    // Reports played by each call, in order of the calls.
    std::vector<std::vector<unsigned>> played;

private:
    int Play(const std::vector<std::string>& outputs) {
        Script s;
        if (!scripts.empty()) {
            s = scripts.front();
            scripts.pop_front();
        }
        // The outputs appear before the first report, so a cancel at any report finds files to
        // delete.
        if (s.writes)
            for (const std::string& out : outputs)
                system->files[out] = 1;
        played.emplace_back();
        // The flag is read again before each report, because OnProgress can lead to a cancel
        // through onDrain.
        for (std::size_t i = 0; i < s.reports.size() && !cancelPending; ++i) {
            played.back().push_back(s.reports[i]);
            run->OnProgress(s.reports[i]);
            // This is an index, not a percentage: with reports 0, 20, 40, 60 and the value 1, Exit
            // is clicked after 20. Once that has reached Cancel, 40 is not played.
            if (int(i) == s.exitAfterReport)
                run->RequestCancel();
        }
        // A cancelled call ends without an error, as the library's does.
        bool wasCancelled = cancelPending;
        // The request is used up by this call; left set, it would also stop the next one.
        cancelPending = false;
        // A cancel overrides a scripted failure, so the result alone does not tell the run that it
        // was cancelled.
        int result = wasCancelled ? 1 : s.result;
        lastFailure = result == 1 ? ConversionFailure{} : s.failure;
        foundMpeg = s.writes || s.foundMpeg;
        return result;
    }
};

// Everything wired together, with an English run by default.
struct Rig {
    RunState state;
    FakeUi ui;
    FakeSystem system;
    FakeSettings settings;
    ScriptedConverter converter;
    // Must stay last: it is built from references to the members above, which have to be
    // constructed before it and destroyed after it.
    ConversionRun run;

    explicit Rig(int language = 1) : ui(language), run(state, ui, system, settings, converter) {
        // The converter and the run need each other, so this pointer is set once both exist. It
        // points into this Rig, so a copied Rig would still report to the old run.
        converter.run = &run;
        converter.system = &system;
    }
    // Lists the DAT files (each of the given size) and confirms /out/.
    void List(const std::vector<std::string>& entries, std::int64_t size = 1000) {
        ui.entries = entries;
        for (const std::string& e : entries)
            system.files[e] = size;
        // Queues one confirmed folder, enough for one Start. A second run needs another, or its
        // dialog counts as cancelled.
        ui.destinations.push_back({true, "/out/"});
    }
};

} // namespace ravelin::testing
