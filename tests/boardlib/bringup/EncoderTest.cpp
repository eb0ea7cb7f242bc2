// Video encoders from their templates, the GEM registers and the Bt856.
#include <gtest/gtest.h>

#include "Fixture.h"
#include "SimBoard.h"

using namespace bringup_test;

namespace {

// Selects by how a transaction opens: start condition, address byte in hex, acknowledge. For 0x54
// that is "I2C S 54 A ", so an address byte nobody acknowledged does not count.
std::vector<std::string> I2cTo(const std::vector<std::string>& i2c, int address) {
    return Only(i2c, {"I2C S " + boardsim::Trace::Hex2(address) + " A "});
}

} // namespace

TEST(Encoder, TemplateByEncoderAndStandard) {
    struct Case {
        const char* options;
        int standard;
        const char* file;
        int address;
    };
    // The standard picks the file suffix: 0 is ns, 2 is ps and 3 is pr. The fitted encoder picks
    // the rest of the name and the I2C address.
    const Case cases[] = {
        {"encoder=saa7185,decoder=saa7111", 3, "Registers/SAA7185_pr.dat", 0x88},
        {"encoder=adv7176", 2, "Registers/ADV7176_ps.dat", 0x54},
        {"encoder=adv7176", 0, "Registers/ADV7176_ns.dat", 0x54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ScratchFolder folder;
        // Only the one template exists, with a comment, a command, a single
        // token and a quoted value.
        folder.Write(c.file, "; test\r\n.X=1\r\n10 0x21\r\n11\r\n12 '7F'\r\n");
        SimBoard board(Config(c.options), kDiscoverAndSelect);
        // The second argument is the standard and the fifth the GEM flag, which has to be set or
        // no encoder is programmed.
        GfxChip.init_output(0, c.standard, 0, 0, 1, 0, 0);
        const std::string a = boardsim::Trace::Hex2(c.address);
        const auto i2c = board.Lines(boardsim::TraceView::kI2c);
        std::vector<std::string> pairs;
        for (const std::string& line : I2cTo(i2c, c.address)) {
            // Keeps writes whose register number starts with 1, the range the template uses, and
            // drops other traffic to the encoder. A data byte of 1x would match as well, so the
            // template values avoid that.
            if (line.find(" A 1") == std::string::npos)
                continue;
            pairs.push_back(line);
        }
        // Values are hexadecimal with or without 0x or quotes: "10 0x21" sends 10 21 and "12 '7F'"
        // sends 12 7F. The comment, the dot command and the lone "11" send nothing.
        EXPECT_EQ((std::vector<std::string>{"I2C S " + a + " A 10 A 21 A P",
                                            "I2C S " + a + " A 12 A 7F A P"}),
                  pairs);
        boardsim::RegisterSlave* encoder = board.Module().Slave(std::uint8_t(c.address));
        ASSERT_NE(nullptr, encoder);
        EXPECT_EQ(0x21, encoder->Register(0x10));
        EXPECT_EQ(0x7F, encoder->Register(0x12));
        EXPECT_EQ(0u, encoder->Writes(0x11));
    }
}

TEST(Encoder, SamplesLoadForEveryStandard) {
    ScratchFolder folder;
    folder.CopySamples(BOARD_SAMPLES_DIR);
    for (int standard = 0; standard < 4; ++standard) {
        SimBoard board({}, kDiscoverAndSelect);
        GfxChip.init_output(0, standard, 0, 0, 1, 0, 0);
        boardsim::RegisterSlave* adv = board.Module().Slave(0x54);
        ASSERT_NE(nullptr, adv);
        // Register 0 tells the templates apart: 0x04 for standards 0 and 1, 0x05 for 2 and 3. The
        // single write to register 5 shows that bring-up applies the template once.
        EXPECT_EQ(standard >= 2 ? 0x05 : 0x04, adv->Register(0x00)) << standard;
        EXPECT_EQ(1u, adv->Writes(0x05)) << standard;
    }
}

TEST(Encoder, NothingWithoutEncoderGemFlagOrTemplate) {
    ScratchFolder folder;
    folder.CopySamples(BOARD_SAMPLES_DIR);
    // Written after the samples are copied, so that it replaces any sample of that name. Standard
    // 1 selects it.
    folder.Write("Registers/ADV7176_nr.dat", ""); // empty
    struct Case {
        const char* options;
        int gem;
        int standard;
    };
    const Case cases[] = {
        {"encoder=adv7176", 0, 0},              // GEM flag 0
        {"encoder=none,decoder=saa7111", 1, 0}, // nobody answers the probe
        {"encoder=adv7176", 1, 1},              // empty template
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        SimBoard board(Config(c.options), kDiscoverAndSelect);
        GfxChip.init_output(0, c.standard, 0, 0, c.gem, 0, 0);
        // Drops what init_output itself traced, so the checks below see init_encoder alone,
        // working from the settings init_output left.
        board.Clear();
        GfxChip.init_encoder();
        EXPECT_TRUE(Only(board.Lines(boardsim::TraceView::kI2c), {"I2C "}).empty());
        EXPECT_TRUE(board.recorder.messages.empty());
    }
    // A missing template writes nothing and says nothing.
    std::filesystem::remove("Registers/ADV7176_ps.dat");
    SimBoard board({}, kDiscoverAndSelect);
    GfxChip.init_output(0, 2, 0, 0, 1, 0, 0);
    board.Clear();
    GfxChip.init_encoder();
    EXPECT_TRUE(Only(board.Lines(boardsim::TraceView::kI2c), {"I2C "}).empty());
    EXPECT_TRUE(board.recorder.messages.empty());
}

TEST(Gem, EachPairAfterAPause) {
    ScratchFolder folder;
    // Standard 1 must read gem_nr.dat; the gem_ns.dat below is a decoy whose write to 000C0010
    // would show in the trace. The third token "x" is ignored.
    folder.Write("Registers/gem_nr.dat", "; GEM\n000C0000 00000001\n000C0004 0x150 x\n");
    folder.Write("Registers/gem_ns.dat", "000C0010 00000002\n");
    SimBoard board({}, kDiscoverAndSelect);
    GfxChip.init_output(0, 1, 0, 0, 1, 0, 0);
    board.Clear();
    GfxChip.init_gem();
    // Compares the whole trace: the 500 us pause comes before each write, and the comment line
    // costs no pause.
    EXPECT_EQ((std::vector<std::string>{"DELAY us 500", "W reg 000C0000 00000001", "DELAY us 500",
                                        "W reg 000C0004 00000150"}),
              board.Lines());

    GfxChip.init_output(0, 1, 0, 0, 0, 0, 0);
    board.Clear();
    GfxChip.init_gem(); // GEM flag 0
    EXPECT_TRUE(board.Lines().empty());
}

TEST(Bt856, NineZeroWritesAndStatus) {
    // The Bt856 answers at 0x88, the address the SAA7185 uses above, so no encoder is configured
    // beside it.
    SimBoard board(Config("encoder=none,bt856=yes"), kDiscoverAndSelect);
    GfxChip.init_output(0, 0, 0, 0, 0, 0, 0);
    board.Clear();
    // Neither 7 nor -3 turns up in the traffic expected below.
    EXPECT_EQ(1, GfxChip.Bt856_init(7, -3));
    boardsim::RegisterSlave* bt856 = board.Module().Slave(0x88);
    ASSERT_NE(nullptr, bt856);
    std::vector<std::string> expected;
    // Even registers only: 0xCE to 0xDE in steps of 2 makes nine.
    for (int reg = 0xCE; reg <= 0xDE; reg += 2)
        expected.push_back("I2C S 88 A " + boardsim::Trace::Hex2(reg) + " A 00 A P");
    EXPECT_EQ(expected, I2cTo(board.Lines(boardsim::TraceView::kI2c), 0x88));
    for (int reg = 0xCE; reg <= 0xDE; reg += 2)
        EXPECT_EQ(1u, bt856->Writes(reg)) << reg;

    // Bit 7 of register 0 alone decides: 0x80 reads as present, while 0x7F, with every other bit
    // set, does not.
    bt856->SetRegister(0x00, 0x80);
    EXPECT_EQ(1, GfxChip.Bt856_video_signal_present());
    bt856->SetRegister(0x00, 0x7F);
    EXPECT_EQ(0, GfxChip.Bt856_video_signal_present());
    bt856->SetRegister(0x05, 0x9A);
    // The register comes back as a signed byte: 0x9A is 154, and 154 - 256 = -102.
    EXPECT_EQ(-102, GfxChip.Bt856_read_reg(0x05));
    GfxChip.Bt856_write_reg(0x06, 0x11);
    EXPECT_EQ(0x11, bt856->Register(0x06));
    // The index is the register number, so all[0x06] must hold the 0x11 just written.
    char all[31] = {};
    GfxChip.Bt856_read_reg_all(all);
    EXPECT_EQ(0x11, all[0x06]);
}
