// Sequences that only a strict module tells apart: module selection, port
// selection, the controller's timing and faults, bus gating and the
// accesses that reach the driver as they are.
#include "SimBoard.h"

using boardsim::SimConfig;
using boardsim::TraceView;

namespace {

SimConfig Both(bool vxd, SimConfig c = SimConfig()) {
    return vxd ? Vxd(c) : c;
}

std::size_t Faults(const std::vector<std::string>& lines) {
    return CountPrefix(lines, "FAULT");
}

} // namespace

TEST(StrictModule, Windows95DisablesThePreviousModuleOnly) {
    SimBoard f(Vxd(Config("modules=2")));
    ASSERT_TRUE(f.Attach());
    GfxChip.SetModuleToTest(0);
    f.Clear();
    GfxChip.SetModuleToTest(1);
    // Module 0: command dword read, memory and bus master cleared, written
    // back with the status half as read; then module 1's identity and its
    // enabling, every dword through the driver's configuration requests.
    EXPECT_EQ(L({"R cfg 00070004 02800006", "IOCTL 0A 00000000 00000004 -> 4 02800006",
                 "W cfg 00070004 02800000", "IOCTL 0B 00000000 00000004 02800000 -> 4 00000000",
                 "R cfg 00070008 04800002", "IOCTL 0A 00000001 00000008 -> 4 04800002",
                 "R cfg 00070000 000A1011", "IOCTL 0A 00000001 00000000 -> 4 000A1011",
                 "R cfg 0007002C 40871011", "IOCTL 0A 00000001 0000002C -> 4 40871011",
                 "R cfg 00070004 02800000", "IOCTL 0A 00000001 00000004 -> 4 02800000",
                 "W cfg 00070004 02800006", "IOCTL 0B 00000001 00000004 02800006 -> 4 00000000"}),
              f.Lines());
    EXPECT_EQ(0u, f.Module(0).CommandStatus() & 0x6);
    EXPECT_EQ(0x6u, f.Module(1).CommandStatus() & 0x6);
    // Module 0 no longer answers its window.
    EXPECT_EQ(boardsim::kNoDevice, f.Sim().SelectorRead(f.Sim().SelectorOf(0), 0xE0000));

    // Behind the NT driver the previous module is left as it is.
    SimBoard nt;
    ASSERT_TRUE(nt.Attach());
    GfxChip.SetModuleToTest(0);
    nt.Clear();
    GfxChip.SetModuleToTest(0);
    EXPECT_EQ(L({"R cfg 00070008 04800002", "R cfg 00070000 000A1011", "R cfg 0007002C 40871011",
                 "R cfg 00070004 02800006", "W cfg 00070004 02800006"}),
              nt.Lines());
}

TEST(StrictModule, VideoPortSelectionClearsMicrocodeBits26And27) {
    for (bool vxd : {false, true}) {
        SimBoard f(Both(vxd));
        f.Select();
        f.Module().Write(0xF8000, 0x0E00FF00); // bit 24 is the busy flag
        const std::uint32_t control = f.Module().ModuleControl();
        f.Clear();
        GfxChip.SelectVideoPort();
        std::vector<std::string> expected = {"R cfg 000700F8 " + Hex8(control),
                                             "W cfg 000700F8 " + Hex8(control | 1)};
        if (vxd)
            expected.push_back("R cfg 000700F8 " + Hex8(control | 1));
        expected.push_back("R reg 000F8000 0E00FF00");
        expected.push_back("W reg 000F8000 0200FF00");
        if (vxd)
            expected.push_back("R reg 000F8000 0200FF00");
        EXPECT_EQ(expected, f.Lines()) << vxd;
        EXPECT_EQ(1u, f.Module().ModuleControl() & 1);
    }
}

TEST(StrictModule, ControllerSetUpReachesTheControllerThroughTheVideoPort) {
    for (bool vxd : {false, true}) {
        SimBoard f(Both(vxd));
        f.Select();
        f.Module().ConfigWrite(0xF8, 0); // the DSP port, as the DSP loaders leave it
        GfxChip.init_iic_controller();
        EXPECT_EQ(0x55, f.Module().Iic().OwnAddress());
        EXPECT_EQ(0x1C, f.Module().Iic().ClockRegister());
        // Behind the DSP port the same writes reach nothing.
        f.Module().ConfigWrite(0xF8, 0);
        GfxChip.iic_write_csr(1, 0x80);
        GfxChip.iic_write_csr(0, 0x33);
        EXPECT_EQ(0x55, f.Module().Iic().OwnAddress());
    }
}

TEST(StrictModule, IicEnableWritesTheIdleControlByte) {
    SimBoard f;
    f.Select();
    GfxChip.SelectVideoPort();
    f.Clear();
    GfxChip.iic_enable();
    EXPECT_EQ(L({"W reg 000E0028 00C10000"}), f.Lines());
    EXPECT_EQ(0xC1, f.Module().Iic().LastControl());
}

TEST(StrictModule, SubaddressReadWaitsForTheBusBeforeItsOwnByteWrite) {
    for (bool vxd : {false, true}) {
        SimBoard f(Both(vxd));
        f.Select();
        GfxChip.init_iic_controller();
        f.Clear();
        char byte = 0;
        ASSERT_EQ(1, GfxChip.iic_read(0x54, 0x10, 1, &byte));
        auto lines = Only(f.Lines(), {"R reg 000E0028", "W reg 000E0008"});
        ASSERT_GE(lines.size(), 3u);
        // Its own busy wait, then the one of the single-byte write.
        EXPECT_EQ(0u, lines[0].rfind("R reg 000E0028", 0));
        EXPECT_EQ(0u, lines[1].rfind("R reg 000E0028", 0));
        EXPECT_EQ("W reg 000E0008 00540000", lines[2]);
        // Address and sub-address without a stop, the repeated start, the
        // read address, the unacknowledged last byte and the stop.
        EXPECT_EQ(
            L({"W reg 000E0008 00540000", "W reg 000E0028 00C50000", "W reg 000E0008 00100000",
               "W reg 000E0028 00450000", "W reg 000E0008 00550000", "W reg 000E0028 00C50000",
               "W reg 000E0028 00400000", "W reg 000E0028 00C30000"}),
            Only(f.Lines(), {"W "}))
            << vxd;
        EXPECT_EQ(0u, Faults(f.Lines()));
    }
}

TEST(StrictModule, ByteOnTheWireTakesItsTimeAndAWriteUnderItIsAFault) {
    for (bool vxd : {false, true}) {
        SimBoard f(Both(vxd));
        f.Select();
        GfxChip.init_iic_controller();
        f.Clear();
        // A poll loops until the byte is out: 100 us at 90 kHz.
        std::uint64_t start = f.Sim().NowMicroseconds();
        ASSERT_EQ(1, GfxChip.iic_write(0x54, 0x07, 0x9A));
        EXPECT_GE(f.Sim().NowMicroseconds() - start, 300u);
        EXPECT_GT(f.Count("DELAY us 10"), 3u);
        EXPECT_EQ(0u, Faults(f.Lines()));

        // A byte written to S0 while the address is still on the wire is
        // lost, and the bus fault shows.
        f.Clear();
        GfxChip.iic_write_csr(0, 0x54);
        GfxChip.iic_write_csr(1, 0xC5);
        GfxChip.iic_write_csr(0, 0x07);
        auto lines = f.Lines();
        EXPECT_EQ(1u, CountPrefix(lines, "FAULT I2C S0 07"));
        EXPECT_EQ(L({"I2C S 54 A"}), Only(f.Lines(TraceView::kI2c), {"I2C"}));
    }
}

TEST(StrictModule, SlowClockTimesEveryPollOut) {
    // At 1.5 kHz a byte takes 6 ms: far longer than a poll waits.
    SimBoard f;
    f.Select();
    GfxChip.init_iic_controller();
    GfxChip.iic_write_csr(1, 0x20 | 0x80);
    GfxChip.iic_write_csr(0, 0x1F);
    GfxChip.iic_write_csr(1, 0xC1);
    f.Clear();
    GfxChip.iic_write_csr(0, 0x54);
    GfxChip.iic_write_csr(1, 0xC5);
    EXPECT_EQ(0, GfxChip.iic_poll());
}

TEST(StrictModule, RegisterWriteNeedsTheThirdAcknowledge) {
    struct Case {
        const char* options;
        int result;
        const char* transaction;
    } cases[] = {
        {"nackbyte=0x54:1", 0, "I2C S 54 A 07 N P"},
        {"nackbyte=0x54:2", 0, "I2C S 54 A 07 A 9A N P"},
        {"nackbyte=0x54:3", 1, "I2C S 54 A 07 A 9A A P"},
    };
    for (const Case& c : cases) {
        SimBoard f(Config(c.options));
        f.Select();
        GfxChip.init_iic_controller();
        f.Clear();
        EXPECT_EQ(c.result, GfxChip.iic_write(0x54, 0x07, 0x9A)) << c.options;
        auto i2c = Only(f.Lines(TraceView::kI2c), {"I2C"});
        ASSERT_FALSE(i2c.empty());
        EXPECT_EQ(c.transaction, i2c.front()) << c.options;
        EXPECT_EQ(c.result ? 1u : 5u, i2c.size()) << c.options;
        // A refused data byte is not stored.
        EXPECT_EQ(c.result ? 0x9A : 0x00, f.Module().Slave(0x54)->Register(0x07)) << c.options;
    }
}

TEST(StrictModule, MemorySpaceDisabledGivesAllOnesAndDropsWrites) {
    for (bool vxd : {false, true}) {
        SimBoard f(Both(vxd));
        f.Select();
        GfxChip.write_dram(0x10, 0x1234);
        GfxChip.cfg_write(4, 0); // memory space off
        EXPECT_EQ(std::int32_t(0xFFFFFFFF), GfxChip.read_dram(0x10)) << vxd;
        EXPECT_EQ(std::int32_t(0xFFFFFFFF), GfxChip.read_reg(0xE0000)) << vxd;
        GfxChip.write_dram(0x10, 0x5678);
        GfxChip.cfg_write(4, 2);
        EXPECT_EQ(0x1234, GfxChip.read_dram(0x10)) << vxd;
    }
}

TEST(StrictModule, BaseAddressRegisterSizeProbeAndAMovedBase) {
    SimBoard f;
    f.Select();
    const std::uint32_t base = std::uint32_t(GfxChip.cfg_read(0x10));
    GfxChip.cfg_write(0x10, 0xFFFFFFFF);
    EXPECT_EQ(0xFE000000u, std::uint32_t(GfxChip.cfg_read(0x10))); // 32 MiB
    // The mapping still points at the old base: the module no longer
    // answers there.
    EXPECT_EQ(std::int32_t(0xFFFFFFFF), GfxChip.read_reg(0xE0000));
    GfxChip.cfg_write(0x10, base);
    EXPECT_EQ(base, std::uint32_t(GfxChip.cfg_read(0x10)));
    EXPECT_NE(std::int32_t(0xFFFFFFFF), GfxChip.read_reg(0xE0000));
}

TEST(StrictModule, PairListReadsBackDramAndSecondWindowAddressesToo) {
    SimBoard f(Vxd());
    f.Select();
    int pairs[4] = {0x1000010, 0x11, 0x800004, 0x22};
    GfxChip.write_reg_pairs(pairs, 2, 0);
    EXPECT_EQ(L({"W pairs 01000010 00000011", "R pairs 01000010 00000011",
                 "W pairs 00800004 00000022", "R pairs 00800004 00000022"}),
              f.Lines());
    // bus_write keeps the rule for its own: no read-back there.
    f.Clear();
    GfxChip.bus_write(0x1000010, 0x33);
    GfxChip.bus_write(0x800004, 0x44);
    EXPECT_EQ(L({"W dram 01000010 00000033", "W reg 00800004 00000044"}), f.Lines());
}

TEST(StrictModule, BusWriteAndBusReadTakeModuleAddresses) {
    for (bool vxd : {false, true}) {
        SimBoard f(Both(vxd));
        f.Select();
        CChipTestAccess::Segment(GfxChip, 0).registerBase = 0x100; // not added
        GfxChip.bus_write(0xE000C, 0x2502);
        EXPECT_EQ(0x2502, GfxChip.bus_read(0xE000C));
        std::vector<std::string> expected = {"W reg 000E000C 00002502"};
        if (vxd)
            expected.push_back("R reg 000E000C 00002502");
        expected.push_back("R reg 000E000C 00002502");
        EXPECT_EQ(expected, f.Lines());
    }
}

TEST(StrictModule, NoModuleSelectedReachesNothingOnEitherPath) {
    for (bool vxd : {false, true}) {
        SimBoard f(Both(vxd));
        ASSERT_TRUE(f.Attach()); // module index -1
        f.Clear();
        GfxChip.bus_write(0xE000C, 1);
        EXPECT_EQ(std::int32_t(0xFFFFFFFF), GfxChip.bus_read(0xE000C));
        int pairs[2] = {0xE000C, 2};
        GfxChip.write_reg_pairs(pairs, 1, 1);
        EXPECT_EQ(std::int32_t(0xFFFFFFFF), GfxChip.cfg_read(0));
        GfxChip.cfg_write(4, 6);
        EXPECT_EQ(0xFFFF, GfxChip.GetChipVendor());
        EXPECT_EQ(L({}), f.Lines()) << vxd;
    }
}

TEST(StrictModule, NtTransfersShowTheirSizeAndPortIoIsAFault) {
    SimBoard f;
    f.Select();
    std::int32_t words[4] = {};
    GfxChip.read_ram_block(0, 4, words);
    EXPECT_EQ(1u, f.Count("XFER R 01000000 16"));
    f.Clear();
    (void)GfxChip.Checksum(0, 4); // n single reads: no block
    EXPECT_EQ(0u, CountPrefix(f.Lines(), "XFER"));
    EXPECT_EQ(4u, CountPrefix(f.Lines(), "R dram"));
    f.Clear();
    int pairs[2] = {0xE000C, 2};
    GfxChip.write_reg_pairs(pairs, 1, 3); // no delay steps behind NT
    EXPECT_EQ(0u, Faults(f.Lines()));
    platform::PortOut8(0xED, 0);
    EXPECT_EQ(1u, CountPrefix(f.Lines(), "FAULT PORT W"));
}
