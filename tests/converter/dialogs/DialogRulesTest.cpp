// The main dialog's rules over a scripted double of its window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "DialogRules.h"
#include "resources/DialogTemplates.h"
#include "resources/Strings.h"
#include "run/SourceCheck.h"

using dialogs::DialogRules;
using namespace resources;

namespace {

// Runs the dialog's rules against two in-memory doubles, a view and a settings store, and reads
// the doubles' public fields to see what a command did. A test first calls Initialise or Fill,
// then scripts a selection or a file dialog answer, calls Insert, Remove or New, and compares the
// list, control states and progress. Insert looks at the disk, so its tests make real files in a
// scratch folder. InsertEntries takes ready entries, so its tests use invented paths. The view can
// also call back into the rules while a command is still running.
class ScriptedView : public dialogs::DialogView {
public:
    std::vector<std::string> entries;
    std::set<int> selected;
    // An id gets a key when EnableControl is called for it, so count() tells an untouched control
    // from a disabled one. Reading with [] adds a false entry, which matters to tests that count
    // keys or expect an empty map.
    std::map<int, bool> enabled;
    std::map<int, bool> shown;
    std::map<int, int> progress;
    std::map<int, std::pair<int, int>> ranges;
    // Differs from -1, which the rules pass to select no format, so a missing SelectFormat call
    // shows.
    int format = -2; // not set yet
    // Stored modes 0 to 3 are in range with this count; 4 is the first one outside.
    int formats = 4;
    int drains = 0;
    // Scripted answer of the file dialog and what it was asked.
    std::optional<std::vector<std::string>> answer;
    // One element per opened file dialog; an empty vector proves that the dialog was not opened.
    std::vector<std::string> askedFolders;
    // Runs inside DrainMessageQueue, so it can send commands to the rules while another command is
    // still on the stack.
    std::function<void()> onDrain;

    // Parallel to entries: both are inserted into, erased from and cleared together, so one
    // position names the same entry in both.
    std::vector<sevrin::sources::EntryId> ids;
    std::vector<std::string> notAdded;

    int EntryCount() override { return int(entries.size()); }
    std::string EntryText(int position) override { return entries.at(std::size_t(position)); }
    // A position equal to EntryCount() appends. Selections are not shifted here, so tests set them
    // after filling the list.
    void InsertEntry(int position, const sevrin::sources::ConversionEntry& entry) override {
        entries.insert(entries.begin() + position, entry.text);
        ids.insert(ids.begin() + position, entry.id);
    }
    void DeleteEntry(int position) override {
        entries.erase(entries.begin() + position);
        ids.erase(ids.begin() + position);
        // The list moves later selections up, as a list control does.
        std::set<int> moved;
        // With 1, 3 and 4 selected, deleting position 1 drops it and leaves 2 and 3, which name
        // the same entries as before.
        for (int s : selected)
            if (s != position)
                moved.insert(s > position ? s - 1 : s);
        selected = moved;
    }
    void DeleteAllEntries() override {
        entries.clear();
        ids.clear();
        selected.clear();
    }
    // The set hands the positions out in ascending order without duplicates.
    std::vector<int> SelectedPositions() override { return {selected.begin(), selected.end()}; }
    void EnableControl(int id, bool on) override { enabled[id] = on; }
    void ShowControl(int id, bool show) override { shown[id] = show; }
    void SetProgressRange(int id, int low, int high) override { ranges[id] = {low, high}; }
    void SetProgress(int id, int position) override { progress[id] = position; }
    void SelectFormat(int index) override { format = index; }
    int FormatCount() override { return formats; }
    void DrainMessageQueue() override {
        ++drains;
        if (onDrain)
            onDrain();
    }
    // The folder is recorded before the answer is given, so a cancelled dialog still counts as
    // asked. An empty optional stands for Cancel.
    std::optional<std::vector<std::string>> ChooseFiles(const std::string& folder) override {
        askedFolders.push_back(folder);
        return answer;
    }
    void SayNotAdded(const std::string& text) override { notAdded.push_back(text); }

    // Reads through [], so a control that was never addressed counts as disabled. A test that must
    // see the disabling itself has to set the flags to true first.
    bool ListCommandsEnabled(bool expected) {
        return enabled[kIdRemove] == expected && enabled[kIdNew] == expected &&
               enabled[kIdStart] == expected;
    }
};

class ScriptedSettings : public dialogs::DialogSettings {
public:
    int mode = 0;
    std::string source;
    // Counts writes, so a second write of the same folder would show even though source looks
    // unchanged.
    int sourceWrites = 0;
    int Mode() override { return mode; }
    std::string Source() override { return source; }
    void SetSource(const std::string& folder) override {
        source = folder;
        ++sourceWrites;
    }
};

// DAT files' entries, from their paths alone.
std::vector<sevrin::sources::ConversionEntry> Dats(const std::vector<std::string>& paths) {
    std::vector<sevrin::sources::ConversionEntry> entries;
    for (const std::string& path : paths)
        entries.push_back(sevrin::sources::DatFileEntry(path));
    return entries;
}

class DialogRulesTest : public ::testing::Test {
protected:
    ScriptedView view;
    ScriptedSettings settings;
    sevrin::sources::CSourceCatalog catalog;
    // Built from the three members above, so it must stay declared after them: members are
    // constructed in declaration order and destroyed in reverse. The 1 is the same language
    // argument that the tests give to LoadString for the expected texts.
    DialogRules rules{view, settings, catalog, 1};
    // A scratch folder for files the file dialog chooses.
    std::filesystem::path dir;

    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string, and it holds the real folder name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "dialog-rules-XXXXXX");
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Makes the files and gives their paths.
    std::vector<std::string> Files(const std::vector<std::string>& names) {
        std::vector<std::string> paths;
        for (const std::string& name : names) {
            const std::filesystem::path path = dir / name;
            // An output stream creates no folders, so the parents of a name such as
            // "cdrom/MPEGAV/AVSEQ01.DAT" must exist first.
            std::filesystem::create_directories(path.parent_path());
            // The temporary stream closes at the end of the statement, so the file is complete
            // before its path is handed out.
            std::ofstream(path) << "RIFF";
            paths.push_back(path.string());
        }
        return paths;
    }

    // The paths must be distinct and not empty, since each has to be added for the count to match.
    // A failed assertion leaves this helper but not the calling test.
    void Fill(std::vector<std::string> paths) {
        rules.Initialise();
        ASSERT_EQ(rules.InsertEntries(Dats(paths)), int(paths.size()));
    }
};

TEST_F(DialogRulesTest, InitialiseGivesIdleStateWithEmptyList) {
    settings.mode = 2;
    // Starts from enabled, so the check below passes only if Initialise really switches the three
    // controls off.
    view.enabled[kIdRemove] = view.enabled[kIdNew] = view.enabled[kIdStart] = true;
    rules.Initialise();
    EXPECT_EQ(view.format, 2);
    EXPECT_TRUE(view.ListCommandsEnabled(false));
    for (int bar : {kIdFileProgress, kIdRunProgress}) {
        EXPECT_EQ(view.ranges[bar], std::make_pair(0, 100));
        EXPECT_EQ(view.progress[bar], 0);
    }
    // Help and About occupy the same rectangle in the main dialog's templates, so one has to be
    // hidden while the other shows.
    EXPECT_FALSE(view.enabled[kIdHelp]);
    EXPECT_FALSE(view.shown[kIdHelp]);
    EXPECT_TRUE(view.enabled[kIdAbout]);
    EXPECT_TRUE(view.shown[kIdAbout]);
    // Insert, the format list and Exit are never touched: they stay usable.
    EXPECT_EQ(view.enabled.count(kIdInsert), 0u);
    EXPECT_EQ(view.enabled.count(kIdFormatList), 0u);
    EXPECT_EQ(view.enabled.count(kIdExit), 0u);
}

TEST_F(DialogRulesTest, StoredModeOutsideTheFormatsSelectsNothing) {
    // The lower bound is 0 and the upper bound is FormatCount() - 1, here 3. Values outside are
    // passed on as -1, not clamped to the nearest format.
    for (auto [mode, expected] :
         std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {3, 3}, {-1, -1}, {4, -1}, {1000, -1}}) {
        settings.mode = mode;
        rules.Initialise();
        EXPECT_EQ(view.format, expected) << "mode " << mode;
    }
}

TEST_F(DialogRulesTest, InsertKeepsTheCaseOfThePathAndStoresItsFolder) {
    rules.Initialise();
    settings.source = "/media/";
    view.answer = Files({"cdrom/MPEGAV/AVSEQ01.DAT"});
    rules.Insert();
    // The dialog opens at the folder stored before this insertion; the new folder replaces it only
    // afterwards.
    ASSERT_EQ(view.askedFolders, std::vector<std::string>{"/media/"});
    EXPECT_EQ(view.entries, *view.answer);
    // The id of a DAT entry carries its path with the case unchanged.
    EXPECT_EQ(view.ids, std::vector<sevrin::sources::EntryId>{{view.answer->front()}});
    EXPECT_EQ(settings.source, (dir / "cdrom/MPEGAV/").string());
    EXPECT_TRUE(view.ListCommandsEnabled(true));
    EXPECT_TRUE(view.notAdded.empty());
}

TEST(FolderWithSlash, OfTheRootIsOneSlash) {
    // Everything up to and including the last slash is kept, so the root stays "/" and a bare file
    // name gives an empty folder.
    EXPECT_EQ("/", dialogs::FolderWithSlash("/a.dat"));
    EXPECT_EQ("/v/w/", dialogs::FolderWithSlash("/v/w/a.dat"));
    EXPECT_EQ("", dialogs::FolderWithSlash("a.dat"));
}

// What is no source is said in one box, each with why; the others are
// added, and the folder of the first added becomes "Source".
TEST_F(DialogRulesTest, WhatIsNoSourceIsSaidAndTheRestAdded) {
    rules.Initialise();
    const std::string missing = (dir / "missing.dat").string();
    std::filesystem::create_directory(dir / "folder.dat");
    const std::vector<std::string> added = Files({"b/a.dat"});
    // The two rejected paths come first, so "Source" must follow the first path added, not the
    // first one chosen.
    view.answer = std::vector<std::string>{missing, (dir / "folder.dat").string(), added[0]};
    rules.Insert();
    EXPECT_EQ(view.entries, added);
    EXPECT_EQ(settings.source, (dir / "b/").string());
    ASSERT_EQ(1u, view.notAdded.size());
    const std::string& said = view.notAdded[0];
    // A result of 0 means that the box opens with the heading; each problem then follows on a line
    // of its own.
    EXPECT_EQ(0u, said.find(ravelin::LoadString(ravelin::kIdsSourcesNotAdded, 1))) << said;
    for (const std::string& problem :
         {ravelin::FormatString1(ravelin::LoadString(ravelin::kIdsSourceMissing, 1), missing),
          ravelin::FormatString1(ravelin::LoadString(ravelin::kIdsSourceFolder, 1),
                                 (dir / "folder.dat").string())})
        EXPECT_NE(std::string::npos, said.find("\n" + problem)) << said;

    // Nothing chosen is a source: the list and "Source" stay as they are.
    view.answer = std::vector<std::string>{missing};
    rules.Insert();
    EXPECT_EQ(view.entries, added);
    // Still the one write of the first Insert, while the second rejected choice brings a second
    // box.
    EXPECT_EQ(settings.sourceWrites, 1);
    EXPECT_EQ(2u, view.notAdded.size());
}

TEST_F(DialogRulesTest, CancelledFileDialogChangesNothing) {
    Fill({"/v/a.dat"});
    settings.source = "/v/";
    view.answer = std::nullopt;
    rules.Insert();
    EXPECT_EQ(view.entries, std::vector<std::string>{"/v/a.dat"});
    EXPECT_EQ(settings.source, "/v/");
    EXPECT_EQ(settings.sourceWrites, 0);
}

TEST_F(DialogRulesTest, ListSortsAscendingIgnoringCase) {
    rules.Initialise();
    view.answer = Files({"v/b.dat"});
    rules.Insert();
    // The second batch has to merge around the entry already there. Plain byte order would put
    // "C.DAT" before "avseq02.dat", since capitals have lower codes.
    view.answer = Files({"v/C.DAT", "v/A.dat", "v/avseq02.dat"});
    rules.Insert();
    const std::string v = (dir / "v/").string();
    EXPECT_EQ(view.entries,
              (std::vector<std::string>{v + "A.dat", v + "avseq02.dat", v + "b.dat", v + "C.DAT"}));
}

TEST_F(DialogRulesTest, OnlyTheVerySamePathIsADuplicate) {
    Fill({"/v/a.dat.bak", "/v/b.dat"});
    // The same path again adds nothing; a path that an entry merely extends,
    // and one that differs in case, name other files and are added.
    EXPECT_EQ(rules.InsertEntries(Dats({"/v/b.dat", "/v/a.dat", "/v/B.DAT"})), 2);
    // "/v/b.dat" and "/v/B.DAT" compare as equal when sorting, and the newcomer goes after the
    // entry already present. Equality in the sort order therefore must not be used as the test for
    // duplicates.
    EXPECT_EQ(view.entries,
              (std::vector<std::string>{"/v/a.dat", "/v/a.dat.bak", "/v/b.dat", "/v/B.DAT"}));
}

// The classic dialog's 259 characters are no limit here; only an empty
// path is no file.
TEST_F(DialogRulesTest, PathsOfAnyLengthAreTaken) {
    rules.Initialise();
    std::string at259 = "/" + std::string(254, 'x') + ".dat";
    ASSERT_EQ(259u, at259.size());
    // 506 characters: 1 + 300 + 1 + 200 + 4.
    std::string longer = "/" + std::string(300, 'y') + "/" + std::string(200, 'z') + ".dat";
    EXPECT_EQ(rules.InsertEntries(Dats({at259, longer, ""})), 2);
    EXPECT_EQ(view.entries, (std::vector<std::string>{at259, longer}));
}

TEST_F(DialogRulesTest, RemoveDeletesTheSelectedPositions) {
    Fill({"/v/0.dat", "/v/1.dat", "/v/2.dat", "/v/3.dat", "/v/4.dat"});
    view.progress[kIdFileProgress] = 40;
    // Each deletion shifts the later entries. If 1 went first and the old positions were kept, 3
    // would then mean "/v/4.dat" and 4 would lie past the end.
    view.selected = {1, 3, 4};
    int drainsBefore = view.drains;
    rules.Remove();
    EXPECT_EQ(view.entries, (std::vector<std::string>{"/v/0.dat", "/v/2.dat"}));
    // The queue is drained once for each deleted entry; drains from before Remove are subtracted.
    EXPECT_EQ(view.drains - drainsBefore, 3);
    EXPECT_TRUE(view.ListCommandsEnabled(true));

    view.selected = {0, 1};
    rules.Remove();
    EXPECT_TRUE(view.entries.empty());
    EXPECT_TRUE(view.ListCommandsEnabled(false));
    // The bars keep their positions.
    EXPECT_EQ(view.progress[kIdFileProgress], 40);
}

TEST_F(DialogRulesTest, RemoveWithoutSelectionDoesNothing) {
    Fill({"/v/0.dat"});
    rules.Remove();
    EXPECT_EQ(view.entries.size(), 1u);
}

TEST_F(DialogRulesTest, ListCommandsWaitWhileRemoveDrainsTheQueue) {
    Fill({"/v/0.dat", "/v/1.dat", "/v/2.dat", "/v/3.dat"});
    view.selected = {0, 2};
    // Clicks that arrive while Remove drains the queue.
    view.onDrain = [this] {
        rules.New();
        rules.InsertEntries(Dats({"/v/00.dat"}));
        view.answer = std::vector<std::string>{"/v/01.dat"};
        rules.Insert();
        rules.Remove();
    };
    rules.Remove();
    EXPECT_EQ(view.entries, (std::vector<std::string>{"/v/1.dat", "/v/3.dat"}));
    // The nested Insert gave up before it opened the file dialog, not merely before it added the
    // file.
    EXPECT_TRUE(view.askedFolders.empty());
}

TEST_F(DialogRulesTest, NewEmptiesTheListAndResetsTheBars) {
    rules.Initialise();
    view.progress[kIdFileProgress] = 0;
    // With the map cleared, any EnableControl call made by New would leave a key behind.
    view.enabled.clear();
    rules.New(); // empty list: nothing happens
    EXPECT_TRUE(view.enabled.empty());

    Fill({"/v/0.dat", "/v/1.dat"});
    view.progress[kIdFileProgress] = 55;
    view.progress[kIdRunProgress] = 70;
    rules.New();
    EXPECT_TRUE(view.entries.empty());
    EXPECT_TRUE(view.ListCommandsEnabled(false));
    // New sets both bars back to 0, whereas Remove leaves them alone even when it empties the
    // list.
    EXPECT_EQ(view.progress[kIdFileProgress], 0);
    EXPECT_EQ(view.progress[kIdRunProgress], 0);
}

TEST(CompareIgnoringCase, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(dialogs::CompareIgnoringCase("/A/B.DAT", "/a/b.dat"), 0);
    // Without folding, "B" (42 hex) would sort before "a" (61 hex) and the result would be
    // reversed. In the next line the shorter string sorts first as a prefix of the longer.
    EXPECT_LT(dialogs::CompareIgnoringCase("/a", "/B"), 0);
    EXPECT_LT(dialogs::CompareIgnoringCase("/a", "/ab"), 0);
    // "É" (C3 89) and "é" (C3 A9) are not folded.
    EXPECT_NE(dialogs::CompareIgnoringCase("/\xC3\x89", "/\xC3\xA9"), 0);
}

} // namespace
