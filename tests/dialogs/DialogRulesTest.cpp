// The main dialog's rules over a scripted double of its window.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "DialogRules.h"
#include "resources/DialogTemplates.h"

using dialogs::DialogRules;
using namespace resources;

namespace {

class ScriptedView : public dialogs::DialogView {
public:
    std::vector<std::string> entries;
    std::set<int> selected;
    std::map<int, bool> enabled;
    std::map<int, bool> shown;
    std::map<int, int> progress;
    std::map<int, std::pair<int, int>> ranges;
    int format = -2; // not set yet
    int formats = 4;
    int drains = 0;
    // Scripted answer of the file dialog and what it was asked.
    std::optional<std::vector<std::string>> answer;
    std::vector<std::string> askedFolders;
    std::function<void()> onDrain;

    int EntryCount() override { return int(entries.size()); }
    std::string EntryText(int position) override { return entries.at(std::size_t(position)); }
    void InsertEntry(int position, const std::string& text) override {
        entries.insert(entries.begin() + position, text);
    }
    void DeleteEntry(int position) override {
        entries.erase(entries.begin() + position);
        // The list moves later selections up, as a list control does.
        std::set<int> moved;
        for (int s : selected)
            if (s != position)
                moved.insert(s > position ? s - 1 : s);
        selected = moved;
    }
    void DeleteAllEntries() override {
        entries.clear();
        selected.clear();
    }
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
    std::optional<std::vector<std::string>> ChooseFiles(const std::string& folder) override {
        askedFolders.push_back(folder);
        return answer;
    }

    bool ListCommandsEnabled(bool expected) {
        return enabled[kIdRemove] == expected && enabled[kIdNew] == expected &&
               enabled[kIdStart] == expected;
    }
};

class ScriptedSettings : public dialogs::DialogSettings {
public:
    int mode = 0;
    std::string source;
    int sourceWrites = 0;
    int Mode() override { return mode; }
    std::string Source() override { return source; }
    void SetSource(const std::string& folder) override {
        source = folder;
        ++sourceWrites;
    }
};

class DialogRulesTest : public ::testing::Test {
protected:
    ScriptedView view;
    ScriptedSettings settings;
    DialogRules rules{view, settings};

    void Fill(std::vector<std::string> paths) {
        rules.Initialise();
        ASSERT_EQ(rules.InsertPaths(paths), int(paths.size()));
    }
};

TEST_F(DialogRulesTest, InitialiseGivesIdleStateWithEmptyList) {
    settings.mode = 2;
    view.enabled[kIdRemove] = view.enabled[kIdNew] = view.enabled[kIdStart] = true;
    rules.Initialise();
    EXPECT_EQ(view.format, 2);
    EXPECT_TRUE(view.ListCommandsEnabled(false));
    for (int bar : {kIdFileProgress, kIdRunProgress}) {
        EXPECT_EQ(view.ranges[bar], std::make_pair(0, 100));
        EXPECT_EQ(view.progress[bar], 0);
    }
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
    view.answer = std::vector<std::string>{"/media/cdrom/MPEGAV/AVSEQ01.DAT"};
    rules.Insert();
    ASSERT_EQ(view.askedFolders, std::vector<std::string>{"/media/"});
    EXPECT_EQ(view.entries, std::vector<std::string>{"/media/cdrom/MPEGAV/AVSEQ01.DAT"});
    EXPECT_EQ(settings.source, "/media/cdrom/MPEGAV/");
    EXPECT_TRUE(view.ListCommandsEnabled(true));
}

TEST_F(DialogRulesTest, InsertFromTheRootStoresOneSlash) {
    rules.Initialise();
    view.answer = std::vector<std::string>{"/a.dat", "/b.dat"};
    rules.Insert();
    EXPECT_EQ(view.entries, (std::vector<std::string>{"/a.dat", "/b.dat"}));
    EXPECT_EQ(settings.source, "/");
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
    view.answer = std::vector<std::string>{"/v/b.dat"};
    rules.Insert();
    view.answer = std::vector<std::string>{"/v/C.DAT", "/v/A.dat", "/v/avseq02.dat"};
    rules.Insert();
    EXPECT_EQ(view.entries,
              (std::vector<std::string>{"/v/A.dat", "/v/avseq02.dat", "/v/b.dat", "/v/C.DAT"}));
}

TEST_F(DialogRulesTest, OnlyTheVerySamePathIsADuplicate) {
    Fill({"/v/a.dat.bak", "/v/b.dat"});
    // The same path again adds nothing; a path that an entry merely extends,
    // and one that differs in case, name other files and are added.
    EXPECT_EQ(rules.InsertPaths({"/v/b.dat", "/v/a.dat", "/v/B.DAT"}), 2);
    EXPECT_EQ(view.entries,
              (std::vector<std::string>{"/v/a.dat", "/v/a.dat.bak", "/v/b.dat", "/v/B.DAT"}));
}

// The classic dialog's 259 characters are no limit here; only an empty
// path is no file.
TEST_F(DialogRulesTest, PathsOfAnyLengthAreTaken) {
    rules.Initialise();
    std::string at259 = "/" + std::string(254, 'x') + ".dat";
    ASSERT_EQ(259u, at259.size());
    std::string longer = "/" + std::string(300, 'y') + "/" + std::string(200, 'z') + ".dat";
    EXPECT_EQ(rules.InsertPaths({at259, longer, ""}), 2);
    EXPECT_EQ(view.entries, (std::vector<std::string>{at259, longer}));
}

TEST_F(DialogRulesTest, RemoveDeletesTheSelectedPositions) {
    Fill({"/v/0.dat", "/v/1.dat", "/v/2.dat", "/v/3.dat", "/v/4.dat"});
    view.progress[kIdFileProgress] = 40;
    view.selected = {1, 3, 4};
    int drainsBefore = view.drains;
    rules.Remove();
    EXPECT_EQ(view.entries, (std::vector<std::string>{"/v/0.dat", "/v/2.dat"}));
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
        rules.InsertPaths({"/v/00.dat"});
        view.answer = std::vector<std::string>{"/v/01.dat"};
        rules.Insert();
        rules.Remove();
    };
    rules.Remove();
    EXPECT_EQ(view.entries, (std::vector<std::string>{"/v/1.dat", "/v/3.dat"}));
    EXPECT_TRUE(view.askedFolders.empty());
}

TEST_F(DialogRulesTest, NewEmptiesTheListAndResetsTheBars) {
    rules.Initialise();
    view.progress[kIdFileProgress] = 0;
    view.enabled.clear();
    rules.New(); // empty list: nothing happens
    EXPECT_TRUE(view.enabled.empty());

    Fill({"/v/0.dat", "/v/1.dat"});
    view.progress[kIdFileProgress] = 55;
    view.progress[kIdRunProgress] = 70;
    rules.New();
    EXPECT_TRUE(view.entries.empty());
    EXPECT_TRUE(view.ListCommandsEnabled(false));
    EXPECT_EQ(view.progress[kIdFileProgress], 0);
    EXPECT_EQ(view.progress[kIdRunProgress], 0);
}

TEST(CompareIgnoringCase, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(dialogs::CompareIgnoringCase("/A/B.DAT", "/a/b.dat"), 0);
    EXPECT_LT(dialogs::CompareIgnoringCase("/a", "/B"), 0);
    EXPECT_LT(dialogs::CompareIgnoringCase("/a", "/ab"), 0);
    // "É" (C3 89) and "é" (C3 A9) are not folded.
    EXPECT_NE(dialogs::CompareIgnoringCase("/\xC3\x89", "/\xC3\xA9"), 0);
}

} // namespace
