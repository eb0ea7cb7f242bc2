// The run over the real conversion library and platform layer: what its
// calls leave in the destination folder, what it deletes after a cancel,
// and what the dialog's face of the run reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DatWriter.h"
#include "RunDouble.h"
#include "ScratchFolder.h"
#include "run/PlatformRun.h"
#include "run/SevrinConverter.h"
#include "sevrin/SourceCatalog.h"

namespace fs = std::filesystem;

namespace ravelin::testing {
namespace {

// The run with the library's calls, the platform's files and the sink that
// carries the library's reports to the run.
struct RealRig {
    RunState state;
    FakeUi ui;
    PlatformRunSystem system;
    FakeSettings settings;
    sevrin::sources::CSourceCatalog catalog;
    LibraryProgress progress;
    SevrinConverter converter{catalog, progress};
    ConversionRun run{state, ui, system, settings, converter};

    RealRig(const fs::path& source, const fs::path& folder, int format) {
        progress.Attach(&run);
        ui.entries = {source.string()};
        ui.format = format;
        ui.destinations.push_back({true, folder.string() + "/"});
    }
};

// One pack a sector; audio only, or video with every third sector audio.
datfix::Bytes WriteDat(const fs::path& path, int sectors, bool withVideo, std::uint8_t seed = 0) {
    datfix::DatWriter dat;
    datfix::Bytes audio;
    for (int i = 0; i < sectors; ++i) {
        const bool isAudio = !withVideo || i % 3 == 2;
        const datfix::Bytes payload(2000, std::uint8_t(seed + i));
        if (isAudio)
            audio.insert(audio.end(), payload.begin(), payload.end());
        const std::uint8_t header[] = {0x0F};
        dat.Form2(isAudio ? datfix::kAudioSubheader : datfix::kVideoSubheader,
                  datfix::MakePack(isAudio ? 0x000001C0 : 0x000001E0, header, payload));
    }
    EXPECT_TRUE(dat.WriteTo(path.string()));
    return audio;
}

} // namespace

// Exit clicked when the file's bar is full: the call has written both
// streams by then. The run deletes both outputs it published, not only the
// last; outputs that were there before (and Yes agreed to replace with a
// whole conversion) stay as they were.
TEST(PlatformRun, ALateCancelOfBothStreamsDeletesBothOrKeepsWhatWasThere) {
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "outputs there before" : "names free");
        testfix::ScratchFolder scratch("platform-run");
        const fs::path out = scratch / "out";
        fs::create_directory(out);
        WriteDat(scratch / "a.dat", 300, true);
        std::vector<datfix::Bytes> before;
        if (existing) {
            // Converted by an earlier run of this process.
            RealRig earlier(scratch / "a.dat", out, kModeAudioVideo);
            earlier.run.Start();
            ASSERT_EQ(std::vector<std::string>({"a.abs", "a.vbs"}), testfix::NamesIn(out));
            for (const char* name : {"a.abs", "a.vbs"})
                before.push_back(datfix::ReadFileBytes((out / name).string()));
        }
        RealRig rig(scratch / "a.dat", out, kModeAudioVideo);
        rig.ui.answers = {true};
        bool clicked = false;
        rig.ui.onDrain = [&] {
            if (!clicked && rig.state.Running() && rig.ui.bars[kIdFileProgress] == 100) {
                clicked = true;
                EXPECT_TRUE(rig.run.RequestCancel());
            }
        };
        rig.run.Start();
        EXPECT_TRUE(clicked);
        EXPECT_TRUE(rig.run.Outcome().cancelled);
        ASSERT_EQ(1u, rig.ui.messages.size());
        EXPECT_EQ("Process canceled.", rig.ui.messages[0].caption);
        if (existing) {
            ASSERT_EQ(std::vector<std::string>({"a.abs", "a.vbs"}), testfix::NamesIn(out));
            EXPECT_EQ(before[0], datfix::ReadFileBytes((out / "a.abs").string()));
            EXPECT_EQ(before[1], datfix::ReadFileBytes((out / "a.vbs").string()));
        } else {
            EXPECT_TRUE(testfix::NamesIn(out).empty());
        }
    }
}

// A source with audio and no video in both formats: the .abs is written
// and the run passes with it counted; no .vbs appears.
TEST(PlatformRun, BothStreamsOfAnAudioOnlySourcePassWithTheAudioWritten) {
    testfix::ScratchFolder scratch("platform-run");
    const fs::path out = scratch / "out";
    fs::create_directory(out);
    const datfix::Bytes audio = WriteDat(scratch / "a.dat", 20, false);
    RealRig rig(scratch / "a.dat", out, kModeAudioVideo);
    rig.run.Start();
    EXPECT_EQ(std::vector<std::string>{"a.abs"}, testfix::NamesIn(out));
    EXPECT_EQ(audio, datfix::ReadFileBytes((out / "a.abs").string()));
    ASSERT_EQ(1u, rig.ui.messages.size());
    EXPECT_EQ("Converted files : 1\nDelay : 0 s.", rig.ui.messages[0].text);
    EXPECT_EQ("Conversion passed.", rig.ui.messages[0].caption);
    EXPECT_FALSE(rig.run.Outcome().failed);
    EXPECT_EQ(0, rig.run.Outcome().nothingWritten);
}

} // namespace ravelin::testing
