// Video signal detection, capture start and stop.
#include <gtest/gtest.h>

#include "Fixture.h"
#include "SimBoard.h"

using namespace bringup_test;

TEST(Capture, StartByChipPassAndCaptureBoth) {
    struct Case {
        int pass;
        int both;
        std::uint32_t firstClear; // bits cleared by the first write
        std::uint32_t enable;
        bool bit11;
    };
    const Case cases[] = {
        {1, 0, 0x0A4, 0x080, false},
        {1, 1, 0x0A4, 0x080, false},
        {2, 1, 0x2CC, 0x200, true},
        {2, 0, 0x2CC, 0x200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pass " + std::to_string(c.pass) + " both " + std::to_string(c.both));
        SimBoard board(Config("pass=" + std::to_string(c.pass)), kDiscoverAndSelect);
        GfxChip.init_output(0, 2, 1, 0, 0, 0, 0);
        GfxChip.SetCaptureBoth(c.both);
        board.Module().Write(0xE0000, 0xFFF);
        board.Clear();
        GfxChip.video_signal_capture();
        const auto lines = board.Lines();
        const auto control = WritesTo(lines, "reg", 0xE0000);
        ASSERT_EQ(3u, control.size());
        EXPECT_EQ(0u, control[0] & c.firstClear);
        EXPECT_EQ(0u, control[1] & c.enable);
        EXPECT_EQ(c.enable, control[2] & c.enable);
        EXPECT_EQ(c.bit11, (control[2] & 0x800) != 0);
        // The video option bit, by chip pass.
        EXPECT_NE(0u, control[2] & (c.pass == 1 ? 0x40u : 0x100u));
        // Window registers between the programming and the enable; 0xE0004
        // is not written after the last write.
        EXPECT_EQ("W reg 000E0000 " + Hex8(control[2]), lines.back());
        EXPECT_EQ(std::vector<std::uint32_t>{0x13040000}, WritesTo(lines, "reg", 0xE0010));
        EXPECT_EQ(2u, WritesTo(lines, "reg", 0xE0004).size());
        EXPECT_TRUE(GfxChip.video_signal_going());
    }
}

TEST(Capture, CaptureBothBeforeInitOutputIsLost) {
    SimBoard board({}, kDiscoverAndSelect);
    GfxChip.SetCaptureBoth(1);
    GfxChip.init_output(0, 0, 0, 0, 0, 0, 0);
    board.Clear();
    GfxChip.video_signal_capture();
    const auto control = WritesTo(board.Lines(), "reg", 0xE0000);
    ASSERT_FALSE(control.empty());
    EXPECT_EQ(0u, control.back() & 0x800);
}

TEST(Capture, GoingInVirtualTime) {
    {
        SimBoard board(Config("capturereads=0"), kDiscoverAndSelect);
        GfxChip.init_output(0, 0, 0, 0, 0, 0, 0);
        GfxChip.video_signal_capture();
        board.Clear();
        EXPECT_EQ(1, GfxChip.video_signal_going());
        EXPECT_EQ(0u, CountPrefix(board.Lines(), "DELAY"));
    }
    SimBoard board({}, kDiscoverAndSelect);
    GfxChip.init_output(0, 0, 0, 0, 0, 0, 0); // capture off
    board.Clear();
    const std::uint64_t before = board.sim.NowMicroseconds();
    EXPECT_EQ(0, GfxChip.video_signal_going());
    const auto lines = board.Lines();
    EXPECT_EQ(10u, CountPrefix(lines, "R reg 000E0000"));
    EXPECT_EQ(10u, CountPrefix(lines, "DELAY ms 100"));
    EXPECT_GE(board.sim.NowMicroseconds() - before, 1000000u);
}

TEST(Capture, AbsentIsTheNoSignalBit) {
    for (bool signal : {true, false}) {
        SimBoard board(Config(signal ? "signal=yes" : "signal=no"), kDiscoverAndSelect);
        EXPECT_EQ(signal ? 0 : 1, GfxChip.video_signal_absent());
    }
}

TEST(Capture, ShutdownWaitsForTheRunningBit) {
    // The enable is bit 7 on chip pass 1 and bit 9 on later passes; the
    // other bit is left as it was.
    struct Case {
        int pass;
        std::uint32_t enable;
    } cases[] = {{1, 0x080}, {2, 0x200}};
    for (const Case& c : cases) {
        SCOPED_TRACE("pass " + std::to_string(c.pass));
        SimBoard board(Config("capturereads=3,pass=" + std::to_string(c.pass)), kDiscoverAndSelect);
        GfxChip.init_output(0, 0, 0, 0, 0, 0, 0);
        GfxChip.video_signal_capture();
        ASSERT_EQ(1, GfxChip.video_signal_going());
        const std::uint32_t running = board.Module().Peek(0xE0000);
        ASSERT_EQ(c.enable, running & c.enable);
        board.Clear();
        GfxChip.video_signal_shutdown();
        EXPECT_FALSE(board.Module().CaptureRunning());
        const auto lines = board.Lines();
        const auto writes = WritesTo(lines, "reg", 0xE0000);
        ASSERT_EQ(1u, writes.size());
        EXPECT_EQ(0u, writes[0] & c.enable);
        EXPECT_EQ(running & ~c.enable, board.Module().Peek(0xE0000));
        EXPECT_EQ(0u, WritesTo(lines, "reg", 0xE0004).size());
        EXPECT_EQ(4u, CountPrefix(lines, "R reg 000E0000")); // the read to clear, then polls
    }
}

TEST(Capture, ShutdownGivesUpOnAModuleThatNeverStops) {
    // The running bit follows the enable only after a million reads.
    constexpr int kReads = 1000000;
    SimBoard board(Config("capturereads=" + std::to_string(kReads)), kDiscoverAndSelect);
    GfxChip.init_output(0, 0, 0, 0, 0, 0, 0);
    GfxChip.video_signal_capture();
    for (int i = 0; i <= kReads && !board.Module().CaptureRunning(); ++i)
        board.Module().Read(0xE0000);
    ASSERT_TRUE(board.Module().CaptureRunning());
    board.Clear();
    const std::uint64_t before = board.sim.NowMicroseconds();
    GfxChip.video_signal_shutdown();
    EXPECT_TRUE(board.Module().CaptureRunning());
    const auto lines = board.Lines();
    // One read to clear the enable, then 2000 polls 1 ms apart.
    EXPECT_EQ(2001u, CountPrefix(lines, "R reg 000E0000"));
    EXPECT_EQ(2000u, CountPrefix(lines, "DELAY ms 1"));
    const std::uint64_t waited = board.sim.NowMicroseconds() - before;
    EXPECT_GE(waited, 2000000u);
    // Each 1 ms wait ends when the tick has moved past it, at most 2 ms.
    EXPECT_LE(waited, 4100000u);
}
