// Video decoders: the Bt819 tables and checks, the SAA7111, the SAA7110,
// register access and video-present tests.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "Fixture.h"
#include "SimBoard.h"

using namespace bringup_test;

namespace {

// Brings the module up without microcode so that the decoder's own step runs.
void BringUp(int standard, int input, int gem = 0, int diag = 0) {
    GfxChip.init_output(0, standard, 0, input, gem, diag, 0);
}

boardsim::RegisterSlave& Decoder(SimBoard& board) {
    return *board.Module().Decoder();
}

// Sub-addresses written to a slave, in order, from the I2C view.
std::vector<int> WrittenRegisters(const std::vector<std::string>& i2c, int address) {
    std::vector<int> out;
    const std::string start = "I2C S " + boardsim::Trace::Hex2(address) + " A ";
    for (const std::string& line : i2c) {
        // A register write: address, sub-address and a data byte, then stop.
        if (line.rfind(start, 0) != 0 || line.size() != start.size() + 11)
            continue;
        out.push_back(std::stoi(line.substr(start.size(), 2), nullptr, 16));
    }
    return out;
}

} // namespace

TEST(Bt819, TablePerStandard) {
    const std::map<int, std::vector<int>> values = {
        // registers 0x01, 0x03, 0x05, 0x06, 0x07, 0x08, 0x09, 0x18, 0x19
        {0, {0x49, 0x22, 0x0B, 0x78, 0x80, 0x02, 0xAC, 0x68, 0x5D}},
        {1, {0x49, 0x22, 0x0B, 0x80, 0xD0, 0x00, 0xF8, 0x68, 0x5D}},
        {2, {0x53, 0x23, 0x6F, 0x9A, 0x00, 0x03, 0x3C, 0x7F, 0x72}},
        {3, {0x53, 0x22, 0x6F, 0x90, 0xD0, 0x05, 0x04, 0x7F, 0x72}},
    };
    const int regs[] = {0x01, 0x03, 0x05, 0x06, 0x07, 0x08, 0x09, 0x18, 0x19};
    const std::map<int, int> common = {{0x02, 0x00}, {0x04, 0x02}, {0x0A, 0x00}, {0x0B, 0x20},
                                       {0x0C, 0xD8}, {0x0D, 0xFE}, {0x0E, 0xB4}, {0x0F, 0x00},
                                       {0x12, 0x06}, {0x13, 0x60}, {0x14, 0x00}, {0x16, 0x0E},
                                       {0x1A, 0x82}};
    for (const auto& [standard, expected] : values) {
        SCOPED_TRACE("standard " + std::to_string(standard));
        SimBoard board({}, kDiscoverAndSelect);
        BringUp(standard, 0);
        boardsim::RegisterSlave& bt = Decoder(board);
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(expected[i], bt.Register(regs[i])) << std::hex << regs[i];
        for (const auto& [reg, value] : common)
            EXPECT_EQ(value, bt.Register(reg)) << std::hex << reg;
        // Soft reset, status, test control, ID and the reserved registers:
        // never written on a Bt819 that is not extended.
        for (int reg : {0x1F, 0x00, 0x15, 0x17, 0x10, 0x11, 0x1B, 0x1C, 0x1D, 0x1E})
            EXPECT_EQ(0u, bt.Writes(reg)) << std::hex << reg;
        // Each compared register is written once and read back once, in table order.
        const auto i2c = board.Lines(boardsim::TraceView::kI2c);
        const auto written = WrittenRegisters(i2c, 0x88);
        ASSERT_EQ(22u, written.size());
        EXPECT_EQ(0x01, written.front());
        EXPECT_EQ(0x1A, written.back());
        EXPECT_EQ(1, GfxChip.Bt819_init(standard, 0));
    }
}

TEST(Bt819, SlaveFollowsTheGemFlag) {
    for (int gem : {0, 1}) {
        // The module's strap matches the flag: the Bt819 answers at one
        // address only.
        SimBoard board(Config(gem ? "encoder=none,gem=yes" : "encoder=none"), kDiscoverAndSelect);
        BringUp(0, 0, gem);
        const auto i2c = board.Lines(boardsim::TraceView::kI2c);
        EXPECT_EQ(gem ? 0u : 22u, WrittenRegisters(i2c, 0x88).size()) << gem;
        EXPECT_EQ(gem ? 22u : 0u, WrittenRegisters(i2c, 0x8A).size()) << gem;
        if (gem) {
            // Nothing answers at 0x88: no encoder is found, so no SAA7185
            // template reaches the decoder.
            EXPECT_EQ(-1, GfxChip.GetEncoderType());
            EXPECT_EQ(0u, CountPrefix(i2c, "I2C S 88 A"));
        }
    }
}

TEST(Bt819, SecondInputWritesAfterTheTable) {
    for (int standard = 0; standard < 4; ++standard) {
        SimBoard board({}, kDiscoverAndSelect);
        BringUp(standard, 1);
        const auto written = WrittenRegisters(board.Lines(boardsim::TraceView::kI2c), 0x88);
        ASSERT_GE(written.size(), 3u);
        EXPECT_EQ((std::vector<int>{0x0B, 0x1A, 0x01}),
                  std::vector<int>(written.end() - 3, written.end()));
        EXPECT_EQ(0x78, Decoder(board).Register(0x01));
        EXPECT_EQ(0x60, Decoder(board).Register(0x0B));
        EXPECT_EQ(0x80, Decoder(board).Register(0x1A));
        // The three are not read back: the last I2C transaction writes 0x01.
        const auto i2c = Only(board.Lines(boardsim::TraceView::kI2c), {"I2C "});
        ASSERT_FALSE(i2c.empty());
        EXPECT_EQ("I2C S 88 A 01 A 78 A P", i2c.back());
    }
}

TEST(Bt819, ExtendedRevisionWritesRegister1B) {
    struct Case {
        int id;
        int revision;
        bool extended;
    };
    const Case cases[] = {
        {0xC0, 3, true}, {0xE1, 4, true}, {0x72, 2, false}, {0x61, 1, false}, {0x2F, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SimBoard board(Config("btid=" + std::to_string(c.id)), kDiscoverAndSelect);
        BringUp(0, 0);
        EXPECT_EQ(c.revision, GfxChip.GetBtDecoderType());
        boardsim::RegisterSlave& bt = Decoder(board);
        EXPECT_EQ(c.extended ? 1u : 0u, bt.Writes(0x1B));
        EXPECT_EQ(c.extended ? 0x40 : 0x00, bt.Register(0x1B));
        for (int reg : {0x10, 0x11, 0x1C, 0x1D, 0x1E})
            EXPECT_EQ(0u, bt.Writes(reg)) << std::hex << reg;
    }
}

TEST(Bt819, RegisterReadingBackWrong) {
    SimBoard board(Config("wrongreg=0x05"), kDiscoverAndSelect);
    BringUp(2, 0, 0, 0);
    board.Clear();
    EXPECT_EQ(0, GfxChip.Bt819_init(2, 0));
    // Every later entry is still written and compared.
    EXPECT_EQ(0x82, Decoder(board).Register(0x1A));
    EXPECT_EQ(22u, WrittenRegisters(board.Lines(boardsim::TraceView::kI2c), 0x88).size());
    EXPECT_TRUE(board.recorder.messages.empty());

    // With the diagnostic messages the mismatch is shown.
    BringUp(2, 0, 0, 1);
    board.Clear();
    EXPECT_EQ(0, GfxChip.Bt819_init(2, 0));
    EXPECT_EQ((std::vector<Message>{{"Video Decoder",
                                     "Video Decoder Register 0x5 expect 0x6f actual 0x6e",
                                     platform::kMbSetForeground | platform::kMbIconExclamation}}),
              board.recorder.messages);
}

TEST(Bt819, DecoderThatDoesNotAnswer) {
    SimBoard board(Config("nack=0x88,encoder=none"), kDiscoverAndSelect);
    BringUp(0, 0);
    // Nothing read back counts as a mismatch, even for registers written 0.
    EXPECT_EQ(0, GfxChip.Bt819_init(0, 0));
    EXPECT_EQ(0, GfxChip.Bt819_read_reg(0x17));
    EXPECT_EQ(0, GfxChip.Bt819_video_signal_present());
    EXPECT_EQ(0, GfxChip.video_signal_present());
}

TEST(Bt819, UnknownStandardWritesNothing) {
    SimBoard board({}, kDiscoverAndSelect);
    BringUp(0, 0);
    board.Clear();
    EXPECT_EQ(0, GfxChip.Bt819_init(4, 0));
    EXPECT_EQ(0, GfxChip.Bt819_init(-1, 1));
    EXPECT_TRUE(board.Lines().empty());
}

TEST(Bt819, RegisterAccess) {
    SimBoard board({}, kDiscoverAndSelect);
    BringUp(2, 0);
    // 0x9A in the horizontal delay register reads as a negative number.
    EXPECT_EQ(-102, GfxChip.Bt819_read_reg(0x06));
    GfxChip.Bt819_write_reg(0x0A, 0x33);
    EXPECT_EQ(0x33, Decoder(board).Register(0x0A));
    char all[31] = {};
    GfxChip.Bt819_read_reg_all(all);
    EXPECT_EQ(0x53, static_cast<unsigned char>(all[0x01]));
    EXPECT_EQ(0x33, static_cast<unsigned char>(all[0x0A]));
    EXPECT_EQ(0x70, static_cast<unsigned char>(all[0x17]));
}

TEST(Saa7111, TableAndSecondInput) {
    for (int input : {0, 1}) {
        SCOPED_TRACE(input);
        SimBoard board(Config("decoder=saa7111"), kDiscoverAndSelect);
        BringUp(3, input);
        boardsim::RegisterSlave& saa = Decoder(board);
        EXPECT_EQ(input ? 2u : 1u, saa.Writes(0x02));
        EXPECT_EQ(input ? 0xDF : 0xD8, saa.Register(0x02));
        for (int reg : {0x00, 0x01, 0x0F})
            EXPECT_EQ(0u, saa.Writes(reg)) << reg;
        EXPECT_EQ(0x47, saa.Register(0x0B));
        EXPECT_EQ(0x80, saa.Register(0x12));
        const auto written = WrittenRegisters(board.Lines(boardsim::TraceView::kI2c), 0x48);
        EXPECT_EQ(input ? 17u : 16u, written.size());
    }
}

TEST(Saa7111, RegisterAccess) {
    SimBoard board(Config("decoder=saa7111"), kDiscoverAndSelect);
    BringUp(0, 0);
    EXPECT_EQ(static_cast<int>(static_cast<signed char>(0xD8)), GfxChip.Sa7111_read_reg(0x02));
    char all[52];
    std::memset(all, 0x5A, sizeof all);
    GfxChip.Sa7111_read_reg_all(all);
    EXPECT_EQ(static_cast<char>(0xD8), all[0x02]);
    // Bytes 25 to 31 are not written; the second block starts at 0x20.
    for (int i = 25; i < 32; ++i)
        EXPECT_EQ(0x5A, all[i]) << i;
}

TEST(Decoders, VideoPresent) {
    struct Case {
        const char* options;
        int present;
    };
    const Case cases[] = {
        {"decoder=bt819,signal=yes", 1},   {"decoder=bt819,signal=no", 0},
        {"decoder=saa7111,signal=yes", 1}, {"decoder=saa7111,signal=no", 0},
        {"decoder=saa7110,signal=yes", 0}, {"decoder=saa7110,signal=no", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        SimBoard board(Config(c.options), kDiscoverAndSelect);
        BringUp(0, 0);
        board.Clear();
        EXPECT_EQ(c.present, GfxChip.video_signal_present());
        // Ten tries without a signal, one with it; none on the SAA7110.
        const auto i2c = board.Lines(boardsim::TraceView::kI2c);
        const bool saa7110 = std::string(c.options).find("saa7110") != std::string::npos;
        const std::size_t reads = CountPrefix(i2c, "I2C S 89") + CountPrefix(i2c, "I2C S 49");
        EXPECT_EQ(saa7110 ? 0u : (c.present ? 1u : 10u), reads);
    }
}

TEST(Decoders, PresentBitsOfTheStatusRegister) {
    SimBoard bt(Config("decoder=bt819"), kDiscoverAndSelect);
    BringUp(0, 0);
    EXPECT_EQ(1, GfxChip.Bt819_video_signal_present());
    SimBoard saa(Config("decoder=saa7111,signal=no"), kDiscoverAndSelect);
    BringUp(0, 0);
    EXPECT_EQ(0, GfxChip.Sa7111_video_signal_present());
    EXPECT_EQ(0x40, GfxChip.Sa7111_read_reg(0x1F) & 0x40);
}

TEST(Saa7110, NoEffect) {
    SimBoard board(Config("decoder=saa7110"), kDiscoverAndSelect);
    BringUp(0, 0);
    board.Clear();
    GfxChip.Sa7110_init(0, 1);
    GfxChip.Sa7110_write_reg(1, 2);
    char buffer[4] = {1, 2, 3, 4};
    GfxChip.Sa7110_read_reg_all(buffer);
    EXPECT_EQ(0, GfxChip.Sa7110_read_reg(0));
    EXPECT_EQ(0, GfxChip.Sa7110_video_signal_present());
    EXPECT_TRUE(board.Lines().empty());
    EXPECT_EQ(1, buffer[0]);
}
