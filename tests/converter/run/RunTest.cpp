#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "RunDouble.h"
#include "resources/Strings.h"
#include "run/RunTexts.h"

using namespace ravelin;
using namespace ravelin::testing;

namespace {

const std::vector<std::string> kTwo = {"/vcd/MPEGAV/avseq01.dat", "/vcd/MPEGAV/avseq02.dat"};
const std::vector<std::string> kThree = {"/vcd/a.dat", "/vcd/b.dat", "/vcd/c.dat"};

bool Contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

void ExpectIdle(Rig& rig, const std::string& button = "&Exit") {
    EXPECT_EQ(1, rig.state.runFlag);
    for (int id : {kIdInsert, kIdRemove, kIdNew, kIdStart, kIdFormatList})
        EXPECT_TRUE(rig.ui.enabled[id]) << id;
    EXPECT_EQ(button, rig.ui.button2);
    EXPECT_EQ(0, rig.ui.bars[kIdFileProgress]);
    EXPECT_EQ(0, rig.ui.bars[kIdRunProgress]);
    EXPECT_TRUE(rig.ui.selected.empty());
}

} // namespace

struct ModeCase {
    int mode;
    OutputKind output;
    std::string destination;
};
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << "mode " << c.mode;
}

class RunModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(RunModes, ConvertsInListOrderWithTheModesCall) {
    const ModeCase& c = GetParam();
    Rig rig;
    rig.List(kTwo);
    rig.ui.format = c.mode;
    rig.run.Start();

    ASSERT_EQ(2u, rig.converter.calls.size());
    for (std::size_t i = 0; i < 2; ++i) {
        const Call& call = rig.converter.calls[i];
        EXPECT_EQ(kTwo[i], call.source);
        EXPECT_EQ(c.output, call.output);
        std::string expected = c.destination;
        expected.replace(expected.find('N'), 1, std::to_string(i + 1));
        EXPECT_EQ(expected, call.destination);
    }
    ASSERT_EQ(1u, rig.ui.messages.size());
    EXPECT_EQ("Converted files : 2\nDelay : 0 s.", rig.ui.messages[0].text);
    EXPECT_EQ("Conversion passed.", rig.ui.messages[0].caption);
    EXPECT_EQ(MessageIcon::kInformation, rig.ui.messages[0].icon);
    EXPECT_EQ(std::vector<int>{c.mode}, rig.settings.savedModes);
    EXPECT_EQ("VideoCD DAT to MPEG-1 Conversion", rig.ui.title);
    ExpectIdle(rig);
}

INSTANTIATE_TEST_SUITE_P(Modes, RunModes,
                         ::testing::Values(ModeCase{0, OutputKind::kSystemStream,
                                                    "/out/avseq0N.mpg"},
                                           ModeCase{1, OutputKind::kAudio, "/out/avseq0N"},
                                           ModeCase{2, OutputKind::kVideo, "/out/avseq0N"},
                                           ModeCase{3, OutputKind::kAudioVideo, "/out/avseq0N"}));

TEST(Run, DuringTheRunControlsAreDisabledAndButtonTwoReadsCancel) {
    Rig rig;
    rig.List({"/vcd/a.dat"});
    bool checked = false;
    rig.converter.scripts.push_back({});
    rig.ui.onDrain = [&] {
        if (rig.converter.calls.empty() || checked)
            return;
        checked = true;
        EXPECT_EQ(0, rig.state.runFlag);
        EXPECT_EQ("Cancel", rig.ui.button2);
        for (int id : {kIdInsert, kIdRemove, kIdNew, kIdStart, kIdFormatList})
            EXPECT_FALSE(rig.ui.enabled[id]) << id;
    };
    rig.run.Start();
    EXPECT_TRUE(checked);
    ExpectIdle(rig);
}

TEST(Run, EntriesKeepTheirCaseAndTheDatTestIgnoresIt) {
    Rig rig;
    rig.List({"/media/cdrom/MPEGAV/AVSEQ01.DAT", "/media/cdrom/MPEGAV/avseq02.Dat"});
    rig.run.Start();
    ASSERT_EQ(2u, rig.converter.calls.size());
    EXPECT_EQ("/media/cdrom/MPEGAV/AVSEQ01.DAT", rig.converter.calls[0].source);
    EXPECT_EQ("/out/AVSEQ01.mpg", rig.converter.calls[0].destination);
    EXPECT_EQ("/out/avseq02.mpg", rig.converter.calls[1].destination);
}

TEST(Run, NonDatEntryIsPassedOverAndCountsCompleteInTheOverallBar) {
    Rig rig;
    rig.List({"/music/a.dat", "/music/song.mp3", "/music/z.dat"});
    std::set<int> selectedDuringRun;
    rig.ui.onDrain = [&] {
        if (rig.state.Running())
            selectedDuringRun.insert(rig.ui.selected.begin(), rig.ui.selected.end());
    };
    rig.run.Start();
    ASSERT_EQ(2u, rig.converter.calls.size());
    EXPECT_EQ("/music/z.dat", rig.converter.calls[1].source);
    EXPECT_TRUE(rig.ui.questions.empty());
    EXPECT_EQ(1, selectedDuringRun.count(1));
    EXPECT_EQ(100, rig.ui.runBarHistory[rig.ui.runBarHistory.size() - 2]);
    EXPECT_EQ("Converted files : 2\nDelay : 0 s.", rig.ui.messages.at(0).text);
    EXPECT_EQ(1, rig.run.Outcome().notDat);
}

TEST(Run, OverallBarShows33Then66Then100) {
    Rig rig;
    rig.List(kThree);
    rig.run.Start();
    std::vector<int> ends;
    // The bar value that each file's final report left.
    std::vector<int>& h = rig.ui.runBarHistory;
    for (std::size_t i = 1; i < h.size(); ++i)
        if ((h[i] == 33 || h[i] == 66 || h[i] == 100) && h[i] != h[i - 1])
            ends.push_back(h[i]);
    EXPECT_EQ((std::vector<int>{33, 66, 100}), ends);
    EXPECT_TRUE(Contains(rig.ui.titles, "VideoCD DAT to MPEG-1 (66%)"));
}

TEST(Run, DecliningTheOverwriteOfTheSecondOfThree) {
    Rig rig;
    rig.List(kThree);
    rig.system.files["/out/b.mpg"] = 5;
    rig.ui.answers = {false};
    rig.run.Start();
    ASSERT_EQ(2u, rig.converter.calls.size());
    EXPECT_EQ("/vcd/c.dat", rig.converter.calls[1].source);
    ASSERT_EQ(1u, rig.ui.questions.size());
    EXPECT_EQ(kIdsOverwrite, rig.ui.questions[0].id);
    EXPECT_EQ("/out/b.mpg", rig.ui.questions[0].subject);
    EXPECT_EQ(5, rig.system.files["/out/b.mpg"]);
    EXPECT_EQ("Converted files : 2\nDelay : 0 s.", rig.ui.messages.at(0).text);
    EXPECT_TRUE(Contains(rig.ui.titles, "VideoCD DAT to MPEG-1 (100%)"));
}

TEST(Run, AcceptingTheOverwriteConverts) {
    Rig rig;
    rig.List({"/vcd/a.dat"});
    rig.system.files["/out/a.mpg"] = 5;
    rig.ui.answers = {true};
    rig.run.Start();
    EXPECT_EQ(1u, rig.converter.calls.size());
}

// A file named ".dat" has no extension, so no name to give outputs: it is
// passed over, and a hidden ".abs" beside it is nobody's output.
TEST(Run, NoOverwriteQuestionForAStreamTheLibraryWouldNotName) {
    Rig rig;
    rig.List({"/vcd/.dat"});
    rig.ui.format = kModeAudio;
    rig.system.files["/out/.abs"] = 5;
    rig.run.Start();
    EXPECT_TRUE(rig.ui.questions.empty());
    EXPECT_EQ(1, rig.run.Outcome().notDat);
    EXPECT_EQ(5, rig.system.files["/out/.abs"]);
}

TEST(Run, CancelDuringTheSecondOfThreeDeletesItsOutput) {
    Rig rig;
    rig.List(kThree);
    rig.converter.scripts = {{}, {{0, 20, 40, 60}, 1, 1}, {}};
    rig.run.Start();
    ASSERT_EQ(2u, rig.converter.calls.size());
    EXPECT_EQ(1, rig.converter.cancels);
    EXPECT_EQ(std::vector<std::string>{"/out/b.mpg"}, rig.system.deleted);
    EXPECT_TRUE(rig.system.FileExists("/out/a.mpg"));
    ASSERT_EQ(1u, rig.ui.messages.size());
    EXPECT_EQ("Converted files : 1\nDelay : 0 s.", rig.ui.messages[0].text);
    EXPECT_EQ("Process canceled.", rig.ui.messages[0].caption);
    EXPECT_EQ(MessageIcon::kExclamation, rig.ui.messages[0].icon);
    ExpectIdle(rig);
}

// Exit clicked while Start drains the queue, before the folder dialog: the
// run counts as running already, so the click cancels it instead of closing
// the dialog while the run goes on.
TEST(Run, ExitWhileStartDrainsTheQueueCancelsTheRun) {
    Rig rig;
    rig.List(kTwo);
    bool first = true;
    bool wouldClose = false;
    rig.ui.onDrain = [&] {
        if (!first)
            return;
        first = false;
        wouldClose = !rig.run.RequestCancel();
    };
    rig.run.Start();
    EXPECT_FALSE(wouldClose);
    EXPECT_TRUE(rig.converter.calls.empty());
    ASSERT_EQ(1u, rig.ui.messages.size());
    EXPECT_EQ("Converted files : 0\nDelay : 0 s.", rig.ui.messages[0].text);
    EXPECT_EQ("Process canceled.", rig.ui.messages[0].caption);
    ExpectIdle(rig);
}

TEST(Run, CancelWhileAnEntryIsPassedOverStopsTheNextConversion) {
    Rig rig;
    rig.List({"/vcd/a.mp3", "/vcd/b.dat", "/vcd/c.dat"});
    rig.ui.onDrain = [&] {
        if (rig.state.Running() && !rig.ui.events.empty() && rig.converter.calls.empty())
            rig.run.RequestCancel();
    };
    rig.run.Start();
    // b's call sees the library's pending request at once; c is not taken.
    ASSERT_EQ(1u, rig.converter.calls.size());
    EXPECT_EQ(std::vector<std::string>{"/out/b.mpg"}, rig.system.deleted);
    EXPECT_EQ("Converted files : 0\nDelay : 0 s.", rig.ui.messages.at(0).text);
    EXPECT_EQ("Process canceled.", rig.ui.messages.at(0).caption);
}

// Exit while the last entry is passed over: there is no call left to stop,
// so the library is not told (its flag would stop the first file of the
// next run), and the run still ends as cancelled.
TEST(Run, CancelWhileTheLastEntryIsPassedOverLeavesNothingPending) {
    Rig rig;
    rig.List({"/vcd/a.dat", "/vcd/b.mp3"});
    bool asked = false;
    rig.ui.onDrain = [&] {
        if (!asked && rig.state.Running() && rig.ui.selected.count(1)) {
            asked = true;
            EXPECT_TRUE(rig.run.RequestCancel());
        }
    };
    rig.run.Start();
    ASSERT_TRUE(asked);
    ASSERT_EQ(1u, rig.converter.calls.size());
    EXPECT_EQ(0, rig.converter.cancels);
    EXPECT_FALSE(rig.converter.cancelPending);
    EXPECT_TRUE(rig.system.deleted.empty());
    ASSERT_EQ(1u, rig.ui.messages.size());
    EXPECT_EQ("Converted files : 1\nDelay : 0 s.", rig.ui.messages[0].text);
    EXPECT_EQ("Process canceled.", rig.ui.messages[0].caption);
    ExpectIdle(rig);

    // The next run converts its first file whole.
    rig.ui.onDrain = nullptr;
    rig.ui.destinations.push_back({true, "/out/"});
    rig.ui.answers = {true};
    rig.ui.titles.clear();
    rig.run.Start();
    ASSERT_EQ(2u, rig.converter.calls.size());
    EXPECT_TRUE(Contains(rig.ui.titles, "VideoCD DAT to MPEG-1 (25%)"));
    EXPECT_EQ("Conversion passed.", rig.ui.messages.at(1).caption);
}

TEST(Run, FailureOfTheSecondOfThreeEndsTheRun) {
    Rig rig;
    rig.List(kThree);
    rig.converter.scripts = {{}, {{0, 30}, 0, -1}, {}};
    rig.run.Start();
    ASSERT_EQ(2u, rig.converter.calls.size());
    EXPECT_TRUE(rig.system.deleted.empty());
    ASSERT_EQ(1u, rig.ui.messages.size());
    // The three captions stay; one line names the failed file and why.
    EXPECT_EQ("Converted files : 2\nDelay : 0 s.\nb.dat: damaged stream or write error (error 769)",
              rig.ui.messages[0].text);
    EXPECT_EQ("Process failed.", rig.ui.messages[0].caption);
    EXPECT_EQ(MessageIcon::kExclamation, rig.ui.messages[0].icon);
    EXPECT_TRUE(rig.run.Outcome().failed);
}

TEST(Run, AFileGoneBeforeTheChecksFailsItsConversion) {
    Rig rig;
    rig.List({"/vcd/a.dat", "/vcd/b.dat"});
    rig.system.files.erase("/vcd/a.dat");
    rig.system.freeBytes = 1001; // room for b alone
    rig.converter.scripts = {{{}, 0, -1}};
    rig.run.Start();
    ASSERT_EQ(1u, rig.converter.calls.size());
    EXPECT_EQ("Process failed.", rig.ui.messages.at(0).caption);
}

TEST(Run, TotalShortOfSpaceConvertsNothingAndYesStartsANewRun) {
    Rig rig;
    rig.List(kTwo, 600);
    rig.ui.destinations.push_back({true, "/big/"});
    rig.system.freeBytesNow = [&] {
        return rig.ui.dialogFolders.size() == 1 ? std::uint64_t(1200) : std::uint64_t(1) << 40;
    };
    rig.ui.answers = {true};
    rig.settings.destination = "/out";
    rig.run.Start();

    ASSERT_EQ(1u, rig.ui.questions.size());
    EXPECT_EQ(kIdsDiscFull, rig.ui.questions[0].id);
    EXPECT_EQ(2u, rig.ui.dialogFolders.size());
    ASSERT_EQ(2u, rig.converter.calls.size());
    EXPECT_EQ("/big/avseq01.mpg", rig.converter.calls[0].destination);
    // Only the new run sums up.
    ASSERT_EQ(1u, rig.ui.messages.size());
    EXPECT_EQ("Conversion passed.", rig.ui.messages[0].caption);
    EXPECT_EQ(2u, rig.settings.savedModes.size());
    ExpectIdle(rig);
}

TEST(Run, TotalShortOfSpaceAndNoEndsWithoutSummary) {
    Rig rig;
    rig.List(kTwo, 600);
    rig.system.freeBytes = 1200; // equal to the sum: not more
    rig.run.Start();
    EXPECT_TRUE(rig.converter.calls.empty());
    EXPECT_EQ(1u, rig.ui.questions.size());
    EXPECT_TRUE(rig.ui.messages.empty());
    EXPECT_TRUE(rig.run.Outcome().shortOfSpace);
    ExpectIdle(rig);
}

TEST(Run, SpaceIsComparedInBytesBeyond4GiB) {
    Rig rig;
    const std::int64_t big = (std::int64_t(5) << 30) + 7;
    rig.List({"/vcd/a.dat"}, big);
    rig.system.freeBytes = std::uint64_t(big); // not more than the file
    rig.run.Start();
    EXPECT_TRUE(rig.converter.calls.empty());
    rig.ui.destinations.push_back({true, "/out/"});
    rig.system.freeBytes = std::uint64_t(big) + 1;
    rig.ui.questions.clear();
    rig.run.Start();
    EXPECT_EQ(1u, rig.converter.calls.size());
}

TEST(Run, AFileWithoutRoomIsPassedOverAndTheDiscFullQuestionReplacesTheSummary) {
    Rig rig;
    rig.List(kThree, 100);
    // Plenty before the run; the second file meets a fuller disc.
    rig.system.freeBytesNow = [&] {
        // Asked for the total, then before each file: the second file's
        // check is the third question.
        return rig.system.freeBytesAsked.size() == 3 ? std::uint64_t(100) : std::uint64_t(10000);
    };
    rig.run.Start();
    ASSERT_EQ(2u, rig.converter.calls.size());
    EXPECT_EQ("/vcd/c.dat", rig.converter.calls[1].source);
    ASSERT_EQ(1u, rig.ui.questions.size());
    EXPECT_EQ(kIdsDiscFull, rig.ui.questions[0].id);
    EXPECT_TRUE(rig.ui.messages.empty());
    EXPECT_TRUE(Contains(rig.system.freeBytesAsked, "/out/"));
}

TEST(Run, MinimizedTitleLeavesTheBars) {
    Rig rig;
    rig.List({"/vcd/a.dat", "/vcd/b.dat"});
    rig.converter.scripts = {{{0, 40}, 1, -1}, {{0, 100}, 1, -1}};
    rig.ui.onDrain = [&] { rig.ui.minimized = rig.converter.calls.size() == 2; };
    rig.run.Start();
    // First file: 40 -> overall 20, visible. Then minimized: 40 + 100 = 140 -> 70.
    EXPECT_TRUE(Contains(rig.ui.titles, "VideoCD DAT to MPEG-1 (20%)"));
    EXPECT_TRUE(Contains(rig.ui.titles, "Ravelin (70%)"));
    EXPECT_EQ(rig.ui.runBarHistory.end(),
              std::find(rig.ui.runBarHistory.begin(), rig.ui.runBarHistory.end(), 70));
    EXPECT_NE(100, rig.ui.runBarHistory.rbegin()[1]);
}

TEST(Run, CancelledFolderDialogWritesTheSettingsAndConvertsNothing) {
    Rig rig;
    rig.ui.entries = {"/vcd/a.dat"};
    rig.ui.format = kModeVideo;
    rig.settings.destination = "/last";
    rig.run.Start();
    EXPECT_EQ(std::vector<std::string>{"/last"}, rig.ui.dialogFolders);
    EXPECT_EQ(std::vector<int>{kModeVideo}, rig.settings.savedModes);
    EXPECT_TRUE(rig.converter.calls.empty());
    EXPECT_TRUE(rig.ui.messages.empty());
    ExpectIdle(rig);
    EXPECT_FALSE(rig.run.RequestCancel()); // Exit now closes the dialog
}

TEST(Run, EmptyListDoesNothing) {
    Rig rig;
    rig.run.Start();
    EXPECT_TRUE(rig.ui.dialogFolders.empty());
    EXPECT_TRUE(rig.ui.enabled.empty());
}

TEST(Run, FrenchTexts) {
    Rig rig(33);
    rig.List(kThree);
    rig.ui.button2 = "&Quitter";
    std::string buttonDuringRun;
    rig.ui.onDrain = [&] {
        if (rig.state.Running())
            buttonDuringRun = rig.ui.button2;
    };
    rig.converter.scripts = {{}, {}, {{0, 10}, 0, -1}};
    rig.run.Start();
    EXPECT_EQ("Annuler", buttonDuringRun);
    EXPECT_TRUE(Contains(rig.ui.titles, "VidéoCD DAT vers MPEG-1 (66%)"));
    ASSERT_EQ(1u, rig.ui.messages.size());
    EXPECT_EQ("Fichiers convertis : 3\nTemps : 0 s.\nc.dat : flux endommagé ou erreur d'écriture "
              "(erreur 769)",
              rig.ui.messages[0].text);
    EXPECT_EQ("Conversion échouée.", rig.ui.messages[0].caption);
    ExpectIdle(rig, "&Quitter");
}

TEST(Run, FrenchCaptionsOfPassedAndCancelled) {
    Rig passed(33);
    passed.List({"/vcd/a.dat"});
    passed.run.Start();
    EXPECT_EQ("Conversion terminée.", passed.ui.messages.at(0).caption);

    Rig cancelled(33);
    cancelled.List({"/vcd/a.dat"});
    cancelled.converter.scripts = {{{0, 10, 20}, 1, 0}};
    cancelled.run.Start();
    EXPECT_EQ("Conversion annulée.", cancelled.ui.messages.at(0).caption);
}

TEST(Run, DelayCountsWholeSecondsFromStart) {
    Rig rig;
    rig.List({"/vcd/a.dat"});
    rig.system.tick = 0xFFFFF000u; // wraps during the run
    rig.system.tickStep = 2500;
    rig.run.Start();
    EXPECT_EQ("Converted files : 1\nDelay : 2 s.", rig.ui.messages.at(0).text);
}

// Mode 3 asks when either of its outputs exists, and names the first that
// exists.
struct ExistingCase {
    int mode;
    std::vector<std::string> existing;
    std::string subject; // empty: no question
};
// Names each case by what it holds (and the same in every build), not by its
// bytes, which hold addresses.
void PrintTo(const ExistingCase& c, std::ostream* os) {
    *os << "mode " << c.mode << ", existing";
    for (const std::string& e : c.existing)
        *os << ' ' << e;
}

class RunOverwrite : public ::testing::TestWithParam<ExistingCase> {};

TEST_P(RunOverwrite, AsksWhenAnOutputOfTheModeExists) {
    const ExistingCase& c = GetParam();
    Rig rig;
    rig.List({"/vcd/a.dat"});
    rig.ui.format = c.mode;
    for (const std::string& existing : c.existing)
        rig.system.files[existing] = 1;
    rig.run.Start();
    bool asked = !c.subject.empty();
    ASSERT_EQ(asked ? 1u : 0u, rig.ui.questions.size());
    if (asked) {
        EXPECT_EQ(c.subject, rig.ui.questions[0].subject);
    }
    EXPECT_EQ(asked ? 0u : 1u, rig.converter.calls.size());
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, RunOverwrite,
    ::testing::Values(ExistingCase{3, {"/out/a.abs"}, "/out/a.abs"},
                      ExistingCase{3, {"/out/a.vbs"}, "/out/a.vbs"},
                      ExistingCase{3, {"/out/a.vbs", "/out/a.abs"}, "/out/a.abs"},
                      ExistingCase{1, {"/out/a.abs"}, "/out/a.abs"},
                      ExistingCase{1, {"/out/a.vbs"}, ""}, ExistingCase{2, {"/out/a.abs"}, ""},
                      ExistingCase{2, {"/out/a.vbs", "/out/a.abs"}, "/out/a.vbs"},
                      ExistingCase{0, {"/out/a.vbs"}, ""},
                      ExistingCase{0, {"/out/a.mpg"}, "/out/a.mpg"},
                      // A second or later audio stream's file.
                      ExistingCase{1, {"/out/a-2.abs"}, "/out/a-2.abs"},
                      ExistingCase{3, {"/out/a-32.abs"}, "/out/a-32.abs"},
                      ExistingCase{3, {"/out/a-32.abs", "/out/a.vbs"}, "/out/a.vbs"},
                      ExistingCase{2, {"/out/a-2.abs"}, ""},
                      ExistingCase{0, {"/out/a-2.abs"}, ""}));

// A cancel deletes only what the mode writes, named as the library names it:
// with the audio, a file for every audio stream a track may hold; with the
// video, every picture of a still.
std::vector<std::string> WithEveryAudioStream(std::vector<std::string> names) {
    for (int n = 2; n <= 32; ++n)
        names.push_back("/out/my.track-" + std::to_string(n) + ".abs");
    return names;
}
std::vector<std::string> WithEveryVideoStream(std::vector<std::string> names) {
    for (int n = 2; n <= 3; ++n)
        names.push_back("/out/my.track-" + std::to_string(n) + ".vbs");
    return names;
}
struct CancelCase {
    int mode;
    std::vector<std::string> deleted;
};
void PrintTo(const CancelCase& c, std::ostream* os) {
    *os << "mode " << c.mode;
}

class RunCancelDeletes : public ::testing::TestWithParam<CancelCase> {};

TEST_P(RunCancelDeletes, OnlyTheOutputsOfTheMode) {
    const CancelCase& c = GetParam();
    Rig rig;
    rig.List({"/vcd/my.track.dat"});
    rig.ui.format = c.mode;
    // Outputs of an earlier run of the other formats.
    for (const char* other : {"/out/my.track.abs", "/out/my.track.vbs", "/out/my.track.mpg"})
        if (std::find(c.deleted.begin(), c.deleted.end(), other) == c.deleted.end())
            rig.system.files[other] = 9;
    rig.converter.scripts = {{{0, 10, 20}, 1, 1}};
    rig.run.Start();
    EXPECT_EQ(c.deleted, rig.system.deleted);
    for (const char* other : {"/out/my.track.abs", "/out/my.track.vbs", "/out/my.track.mpg"}) {
        if (std::find(c.deleted.begin(), c.deleted.end(), other) == c.deleted.end()) {
            EXPECT_EQ(9, rig.system.files[other]) << other;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RunCancelDeletes,
    ::testing::Values(CancelCase{0, {"/out/my.track.mpg"}},
                      CancelCase{1, WithEveryAudioStream({"/out/my.track.abs"})},
                      CancelCase{2, WithEveryVideoStream({"/out/my.track.vbs"})},
                      CancelCase{3, WithEveryVideoStream(WithEveryAudioStream(
                                        {"/out/my.track.abs", "/out/my.track.vbs"}))}));

TEST(Run, WithoutAFormatNothingIsConvertedAndTheUserIsTold) {
    for (int language : {1, 33}) {
        Rig rig(language);
        rig.List(kTwo);
        rig.ui.format = kModeNone;
        rig.run.Start();
        EXPECT_TRUE(rig.converter.calls.empty());
        EXPECT_TRUE(rig.ui.dialogFolders.empty());
        EXPECT_TRUE(rig.settings.savedModes.empty());
        EXPECT_TRUE(rig.ui.selected.empty());
        ASSERT_EQ(1u, rig.ui.messages.size());
        EXPECT_EQ(language == 1 ? "Choose an output format first."
                                : "Choisissez d'abord un format de sortie.",
                  rig.ui.messages[0].text);
        EXPECT_EQ("Ravelin", rig.ui.messages[0].caption);
        EXPECT_EQ(1, rig.state.runFlag);
        EXPECT_TRUE(rig.run.Outcome().noFormat);
    }
}

TEST(RunProgress, ReportsOfOneFileAddUpAndZeroStartsANewFile) {
    Rig rig;
    rig.ui.entries = {"a", "b"};
    for (unsigned p : {0u, 30u, 30u, 100u, 0u, 50u})
        rig.run.OnProgress(p);
    EXPECT_EQ(150, rig.state.accumulatedPercent);
    EXPECT_EQ(50, rig.state.lastPercent);
    EXPECT_EQ(75, rig.ui.bars[kIdRunProgress]);
    EXPECT_EQ(50, rig.ui.bars[kIdFileProgress]);
}

// One cut rule for every name a run makes: a DAT file's outputs are named
// after its name without its last extension, whatever the format; a name
// without ".dat" as that extension is no DAT file.
TEST(RunNames, EveryFormatNamesADatFilesOutputsAfterItsNameWithoutItsExtension) {
    struct Case {
        const char* source;
        const char* base; // null: passed over as no DAT file
    };
    const Case cases[] = {
        {"/m/movie.part1.dat", "/out/movie.part1"},
        {"/cd/MPEGAV/AVSEQ01.DAT", "/out/AVSEQ01"},
        {"/m/a.b.c.Dat", "/out/a.b.c"},
        {"/m.dir/x.dat", "/out/x"},
        {"/m/.hidden.dat", "/out/.hidden"},
        {"/m/..x.y.dat", "/out/..x.y"},
        {"/m/.dat", nullptr},
        {"/m/..dat", nullptr},
        {"/m/movie.dat.mpg", nullptr},
        {"/m/bdat", nullptr},
    };
    struct Format {
        int mode;
        const char* first; // what follows the base in the first name the library writes
    };
    for (const Format f :
         {Format{kModeSystem, ".mpg"}, Format{kModeAudio, ".abs"}, Format{kModeVideo, ".vbs"},
          Format{kModeAudioVideo, ".abs"}, Format{kModeMatroska, ".mkv"}, Format{kModeMp4, ".mp4"}})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.source) + " mode " + std::to_string(f.mode));
            Rig rig;
            rig.List({c.source});
            rig.ui.format = f.mode;
            rig.run.Start();
            if (!c.base) {
                EXPECT_TRUE(rig.converter.calls.empty());
                EXPECT_EQ(1, rig.run.Outcome().notDat);
                continue;
            }
            ASSERT_EQ(1u, rig.converter.calls.size());
            const std::string base = c.base;
            EXPECT_EQ(f.mode == kModeSystem ? base + ".mpg" : base,
                      rig.converter.calls[0].destination);
            EXPECT_EQ(base + f.first, OutputNames(f.mode, base).front());
        }
}

// The names the library gives a base, as the run checks and deletes them.
TEST(RunNames, EveryOutputOfAModeByTheLibrarysNames) {
    using Names = std::vector<std::string>;
    const auto first = [](int mode, const std::string& base, std::size_t count) {
        Names names = OutputNames(mode, base);
        names.resize(std::min(count, names.size()));
        return names;
    };
    EXPECT_EQ((Names{"/out/a.b.mpg"}), OutputNames(kModeSystem, "/out/a.b"));
    EXPECT_EQ((Names{"/my.dir/a.b.abs", "/my.dir/a.b.vbs", "/my.dir/a.b-2.abs"}),
              first(kModeAudioVideo, "/my.dir/a.b", 3));
    EXPECT_EQ((Names{"/out/.hidden.abs", "/out/.hidden-2.abs"}),
              first(kModeAudio, "/out/.hidden", 2));
    EXPECT_EQ((Names{"/out/..a.vbs", "/out/..a-2.vbs", "/out/..a-3.vbs"}),
              OutputNames(kModeVideo, "/out/..a"));
    EXPECT_EQ(32u, OutputNames(kModeAudio, "/out/a").size());
    // A film, or a still item's pictures in its place.
    EXPECT_EQ((Names{"/out/a.b.mkv", "/out/a.b.png", "/out/a.b-2.png"}),
              OutputNames(kModeMatroska, "/out/a.b"));
    EXPECT_EQ((Names{"/out/a.mp4", "/out/a.png", "/out/a-2.png"}), OutputNames(kModeMp4, "/out/a"));
    // A base that names no file: the library makes no stream output of it,
    // so there is no name to check.
    for (int mode : {kModeAudio, kModeVideo, kModeAudioVideo})
        for (const std::string& name : OutputNames(mode, "/out/"))
            EXPECT_EQ("", name) << mode;
    EXPECT_TRUE(OutputNames(kModeNone, "/out/a").empty());
}

// A library that reports only changes may send no 0 for the first file of
// a process: a passed-over or kept entry before it still lets the run's
// figure reach 100.
TEST(RunProgress, TheRunReaches100WhateverIsPassedOver) {
    for (bool kept : {false, true}) {
        Rig rig;
        rig.List(kept ? std::vector<std::string>{"/vcd/a.dat", "/vcd/b.dat"}
                      : std::vector<std::string>{"/vcd/a.mp3", "/vcd/b.dat"});
        if (kept)
            rig.system.files["/out/a.mpg"] = 1;
        rig.converter.scripts = {{{25, 50, 100}, 1, -1}};
        rig.run.Start();
        ASSERT_EQ(1u, rig.converter.calls.size()) << kept;
        EXPECT_EQ(100, rig.ui.runBarHistory.back() == 0
                           ? rig.ui.runBarHistory[rig.ui.runBarHistory.size() - 2]
                           : rig.ui.runBarHistory.back())
            << kept;
        EXPECT_TRUE(Contains(rig.ui.titles, "VideoCD DAT to MPEG-1 (100%)")) << kept;
        EXPECT_EQ(200, rig.state.accumulatedPercent) << kept;
    }
}

// Percentages above 100 count as 100, once, in the run's handler.
TEST(RunProgress, ReportsAbove100CountAs100) {
    Rig rig;
    rig.ui.entries = {"a"};
    rig.run.OnProgress(250);
    EXPECT_EQ(100, rig.state.lastPercent);
    EXPECT_EQ(100, rig.ui.bars[kIdRunProgress]);
}

// A free-space figure that cannot be read is no room at all, never
// unlimited room.
TEST(Run, FreeSpaceThatCannotBeReadIsNoRoom) {
    Rig rig;
    rig.List(kTwo);
    rig.system.freeBytesUnknown = true;
    rig.ui.answers = {false};
    rig.run.Start();
    EXPECT_TRUE(rig.converter.calls.empty());
    ASSERT_EQ(1u, rig.ui.questions.size());
    EXPECT_EQ(kIdsDiscFull, rig.ui.questions[0].id);
    EXPECT_TRUE(rig.ui.messages.empty());
    EXPECT_TRUE(rig.run.Outcome().shortOfSpace);
}

// A call that succeeds without writing anything (no MPEG sector in the
// file) is no converted file: the run goes on, the summary says failed and
// names it.
TEST(Run, ACallThatWritesNothingCountsAsFailed) {
    for (int language : {1, 33}) {
        Rig rig(language);
        rig.List(kThree);
        ScriptedConverter::Script empty;
        empty.writes = false;
        rig.converter.scripts = {{}, empty, {}};
        rig.run.Start();
        ASSERT_EQ(3u, rig.converter.calls.size());
        ASSERT_EQ(1u, rig.ui.messages.size());
        EXPECT_EQ(language == 1 ? "Converted files : 2\nDelay : 0 s.\n"
                                  "b.dat: no MPEG sectors found, nothing written"
                                : "Fichiers convertis : 2\nTemps : 0 s.\n"
                                  "b.dat : aucun secteur MPEG trouvé, rien n'a été écrit",
                  rig.ui.messages[0].text);
        EXPECT_EQ(language == 1 ? "Process failed." : "Conversion échouée.",
                  rig.ui.messages[0].caption);
        EXPECT_EQ(1, rig.run.Outcome().nothingWritten);
        EXPECT_EQ(EntryEvent::kNothing, rig.ui.reports.at(1).event);
    }
}

// An entry with MPEG sectors but none of the chosen stream (a still's audio)
// passes: not counted, named after the summary. One without MPEG sectors
// still fails the run.
TEST(Run, AnEntryWithoutTheChosenStreamPassesAndIsNamed) {
    struct Case {
        int mode;
        int language;
        const char* line;
    };
    const Case cases[] = {
        {kModeAudio, 1, "No audio stream, nothing written: b.dat, c.dat."},
        {kModeVideo, 33, "Sans flux vidéo, rien n'a été écrit : b.dat, c.dat."},
        {kModeAudioVideo, 1, "No audio or video stream, nothing written: b.dat, c.dat."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Rig rig(c.language);
        rig.List(kThree);
        rig.ui.format = c.mode;
        ScriptedConverter::Script still;
        still.writes = false;
        still.foundMpeg = true;
        rig.converter.scripts = {{}, still, still};
        rig.run.Start();
        ASSERT_EQ(1u, rig.ui.messages.size());
        EXPECT_EQ(std::string(c.language == 1 ? "Converted files : 1\nDelay : 0 s.\n"
                                              : "Fichiers convertis : 1\nTemps : 0 s.\n") +
                      c.line,
                  rig.ui.messages[0].text);
        EXPECT_EQ(c.language == 1 ? "Conversion passed." : "Conversion terminée.",
                  rig.ui.messages[0].caption);
        EXPECT_EQ(2, rig.run.Outcome().noStream);
        EXPECT_EQ(0, rig.run.Outcome().nothingWritten);
        EXPECT_EQ(EntryEvent::kNoStream, rig.ui.reports.at(1).event);
    }
    // The system stream of sectors that hold MPEG always writes.
    Rig rig;
    rig.List(kThree);
    ScriptedConverter::Script empty;
    empty.writes = false;
    empty.foundMpeg = true;
    rig.converter.scripts = {{}, empty, {}};
    rig.run.Start();
    EXPECT_EQ(1, rig.run.Outcome().nothingWritten);
}

// Names in the summary and in the clash message are spelt out as on the
// terminal: a line break or an escape in a name breaks no line.
TEST(Run, NamesInTheDialogsMessagesAreEscaped) {
    const std::string odd = "/vcd/a\x1b\n\u202e";
    Rig rig;
    rig.List({odd + "b.dat"});
    ScriptedConverter::Script full;
    full.result = 0;
    full.failure = {769,
                    {platform::FileFailure::Op::kWrite, platform::FileFailure::Cause::kSystem,
                     "/out/a\x1b\n\u202e"
                     "b.mpg",
                     ENOSPC}};
    rig.converter.scripts = {full};
    rig.run.Start();
    ASSERT_EQ(1u, rig.ui.messages.size());
    EXPECT_EQ("Converted files : 1\nDelay : 0 s.\na\\x1b\\x0a\\u202eb.dat: cannot write "
              "a\\x1b\\x0a\\u202eb.mpg: No space left on device (error 769)",
              rig.ui.messages[0].text);

    Rig clash;
    clash.List({odd + "x.dat", "/w/a\x1b\n\u202ex.dat"});
    clash.run.Start();
    ASSERT_EQ(1u, clash.ui.messages.size());
    EXPECT_EQ("/vcd/a\\x1b\\x0a\\u202ex.dat\nand\n/w/a\\x1b\\x0a\\u202ex.dat\nwould both write "
              "/out/a\\x1b\\x0a\\u202ex.mpg: nothing was converted.",
              clash.ui.messages[0].text);
}

// The summary names the first failure only, with its reason from the file
// operation that failed.
TEST(Run, TheSummaryNamesTheFirstFailureAndWhy) {
    Rig rig;
    rig.List(kThree);
    ScriptedConverter::Script empty;
    empty.writes = false;
    ScriptedConverter::Script full;
    full.result = 0;
    full.failure = {769,
                    {platform::FileFailure::Op::kWrite, platform::FileFailure::Cause::kSystem,
                     "/out/c.mpg", ENOSPC}};
    rig.converter.scripts = {{}, empty, full};
    rig.run.Start();
    ASSERT_EQ(1u, rig.ui.messages.size());
    EXPECT_EQ("Converted files : 2\nDelay : 0 s.\nb.dat: no MPEG sectors found, nothing written",
              rig.ui.messages[0].text);
    ASSERT_EQ(3u, rig.ui.reports.size());
    EXPECT_EQ(EntryEvent::kFailed, rig.ui.reports[2].event);
    EXPECT_EQ(ENOSPC, rig.ui.reports[2].failure.file.error);
}

// Cancel reaches the call in progress, or the next one when it comes while
// an entry is passed over: after Cancel no file is converted in full.
TEST(Run, NoFileIsConvertedInFullAfterCancel) {
    struct Case {
        const char* when;
        std::vector<std::string> entries;
        std::vector<std::string> existing; // kept outputs
    } cases[] = {
        {"during a call", {"/vcd/a.dat", "/vcd/b.dat"}, {}},
        {"while a non-DAT entry is passed over", {"/vcd/a.mp3", "/vcd/b.dat"}, {}},
        {"while an output is kept", {"/vcd/a.dat", "/vcd/b.dat"}, {"/out/a.mpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        Rig rig;
        rig.List(c.entries);
        for (const std::string& e : c.existing)
            rig.system.files[e] = 1;
        bool cancelled = false;
        auto cancel = [&] {
            if (!cancelled && rig.state.Running() &&
                (!rig.ui.reports.empty() || !rig.converter.played.empty())) {
                cancelled = true;
                EXPECT_TRUE(rig.run.RequestCancel());
            }
        };
        rig.ui.onDrain = cancel;
        rig.run.Start();
        ASSERT_TRUE(cancelled);
        // Every call after the cancel played no report to its end.
        for (const std::vector<unsigned>& reports : rig.converter.played)
            EXPECT_TRUE(reports.empty() || reports.back() != 100) << reports.size();
        EXPECT_EQ("Process canceled.", rig.ui.messages.at(0).caption);
        EXPECT_EQ("Converted files : 0\nDelay : 0 s.", rig.ui.messages.at(0).text);
    }
}

// The failure line from what the platform recorded; without a record, the
// meaning of the library's code.
TEST(RunTexts, FailureLines) {
    using Op = platform::FileFailure::Op;
    using Cause = platform::FileFailure::Cause;
    struct Case {
        ConversionFailure failure;
        int language;
        const char* line;
    } cases[] = {
        {{769, {Op::kWrite, Cause::kSystem, "out/a.mpg", ENOSPC}},
         1,
         "a.dat: cannot write a.mpg: No space left on device (error 769)"},
        {{769, {Op::kRead, Cause::kSystem, "a.dat", EIO}},
         1,
         "a.dat: cannot read the file: Input/output error (error 769)"},
        {{264, {Op::kRead, Cause::kSystem, "a.dat", EISDIR}},
         1,
         "a.dat: cannot read the file: Is a directory (error 264)"},
        {{258, {Op::kOpen, Cause::kSystem, "a.dat", ENOENT}},
         1,
         "a.dat: cannot open the file: No such file or directory (error 258)"},
        {{260, {Op::kCreate, Cause::kSystem, "/ro/a.abs", EROFS}},
         1,
         "a.dat: cannot create a.abs: Read-only file system (error 260)"},
        {{260, {Op::kCreate, Cause::kIsSource, "out/a.mpg", 0}},
         1,
         "a.dat: a.mpg is the source file (error 260)"},
        {{260, {Op::kCreate, Cause::kIsSource, "out/a.mpg", 0}},
         33,
         "a.dat : a.mpg est le fichier source (erreur 260)"},
        {{260, {Op::kCreate, Cause::kNotRegular, "out/a.vbs", 0}},
         1,
         "a.dat: a.vbs is not a regular file (error 260)"},
        {{769, {Op::kPublish, Cause::kSystem, "out/a.mpg", EXDEV}},
         1,
         "a.dat: cannot write a.mpg: Invalid cross-device link (error 769)"},
        {{264, {}}, 1, "a.dat: not a RIFF file (error 264)"},
        {{769, {}}, 33, "a.dat : flux endommagé ou erreur d'écriture (erreur 769)"},
    };
    for (const Case& c : cases) {
        EntryReport report{EntryEvent::kFailed, 0, "/vcd/a.dat", "out/a.mpg", c.failure};
        EXPECT_EQ(c.line, FailureLine(report, "a.dat", c.language));
    }
    EntryReport nothing{EntryEvent::kNothing, 0, "/vcd/a.dat", "out/a.mpg", {}};
    EXPECT_EQ("a.dat: no MPEG sectors found, nothing written", FailureLine(nothing, "a.dat", 1));
}

// Tracks of a disc among DAT files: named after the track, converted from
// their entry, checked for room with their raw sectors, and their passed
// over sectors reported.
TEST(RunTracks, ConvertUnderTheirNamesAndCountWithTheirSectors) {
    const std::string first = "/m/movie.cue \u00b7 AVSEQ01";
    const std::string second = "/m/movie.cue \u00b7 TRACK03";
    for (std::uint64_t free : {std::uint64_t(11000), std::uint64_t(11001)}) {
        SCOPED_TRACE(free);
        Rig rig;
        rig.ui.entries = {first, "/vcd/a.dat", second};
        rig.system.files["/vcd/a.dat"] = 1000;
        rig.ui.destinations.push_back({true, "/out/"});
        rig.ui.tracks[first] = {"AVSEQ01", 5000};
        rig.ui.tracks[second] = {"TRACK03", 5000};
        rig.system.freeBytes = free;
        rig.run.Start();
        if (free == 11000) {
            // Not more than the 11000 bytes of the three: nothing is converted.
            EXPECT_TRUE(rig.converter.calls.empty());
            ASSERT_EQ(1u, rig.ui.questions.size());
            EXPECT_EQ(kIdsDiscFull, rig.ui.questions[0].id);
            continue;
        }
        ASSERT_EQ(3u, rig.converter.calls.size());
        EXPECT_EQ(first, rig.converter.calls[0].source);
        // The library is handed the entries themselves, not their texts.
        using sevrin::sources::EntryKind;
        EXPECT_EQ((sevrin::sources::EntryId{"/m/disc.cue", EntryKind::kTrack, 10}),
                  rig.converter.calls[0].id);
        EXPECT_EQ((sevrin::sources::EntryId{"/vcd/a.dat", EntryKind::kDatFile, 0}),
                  rig.converter.calls[1].id);
        EXPECT_EQ("/out/disc/AVSEQ01.mpg", rig.converter.calls[0].destination);
        EXPECT_EQ("/out/a.mpg", rig.converter.calls[1].destination);
        EXPECT_EQ("/out/disc/TRACK03.mpg", rig.converter.calls[2].destination);
        // Made once, when the disc's first track is converted.
        EXPECT_EQ(std::vector<std::string>{"/out/disc/"}, rig.system.madeFolders);
        EXPECT_EQ(3, rig.run.Outcome().converted);
        EXPECT_EQ(0, rig.run.Outcome().notDat);
    }

    // Both streams, a track too large for what is left, one of unknown
    // size (its disc is gone: its conversion says why).
    Rig rig;
    rig.ui.format = kModeAudioVideo;
    rig.ui.entries = {first, second};
    rig.ui.destinations.push_back({true, "/out/"});
    rig.ui.tracks[first] = {"AVSEQ01", 900};
    rig.ui.tracks[second] = {"TRACK03", std::nullopt};
    rig.converter.passedOver = {{2, 10, 12, 460, 462}};
    rig.system.freeBytes = 901;
    rig.run.Start();
    ASSERT_EQ(2u, rig.converter.calls.size());
    EXPECT_EQ(OutputKind::kAudioVideo, rig.converter.calls[0].output);
    EXPECT_EQ("/out/disc/AVSEQ01", rig.converter.calls[0].destination);
    EXPECT_EQ("/out/disc/TRACK03", rig.converter.calls[1].destination);
    ASSERT_EQ(2u, rig.ui.reports.size());
    EXPECT_EQ(rig.converter.passedOver, rig.ui.reports[0].passedOver);
    // The dialog's summary says where.
    ASSERT_EQ(1u, rig.ui.messages.size());
    EXPECT_TRUE(rig.ui.messages[0].text.find(
                    "movie.cue \u00b7 AVSEQ01: 3 unreadable sectors passed over, track 2, "
                    "sectors 10-12 (disc 460-462, at 0:00.13)") != std::string::npos)
        << rig.ui.messages[0].text;

    Rig tight;
    tight.ui.entries = {first};
    tight.ui.destinations.push_back({true, "/out/"});
    tight.ui.tracks[first] = {"AVSEQ01", 900};
    tight.system.freeBytes = 900;
    tight.run.Start();
    EXPECT_TRUE(tight.converter.calls.empty());
}

// Each disc writes into a folder of its own, so that two discs' tracks of
// one name never meet; two entries that would still write one file are
// said before anything is converted.
TEST(RunTracks, EachDiscHasAFolderAndNoTwoEntriesWriteOneFile) {
    const std::string cd1 = "/m/movie-cd1.cue \u00b7 AVSEQ01";
    const std::string cd2 = "/n/movie-cd2.cue \u00b7 AVSEQ01";
    Rig rig;
    rig.ui.entries = {cd1, cd2, "/vcd/AVSEQ01.DAT"};
    rig.system.files["/vcd/AVSEQ01.DAT"] = 1000;
    rig.ui.destinations.push_back({true, "/out/"});
    rig.ui.tracks[cd1] = {"AVSEQ01", 500, "/m/movie-cd1.cue"};
    rig.ui.tracks[cd2] = {"AVSEQ01", 500, "/n/movie-cd2.cue"};
    rig.system.files["/out/movie-cd2/AVSEQ01.mpg"] = 1; // asked about, where it is
    rig.system.folders.insert("/out/movie-cd2/");
    rig.ui.answers = {true};
    rig.run.Start();
    ASSERT_EQ(3u, rig.converter.calls.size());
    EXPECT_EQ("/out/movie-cd1/AVSEQ01.mpg", rig.converter.calls[0].destination);
    EXPECT_EQ("/out/movie-cd2/AVSEQ01.mpg", rig.converter.calls[1].destination);
    EXPECT_EQ("/out/AVSEQ01.mpg", rig.converter.calls[2].destination);
    ASSERT_EQ(1u, rig.ui.questions.size());
    EXPECT_EQ("/out/movie-cd2/AVSEQ01.mpg", rig.ui.questions[0].subject);
    EXPECT_EQ(std::vector<std::string>{"/out/movie-cd1/"}, rig.system.madeFolders);
    // The space check of a disc's folder, once it is there.
    EXPECT_NE(std::find(rig.system.freeBytesAsked.begin(), rig.system.freeBytesAsked.end(),
                        "/out/movie-cd2/"),
              rig.system.freeBytesAsked.end());

    // One disc by two names, two DAT files of one name, names that differ
    // only in their extension's case, and a DAT file's output where a
    // disc's folder must be, either way round: nothing converted, no
    // question, no summary.
    struct Case {
        int mode;
        std::vector<std::string> entries;
        std::string output;
    } cases[] = {
        {kModeSystem,
         {"/m/vcd.cue \u00b7 AVSEQ01", "/m/vcd.bin \u00b7 AVSEQ01"},
         "/out/vcd/AVSEQ01.mpg"},
        {kModeSystem, {"/cd1/AVSEQ01.DAT", "/cd2/AVSEQ01.DAT"}, "/out/AVSEQ01.mpg"},
        {kModeVideo, {"/a/x.dat", "/b/x.DAT"}, "/out/x.vbs"},
        {kModeSystem, {"/m/vcd.dat", "/m/vcd.mpg.cue \u00b7 AVSEQ01"}, "/out/vcd.mpg"},
        {kModeSystem, {"/m/vcd.mpg.cue \u00b7 AVSEQ01", "/m/vcd.dat"}, "/out/vcd.mpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        Rig clash;
        clash.ui.format = c.mode;
        clash.ui.entries = c.entries;
        for (const std::string& entry : c.entries) {
            clash.system.files[entry] = 10;
            const std::size_t dot = entry.find(" \u00b7 ");
            if (dot != std::string::npos)
                clash.ui.tracks[entry] = {"AVSEQ01", 10, entry.substr(0, dot)};
        }
        clash.ui.destinations.push_back({true, "/out/"});
        clash.run.Start();
        EXPECT_TRUE(clash.converter.calls.empty());
        EXPECT_TRUE(clash.ui.questions.empty());
        EXPECT_TRUE(clash.run.Outcome().collision);
        ASSERT_EQ(1u, clash.ui.messages.size());
        EXPECT_EQ(c.entries[0] + "\nand\n" + c.entries[1] + "\nwould both write " + c.output +
                      ": nothing was converted.",
                  clash.ui.messages[0].text);
        EXPECT_TRUE(clash.system.madeFolders.empty());
        EXPECT_EQ(1, clash.ui.enabled[kIdStart]); // the controls are back
    }

    // A folder that cannot be made fails its entry like an output that
    // cannot be created; a cancelled track takes the folder it made along.
    Rig blocked;
    blocked.ui.entries = {cd1};
    blocked.ui.destinations.push_back({true, "/out/"});
    blocked.ui.tracks[cd1] = {"AVSEQ01", 500, "/m/movie-cd1.cue"};
    blocked.system.unmakeable.insert("/out/movie-cd1/");
    blocked.run.Start();
    EXPECT_TRUE(blocked.converter.calls.empty());
    EXPECT_TRUE(blocked.run.Outcome().failed);
    ASSERT_EQ(1u, blocked.ui.reports.size());
    EXPECT_EQ(EntryEvent::kFailed, blocked.ui.reports[0].event);
    EXPECT_EQ(260u, blocked.ui.reports[0].failure.code);

    Rig cancelled;
    cancelled.ui.entries = {cd1};
    cancelled.ui.destinations.push_back({true, "/out/"});
    cancelled.ui.tracks[cd1] = {"AVSEQ01", 500, "/m/movie-cd1.cue"};
    cancelled.converter.scripts.push_back({});
    cancelled.converter.scripts.back().exitAfterReport = 1;
    cancelled.run.Start();
    EXPECT_TRUE(cancelled.run.Outcome().cancelled);
    EXPECT_EQ(std::vector<std::string>{"/out/movie-cd1/"}, cancelled.system.removedFolders);
}

TEST(RunTexts, TrackFailuresAndPassedOverSectors) {
    ConversionFailure disc{258, {}};
    disc.disc = "/m/x.cue: cannot be opened: No such file or directory";
    EXPECT_EQ(disc.disc, FailureReason(disc, kLanguageEnglish));
    ConversionFailure unreadable{514, {}};
    unreadable.unreadable = true;
    EXPECT_EQ("not one sector of the track could be read",
              FailureReason(unreadable, kLanguageEnglish));
    EXPECT_EQ("aucun secteur de la piste n'a pu être lu",
              FailureReason(unreadable, kLanguageFrench));

    EntryReport report{
        EntryEvent::kConverted, 0, "/m/x.cue \u00b7 AVSEQ01", "/out/AVSEQ01.mpg", {}};
    EXPECT_EQ("", PassedOverLine(report, "AVSEQ01", kLanguageEnglish));
    report.passedOver = {{2, 10, 12, 460, 462}, {2, 4540, 4540, 4990, 4990}};
    EXPECT_EQ("AVSEQ01: 4 unreadable sectors passed over, track 2, sectors 10-12 (disc 460-462, "
              "at 0:00.13), 4540 (disc 4990, at 1:00.53)",
              PassedOverLine(report, "AVSEQ01", kLanguageEnglish));
    EXPECT_EQ("AVSEQ01 : 4 secteurs illisibles ignorés, piste 2, secteurs 10-12 (disque 460-462, "
              "à 0:00.13), 4540 (disque 4990, à 1:00.53)",
              PassedOverLine(report, "AVSEQ01", kLanguageFrench));
    // Eight ranges at most are shown; every sector is counted.
    report.passedOver.clear();
    for (int i = 0; i < 10; ++i)
        report.passedOver.push_back({3, 2 * i, 2 * i, 100 + 2 * i, 100 + 2 * i});
    const std::string line = PassedOverLine(report, "T", kLanguageEnglish);
    EXPECT_EQ(0u, line.find("T: 10 unreadable sectors passed over, track 3, sectors 0 (disc 100, "
                            "at 0:00.00)"));
    EXPECT_NE(std::string::npos, line.find(", 14 (disc 114, at 0:00.18) and 2 more")) << line;
    EXPECT_EQ(std::string::npos, line.find("16 (disc")) << line;
}
