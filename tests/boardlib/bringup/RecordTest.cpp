// The record of the latest bring-up that a host reads: the types found and
// the data files that could not be opened.
#include <gtest/gtest.h>

#include "Fixture.h"
#include "SimBoard.h"
#include "halvard/BringupRecord.h"

using namespace bringup_test;

namespace {

std::vector<std::string> Names(const std::vector<CDataFileFailure>& failures) {
    std::vector<std::string> names;
    for (const CDataFileFailure& f : failures)
        names.push_back(f.name + " | " + f.path);
    return names;
}

using Strings = std::vector<std::string>;

} // namespace

TEST(BringupRecord, NamesEveryFileThatCouldNotBeOpenedAndTheTypesFound) {
    ScratchFolder folder; // no data files at all
    SimBoard board(Config("gem=yes,dsp=ad2181"), kDiscoverAndSelect);
    GfxChip.init_output(1, 2, 0, 0, 1, 0, 0);
    const CBringupRecord& record = GfxChip.LastBringup();
    EXPECT_EQ((Strings{"Registers\\ADV7176_ps.dat | Registers/ADV7176_ps.dat",
                       "Registers\\gem_ps.dat | Registers/gem_ps.dat"}),
              Names(record.failedTemplates));
    // The control store step loads part 1 only.
    EXPECT_EQ(Strings{"Microcode\\mpgeps_1.dat"}, record.microcodeFiles);
    EXPECT_EQ(Strings{"Microcode\\mpgeps_1.dat | Microcode/mpgeps_1.dat"},
              Names(record.failedMicrocode));
    EXPECT_EQ(Strings{"DspMicrocode\\2181.lod | DspMicrocode/2181.lod"},
              Names(record.failedDspMicrocode));
    EXPECT_EQ(1, record.dspType);
    EXPECT_EQ(3, record.decoderType);
    EXPECT_EQ(0, record.encoderType);
    EXPECT_EQ(2, record.decoderRevision); // ID 0x70

    // A microcode load of its own starts its lists afresh; the rest stays.
    GfxChip.init_microcode();
    EXPECT_EQ((Strings{"Microcode\\mpgeps_1.dat", "Microcode\\mpgeps_2.dat"}),
              record.microcodeFiles);
    EXPECT_EQ(2u, record.failedMicrocode.size());
    EXPECT_EQ(2u, record.failedTemplates.size());
    EXPECT_EQ(1u, record.failedDspMicrocode.size());

    // The next bring-up, with every file there, starts a new record.
    ScratchFolder::CopySamples(BOARD_SAMPLES_DIR);
    GfxChip.init_output(1, 2, 0, 0, 1, 0, 0);
    EXPECT_TRUE(record.failedTemplates.empty());
    EXPECT_TRUE(record.failedMicrocode.empty());
    EXPECT_TRUE(record.failedDspMicrocode.empty());
    EXPECT_EQ(Strings{"Microcode\\mpgeps_1.dat"}, record.microcodeFiles);
}

TEST(BringupRecord, WithoutGemOrBt819NothingIsLookedForOrRead) {
    ScratchFolder folder;
    SimBoard board(Config("decoder=saa7111,dsp=ad2171"), kDiscoverAndSelect);
    GfxChip.init_output(0, 0, 0, 0, 0, 0, 0);
    const CBringupRecord& record = GfxChip.LastBringup();
    EXPECT_TRUE(record.failedTemplates.empty()); // no encoder, no GEM step
    EXPECT_TRUE(record.microcodeFiles.empty());  // no microcode asked for
    EXPECT_EQ(Strings{"DspMicrocode\\dsp1.lod | DspMicrocode/dsp1.lod"},
              Names(record.failedDspMicrocode));
    EXPECT_EQ(0, record.dspType);
    EXPECT_EQ(0, record.decoderType);
    EXPECT_EQ(-1, record.encoderType);
    EXPECT_EQ(-1, record.decoderRevision);
}
