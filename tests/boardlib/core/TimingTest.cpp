// Delays in virtual time, resets, ports, the DSP host interface, module
// selection and the accessors.
#include "SimBoard.h"

using boardsim::SimConfig;

// Runs GfxChip against a simulated board and checks delays, resets, port switching, module
// selection and accessors by two witnesses: the trace of bus accesses and the virtual clock. Many
// tests run twice, with the default configuration for the NT driver and with Vxd() for Windows 95,
// because the two paths differ in how they wait and in reading each register write back. A test
// selects a module, clears or takes the trace so that set-up is not counted, makes its call and
// compares the lines in order. TakeLines empties the trace and Lines leaves it, so a second
// comparison is only exact after the former.
TEST(Delays, MicrosecondsOnEachWindowsType) {
    {
        SimBoard f(Vxd());
        f.Select();
        GfxChip.usdelay(0);
        EXPECT_EQ(L({"DELAY us 0", "PORT"}), f.TakeLines());
        std::uint64_t start = f.Sim().NowMicroseconds();
        GfxChip.usdelay(250);
        EXPECT_EQ(250u, f.Sim().NowMicroseconds() - start);
        // One DELAY line and 250 port steps of a microsecond each. A count of 0 above still made
        // one step.
        EXPECT_EQ(251u, f.Lines().size());
    }
    {
        SimBoard f;
        f.Select();
        std::uint64_t start = f.Sim().NowMicroseconds();
        GfxChip.usdelay(0);
        GfxChip.usdelay(250);
        // No port step: a wait of the stated length on the clock.
        EXPECT_EQ(L({"DELAY us 0", "DELAY us 250"}), f.Lines());
        // The zero wait added nothing, so only the 250 moved the clock.
        EXPECT_EQ(start + 250, f.Sim().NowMicroseconds());
    }
}

TEST(Delays, MillisecondsOnEachWindowsType) {
    {
        SimBoard f(Vxd());
        f.Select();
        std::uint64_t start = f.Sim().NowMicroseconds();
        GfxChip.msdelay(0); // still one usdelay(1000)
        // The steps, and the one microsecond of the first tick reading.
        EXPECT_EQ(1001u, f.Sim().NowMicroseconds() - start);
        auto lines = f.TakeLines();
        // The two DELAY lines checked below and then the 1000 port steps of the inner usdelay.
        ASSERT_EQ(1002u, lines.size());
        EXPECT_EQ("DELAY ms 0", lines[0]);
        EXPECT_EQ("DELAY us 1000", lines[1]);
        start = f.Sim().NowMicroseconds();
        GfxChip.msdelay(3);
        // Three times 1000 steps, and again one microsecond for the first tick reading.
        EXPECT_EQ(3001u, f.Sim().NowMicroseconds() - start);
    }
    {
        SimBoard f;
        f.Select();
        // Waits until the tick count moves past its first reading.
        std::uint64_t start = f.Sim().NowMicroseconds();
        GfxChip.msdelay(0);
        std::uint64_t waited = f.Sim().NowMicroseconds() - start;
        EXPECT_GT(waited, 0u);
        // The wait ends at the next tick, so its length depends on where in the current
        // millisecond it began: at most 1000 microseconds, plus one for a reading.
        EXPECT_LE(waited, 1001u);
        start = f.Sim().NowMicroseconds();
        GfxChip.msdelay(100);
        waited = f.Sim().NowMicroseconds() - start;
        EXPECT_GE(waited, 100000u);
        // The tick count must move more than 100 past its first reading, which takes between 100
        // and 101 milliseconds, with the same allowance for a reading.
        EXPECT_LE(waited, 101001u);
        EXPECT_EQ(L({"DELAY ms 0", "DELAY ms 100"}), f.Lines());
        // A negative count waits as 0 does, not for days.
        start = f.Sim().NowMicroseconds();
        GfxChip.msdelay(-5);
        EXPECT_LE(f.Sim().NowMicroseconds() - start, 1001u);
    }
}

namespace {

// A clock whose tick is about to wrap around.
struct WrappingClock : platform::Clock {
    // Sixteen ticks before zero, so a wait of 40 has to cross the wrap.
    std::uint32_t now = 0xFFFFFFF0u;
    unsigned reads = 0;
    // Time moves only by being read, one tick per call, which makes the number of reads a measure
    // of the wait.
    std::uint32_t TickCount() override {
        ++reads;
        return now++;
    }
    void WaitMicroseconds(std::uint32_t) override {}
};

} // namespace

TEST(Delays, NtMillisecondWaitAcrossTheTickWrap) {
    SimBoard f;
    f.Select();
    WrappingClock clock;
    platform::SetClock(&clock);
    GfxChip.msdelay(40);
    // Gives the clock back to the simulator before the local one goes out of scope.
    platform::SetClock(&f.Sim());
    // First reading, then 41 more until 40 have passed.
    EXPECT_EQ(42u, clock.reads);
}

TEST(Resets, SetAndClearTheModuleResetBit) {
    for (bool vxd : {false, true}) {
        SimBoard f(vxd ? Vxd() : SimConfig());
        f.Select();
        // Bits 0 and 3 are set beforehand to show that both calls change bit 31 alone.
        f.Sim().Module(0).ConfigWrite(0xF8, 0x00000009);
        f.Sim().GetTrace().Clear();
        GfxChip.SetReset();
        EXPECT_EQ(0x80000009u, f.Sim().Module(0).ModuleControl());
        GfxChip.ClearReset();
        EXPECT_EQ(0x00000009u, f.Sim().Module(0).ModuleControl());
        EXPECT_EQ(1u, f.Sim().Module(0).ResetPulses());
        // Each a read and a write; behind the VxD each write is read back.
        std::vector<std::string> expected = {"R cfg 000700F8 00000009", "W cfg 000700F8 80000009"};
        if (vxd)
            expected.push_back("R cfg 000700F8 80000009");
        // ClearReset reads the register afresh instead of reusing what SetReset wrote, so this
        // line appears on both paths and follows the read-back on the VxD one.
        expected.push_back("R cfg 000700F8 80000009");
        expected.push_back("W cfg 000700F8 00000009");
        if (vxd)
            expected.push_back("R cfg 000700F8 00000009");
        EXPECT_EQ(expected, f.Lines()) << vxd;
    }
}

TEST(Ports, VideoAndDspSelection) {
    // Selecting the DSP port clears bits 0 and 1 and, for dspType 1, sets bit 3: 0x80000001
    // becomes 0x80000008. For dspType 0 bit 3 is left as found, so 0x0000000B becomes 0x00000008.
    struct Case {
        int dspType;
        std::uint32_t before;
        std::uint32_t after;
    } dsp[] = {{1, 0x00000003, 0x00000008},
               {0, 0x00000003, 0x00000000},
               {1, 0x80000001, 0x80000008},
               {0, 0x0000000B, 0x00000008}};
    // Goes through the four cases twice, behind NT for runs 0 to 3 and behind the VxD for 4 to 7.
    for (int run = 0; run < 8; ++run) {
        const Case& c = dsp[run % 4];
        SimBoard f(run >= 4 ? Vxd() : SimConfig());
        f.Select();
        f.Sim().Module(0).ConfigWrite(0xF8, c.before);
        // Bits 26 and 27 are set so that their clearing shows; the bits of 0xFF00 must survive.
        f.Sim().Module(0).Write(0xF8000, 0x0C00FF00);
        f.Sim().GetTrace().Clear();
        f.Data().dspType = c.dspType;
        const bool vxd = run >= 4;
        // A read and one write of each register; behind the VxD each write
        // is read back.
        auto expect = [vxd](std::uint32_t before, std::uint32_t after, std::uint32_t microcode) {
            // Only the value read from 0xF8000 varies between the two calls; the value written is
            // the same for both.
            std::vector<std::string> lines = {"R cfg 000700F8 " + Hex8(before),
                                              "W cfg 000700F8 " + Hex8(after)};
            if (vxd)
                lines.push_back("R cfg 000700F8 " + Hex8(after));
            lines.push_back("R reg 000F8000 " + Hex8(microcode));
            lines.push_back("W reg 000F8000 0000FF00");
            if (vxd)
                lines.push_back("R reg 000F8000 0000FF00");
            return lines;
        };
        GfxChip.SelectDspPort();
        EXPECT_EQ(c.after, f.Sim().Module(0).ModuleControl()) << c.dspType << " " << c.before;
        EXPECT_EQ(0x0000FF00u, f.Sim().Module(0).Peek(0xF8000));
        // Takes the lines, so that the comparison after SelectVideoPort sees that call alone.
        EXPECT_EQ(expect(c.before, c.after, 0x0C00FF00), f.TakeLines()) << run;
        GfxChip.SelectVideoPort();
        EXPECT_EQ(c.after | 1, f.Sim().Module(0).ModuleControl());
        // Bits 26 and 27 are already clear by now, yet the register is still read and written.
        EXPECT_EQ(expect(c.after, c.after | 1, 0x0000FF00), f.Lines()) << run;
    }
}

TEST(HostInterface, RegisterCIsWrittenTwice) {
    for (bool vxd : {false, true}) {
        SimBoard f(vxd ? Vxd() : SimConfig());
        f.Select();
        EXPECT_EQ(1, GfxChip.hip_write(0xC, 0x1234));
        EXPECT_EQ(1, GfxChip.hip_write(0x8, 0x1234));
        std::vector<std::string> writes;
        // Keeps the writes only, since the VxD path adds read-backs. Only the low byte goes out,
        // 0x34 of 0x1234, and register 8 is written once where 0xC is written twice.
        for (const auto& line : f.TakeLines())
            if (line[0] == 'W')
                writes.push_back(line);
        EXPECT_EQ(
            L({"W reg 0000000C 00000034", "W reg 0000000C 00000034", "W reg 00000008 00000034"}),
            writes)
            << vxd;
        f.Sim().Module(0).Write(0x4, 0xABCD);
        // A read is cut to the low byte as well: 0xABCD gives 0xCD.
        EXPECT_EQ(0xCD, GfxChip.hip_read(0x4));
        EXPECT_EQ(L({"R reg 00000004 0000ABCD"}), f.Lines());
    }
}

TEST(ModuleSelection, AfterDiscoveryTouchesOnlyTheModuleChosen) {
    SimConfig c = Vxd();
    c.modules = 3;
    SimBoard f(c);
    ASSERT_TRUE(f.Attach());
    f.Sim().GetTrace().Clear();
    GfxChip.SetModuleToTest(1);
    // Every configuration request names module 1.
    for (const auto& line : f.Lines()) {
        if (line.rfind("IOCTL 0A", 0) == 0 || line.rfind("IOCTL 0B", 0) == 0) {
            // The module number follows the eight characters of "IOCTL 0A", so nine characters
            // from position 8 are the space and the eight digits.
            EXPECT_EQ(" 00000001", line.substr(8, 9)) << line;
        }
    }
    EXPECT_EQ(L({"R cfg 00070008 04800002", "R cfg 00070000 000A1011", "R cfg 0007002C 40871011",
                 "R cfg 00070004 02800000", "W cfg 00070004 02800006"}),
              [&] {
                  std::vector<std::string> access;
                  // Drops the driver requests and leaves the five accesses they carried: three
                  // identity reads, then the read and write that turn 02800000 into 02800006.
                  for (const auto& line : f.Lines())
                      if (line.rfind("IOCTL", 0) != 0)
                          access.push_back(line);
                  return access;
              }());
    EXPECT_EQ(0x6u, f.Sim().Module(1).CommandStatus() & 0x6);
    EXPECT_EQ(0x0u, f.Sim().Module(0).CommandStatus() & 0x6);
    // Moving to module 2 on Windows 95 turns module 1's memory and bus
    // mastering off again.
    GfxChip.SetModuleToTest(2);
    EXPECT_EQ(0x0u, f.Sim().Module(1).CommandStatus() & 0x6);
    EXPECT_EQ(0x6u, f.Sim().Module(2).CommandStatus() & 0x6);
    EXPECT_EQ(2, GfxChip.GetModuleToTest());
    // The simulated modules sit in consecutive slots, with module 0 at 0x0B, so module 2 is at
    // 0x0D.
    EXPECT_EQ(0x0D, GfxChip.GetPciBusSlot());
}

TEST(ModuleSelection, NtKeepsThePreviousModuleEnabled) {
    SimBoard f;
    f.Select(0);
    GfxChip.SetModuleToTest(0);
    // The identity and the enabling of the module chosen; nothing disables
    // the one selected before.
    EXPECT_EQ(L({"R cfg 00070008 04800002", "R cfg 00070000 000A1011", "R cfg 0007002C 40871011",
                 "R cfg 00070004 02800006", "W cfg 00070004 02800006"}),
              f.Lines());
    EXPECT_EQ(0x6u, f.Sim().Module(0).CommandStatus() & 0x6);
}

TEST(ModuleSelection, IndexOutsideTheTableIsRefused) {
    for (bool vxd : {false, true}) {
        SimBoard f(vxd ? Vxd() : SimConfig());
        f.Select(0);
        // -1 is the index while nothing is selected, but it cannot be chosen to deselect a module.
        // A refused index leaves module 0 current and, as checked below, touches no register.
        for (int k : {-1, 6, 100}) {
            GfxChip.SetModuleToTest(k);
            EXPECT_EQ(0, GfxChip.GetModuleToTest()) << k;
        }
        EXPECT_TRUE(f.Lines().empty());
    }
}

TEST(Accessors, DetectedStateAndSetters) {
    SimConfig c;
    c.pass = 1;
    c.subsystemId = 0x12345678;
    SimBoard f(c);
    f.Select();
    EXPECT_EQ(1, GfxChip.GetSlotsFound());
    EXPECT_EQ(0, GfxChip.GetModuleToTest());
    EXPECT_EQ(0x000A1011, GfxChip.GetModuleDeviceType());
    EXPECT_EQ(0x12345678, GfxChip.GetModuleSubsystemType());
    EXPECT_EQ(1, GfxChip.GetChipPass());
    EXPECT_EQ(1, GfxChip.GetWindowsType());
    f.Sim().GetTrace().Clear();
    // The vendor is the low half of the subsystem dword, 0x5678 of 0x12345678. The trace was
    // cleared just before, so the line below proves a new read rather than a stored value.
    EXPECT_EQ(0x5678, GfxChip.GetChipVendor()); // read now
    EXPECT_EQ(L({"R cfg 0007002C 12345678"}), f.Lines());
    GfxChip.SetDramSize(0x200000);
    GfxChip.SetMicrocodeFileType(1);
    GfxChip.SetBurstMode(1);
    GfxChip.SetCaptureBoth(1);
    CDriver_data d;
    GfxChip.GetDriverData(&d);
    EXPECT_EQ(0x200000, d.dramSize);
    EXPECT_EQ(1, d.microcodeFileType);
    EXPECT_EQ(1, d.burstMode);
    EXPECT_EQ(1, d.captureBoth);
    EXPECT_EQ(0x200000, GfxChip.GetDramSize());
    // Compares the whole structure, so the copy must carry every field and not just the four set
    // above.
    EXPECT_EQ(0, std::memcmp(&d, &f.Data(), sizeof d));
    // Getters read GfxChip whatever object they are called on.
    CChip other;
    EXPECT_EQ(0x200000, other.GetDramSize());
    EXPECT_EQ(GfxChip.GetVxDPtr(), other.GetVxDPtr());
}

TEST(Accessors, ChipVendorAsksTheDriverOnWindows95) {
    SimConfig c = Vxd();
    c.subsystemId = 0xBEEF1011;
    SimBoard f(c);
    f.Select();
    EXPECT_EQ(0x1011, GfxChip.GetChipVendor());
    // The same read as behind NT, here followed by the driver request that served it: module 0,
    // offset 0x2C, four bytes returned.
    EXPECT_EQ(L({"R cfg 0007002C BEEF1011", "IOCTL 0A 00000000 0000002C -> 4 BEEF1011"}),
              f.Lines());
}

TEST(Accessors, BusSlotWithoutModuleIsMinusOne) {
    SimBoard f(Vxd());
    ASSERT_TRUE(f.Attach());
    // Attaching finds the module but selects none, so there is no slot to report yet.
    EXPECT_EQ(-1, GfxChip.GetPciBusSlot());
    GfxChip.SetModuleToTest(0);
    EXPECT_EQ(0x0B, GfxChip.GetPciBusSlot());
}

TEST(Accessors, MicrocodeFilenameTable) {
    SimBoard f;
    struct Case {
        int pass;
        int standard;
        const char* name;
    } cases[] = {
        {2, 1, "Microcode\\mpgenr"},
        {2, 0, "Microcode\\mpgens"},
        {2, 3, "Microcode\\mpgepr"},
        {1, 0, "Microcode\\mpegenc_p1_n_s"},
        {1, 2, "Microcode\\mpegenc_p1_p_s"},
        {0, 3, "pr"},
        {0, 0, "ns"},
        {3, 0, ""}, // outside the table: no name
        {2, 4, ""},
        {-1, 0, ""},
        {1, -1, ""},
    };
    for (const Case& c : cases) {
        f.Data().chipPass = c.pass;
        f.Data().videoStandard = c.standard;
        // A pair outside the table must give an empty string and never null, so callers can use
        // the result as a string without a check.
        ASSERT_NE(nullptr, GfxChip.GetMicrocodeFilename());
        EXPECT_STREQ(c.name, GfxChip.GetMicrocodeFilename()) << c.pass << "/" << c.standard;
    }
}

TEST(Interrupts, HaveNoEffect) {
    SimBoard f;
    f.Select();
    GfxChip.enable_interrupt(1);
    GfxChip.disable_interrupt(1);
    // Neither call may reach the board, on a module that is selected and would answer.
    EXPECT_TRUE(f.Lines().empty());
}

TEST(BtDecoderType, FromTheIdRegisterNibble) {
    struct Case {
        // Only the upper nibble decides: 0x72 and 0x70 both give 2, and the low F of 0x2F changes
        // nothing.
        int id;
        int revision;
    } cases[] = {{0x72, 2}, {0x2F, 0}, {0x60, 1}, {0xC0, 3}, {0xE5, 4}, {0x70, 2}};
    for (const Case& c : cases) {
        SimConfig config;
        config.btId = c.id;
        SimBoard f(config);
        f.Select();
        // The decoder type must not be 0, which ends the query early, as the last part of this
        // test shows.
        f.Data().decoderType = 3;
        GfxChip.iic_reset();
        GfxChip.iic_set_slave("iic_bt819");
        EXPECT_EQ(c.revision, GfxChip.GetBtDecoderType()) << std::hex << c.id;
    }
    SimBoard f;
    f.Select();
    f.Data().decoderType = 0;
    EXPECT_EQ(0, GfxChip.GetBtDecoderType());
    // 0 is also a valid answer, for id 0x2F above, so the empty trace is what shows that the
    // decoder was not asked.
    EXPECT_TRUE(f.Lines().empty());
}
