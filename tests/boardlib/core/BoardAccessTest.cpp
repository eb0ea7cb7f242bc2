// Registers, DRAM, blocks, pair lists, the checksum and configuration space
// on both board access paths.
#include "SimBoard.h"

using boardsim::SimConfig;

namespace {

// Drives the global GfxChip against a simulated board and compares the trace lines its calls
// leave, so address, order and read-back are checked as well as returned values. The parameterized
// tests run on two driver paths, false for the plain SimConfig (Windows NT) and true for Vxd()
// (Windows 95), and branch on Win95() where the traffic differs. Tests select a module first where
// an access has to reach the bus, and clear the trace after any set-up traffic that must not
// count.
class BothPaths : public testing::TestWithParam<bool> {
protected:
    BothPaths() : f(GetParam() ? Vxd() : SimConfig()) {}
    bool Win95() const { return GetParam(); }
    SimBoard f;
};

// Gives the two instances readable name suffixes in place of gtest's default numbers.
std::string PathName(const testing::TestParamInfo<bool>& info) {
    return info.param ? "Windows95" : "WindowsNT";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Paths, BothPaths, testing::Bool(), PathName);

TEST_P(BothPaths, ShadowMapKeepsGemRegisterWritesOnly) {
    f.Select();
    struct Case {
        std::int32_t offset;
        bool kept;
    } cases[] = {
        {0x1400004, true},
        {0x1400000, true},
        {0x14001FC, true},
        {0x1400200, false},
        {0x13FFFFC, false},
        {0xE0004, false},
        {std::int32_t(0xF1400008), true}, // bits 28-31 do not count
    };
    // Just past the shadowed registers the module has nothing the model knows.
    f.expectedUnimplemented = 1;
    for (const Case& c : cases) {
        // Adding the offset gives each register its own value, so a lookup that found a
        // neighbour's entry would not match.
        GfxChip.write_reg(c.offset, 0x1234 + c.offset);
        std::uint32_t value = 0;
        EXPECT_EQ(c.kept, GfxChip.RegisterShadow().Lookup(std::uint32_t(c.offset), &value))
            << std::hex << c.offset;
        if (c.kept) {
            EXPECT_EQ(std::uint32_t(0x1234 + c.offset), value);
        }
    }
    GfxChip.write_reg(0x1400004, 5); // replaces
    std::uint32_t value = 0;
    ASSERT_TRUE(GfxChip.RegisterShadow().Lookup(0x1400004, &value));
    EXPECT_EQ(5u, value);
    // The four are 0x1400000, 0x1400004, 0x1400008 (written as 0xF1400008) and 0x14001FC; the
    // second write to 0x1400004 added no entry.
    EXPECT_EQ(4u, GfxChip.RegisterShadow().GetCount());
}

TEST(ShadowMap, IsKeptInTheObjectCalled) {
    SimBoard f;
    f.Select();
    // This object never selects a module. The selection is shared by the objects, but the shadow
    // map is not.
    CChip other;
    other.write_reg(0x1400010, 9);
    EXPECT_TRUE(other.RegisterShadow().Lookup(0x1400010, nullptr));
    EXPECT_FALSE(GfxChip.RegisterShadow().Lookup(0x1400010, nullptr));
    // ... while the write itself went to GfxChip's module.
    EXPECT_EQ(9u, f.Sim().Module(0).Peek(0x1400010));
}

TEST_P(BothPaths, SingleAccessesClearBitsZeroAndOneBlocksKeepThem) {
    f.Select();
    f.Sim().Module(0).Write(0xE0008, 0);
    // Bits 0-1 are cleared here, so 0xE000B goes out as 0xE0008; the one-word block read below
    // sends 0xE000B unchanged.
    GfxChip.read_reg(0xE000B);
    // DRAM shows on the bus from 0x1000000 up: offset 7 loses its low two bits and becomes
    // 0x1000004.
    GfxChip.write_dram(0x7, 1);
    std::int32_t word = 0;
    GfxChip.read_reg_block(0xE000B, 1, &word);
    GfxChip.read_ram_block(0x6, 1, &word);
    auto lines = f.Lines();
    std::vector<std::string> addresses;
    // A line ends in a space and eight hex digits; without those 9 characters only direction, kind
    // and address are compared.
    for (const auto& line : lines)
        addresses.push_back(line.substr(0, line.size() - 9));
    // The DRAM write is not read back on either path.
    EXPECT_EQ(L({"R reg 000E0008", "W dram 01000004", "R reg 000E000B", "R dram 01000006"}),
              addresses);
}

TEST_P(BothPaths, Windows95ReadsBackRegisterWritesOnly) {
    f.Select();
    GfxChip.SelectVideoPort(); // the I2C controller answers behind the video port only
    f.Sim().GetTrace().Clear();
    GfxChip.write_reg(0xE0028, 0x00C10000);
    GfxChip.write_dram(0, 0x55);
    // Bit 24 is clear here, yet this write is not read back on Windows 95 either.
    GfxChip.write_reg(0x800004, 0x66);
    GfxChip.write_reg(0x1400004, 0x77); // bit 24: no read-back either
    auto lines = f.Lines();
    std::vector<std::string> expected = {"W reg 000E0028 00C10000"};
    // The low byte 81 was not in the value written: it is the controller's own status, so the
    // read-back really goes to the device.
    if (Win95())
        expected.push_back("R reg 000E0028 00C10081");
    expected.insert(expected.end(), {"W dram 01000000 00000055", "W reg 00800004 00000066",
                                     "W reg 01400004 00000077"});
    EXPECT_EQ(expected, lines);
}

TEST_P(BothPaths, RegisterBlockWrite) {
    f.Select();
    std::int32_t words[3] = {1, 2, 3};
    GfxChip.write_reg_block(0xF0000, 3, words);
    std::vector<std::string> expected;
    // NT hands the block over once, so the transfer line comes a single time, ahead of the word
    // writes that the module sees.
    if (!Win95()) // one transfer of 12 bytes
        expected.push_back("XFER W 000F0000 12");
    for (int i = 0; i < 3; ++i) {
        std::string a = boardsim::Trace::Hex8(0xF0000 + 4 * i);
        std::string v = boardsim::Trace::Hex8(i + 1);
        expected.push_back("W reg " + a + " " + v);
        if (Win95()) // word by word, each read back
            expected.push_back("R reg " + a + " " + v);
    }
    EXPECT_EQ(expected, f.Lines());
    std::int32_t back[3] = {};
    GfxChip.read_reg_block(0xF0000, 3, back);
    EXPECT_EQ(2, back[1]);
    GfxChip.write_ram_block(0x10, 3, words);
    GfxChip.read_ram_block(0x10, 3, back);
    EXPECT_EQ(3, back[2]);
    // Offset 0x10 plus two words is 0x18, which the module holds at 0x1000000 + 0x18.
    EXPECT_EQ(3u, f.Sim().Module(0).Peek(0x1000018));
}

TEST_P(BothPaths, CountsOfZeroOrLessTransferNothing) {
    // Select leaves the trace empty, and the check after the loop relies on it: a line found there
    // could only come from the calls in the loop.
    f.Select();
    std::int32_t words[2] = {7, 7};
    // A complete pair, so that a call which ignored its count would write 1 to 0xE0004 and show in
    // the trace.
    int pairs[2] = {0xE0004, 1};
    for (std::int32_t n : {0, -1}) {
        GfxChip.read_reg_block(0, n, words);
        GfxChip.write_reg_block(0, n, words);
        GfxChip.read_ram_block(0, n, words);
        GfxChip.write_ram_block(0, n, words);
        GfxChip.write_reg_pairs(pairs, n, 3);
        EXPECT_EQ(0, GfxChip.Checksum(0, n));
    }
    EXPECT_TRUE(f.Lines().empty());
    EXPECT_EQ(7, words[0]);
}

TEST_P(BothPaths, ChecksumWrapsAround) {
    f.Select();
    // 0xFFFFFFFF + 2 is 0x100000001; the sum keeps the low 32 bits, which gives 1.
    std::int32_t words[2] = {std::int32_t(0xFFFFFFFF), 2};
    GfxChip.write_ram_block(0x100, 2, words);
    f.Sim().GetTrace().Clear();
    EXPECT_EQ(1, GfxChip.Checksum(0x100, 2));
    EXPECT_EQ(L({"R dram 01000100 FFFFFFFF", "R dram 01000104 00000002"}), f.Lines());
}

TEST_P(BothPaths, PairListWithPortDelays) {
    f.Select();
    int pairs[4] = {0xF8000, 0x10, 0xF0100, 0xABCD};
    // The count is in pairs, not in ints: 2 covers all four elements. The delay of 3 gives three
    // port accesses after each pair on Windows 95 and has no effect on NT.
    GfxChip.write_reg_pairs(pairs, 2, 3);
    std::vector<std::string> expected;
    for (int i = 0; i < 2; ++i) {
        std::string a = boardsim::Trace::Hex8(std::uint32_t(pairs[2 * i]));
        std::string v = boardsim::Trace::Hex8(std::uint32_t(pairs[2 * i + 1]));
        expected.push_back("W pairs " + a + " " + v);
        if (Win95()) {
            expected.push_back("R pairs " + a + " " + v);
            expected.insert(expected.end(), {"PORT", "PORT", "PORT"});
        }
    }
    EXPECT_EQ(expected, f.Lines());
    // No base is added, and bits 0-1 stay as given.
    f.Sim().GetTrace().Clear();
    // If the base were added, 0xE0006 would show as 0xE0106; if the low bits were cleared, as
    // 0xE0004.
    CChipTestAccess::Segment(GfxChip, 0).registerBase = 0x100;
    int odd[2] = {0xE0006, 1};
    GfxChip.write_reg_pairs(odd, 1, 0);
    EXPECT_EQ("W pairs 000E0006 00000001", f.Lines().at(0));
    EXPECT_EQ(Win95() ? 2u : 1u, f.Lines().size()); // delay 0 adds no step
}

TEST(ConfigSpace, NtReadsTheCurrentModuleWhateverTheModuleArgument) {
    SimBoard f;
    f.Select(0);
    // Module 3 is asked for while module 0 is selected, and the read still goes to the selected
    // one. The mask keeps the low four bits of 0x04800002.
    EXPECT_EQ(2, GfxChip.cfg_read(3, 8) & 0xF);
    EXPECT_EQ(L({"R cfg 00070008 04800002"}), f.Lines());
}

TEST(ConfigSpace, Windows95AsksTheDriverForTheGivenModule) {
    SimConfig c = Vxd();
    c.modules = 3;
    SimBoard f(c);
    f.Select(0);
    // The read carries module 2 in its request. The write has no module argument and goes to the
    // selected module 0.
    GfxChip.cfg_read(2, 0x2C);
    GfxChip.cfg_write(0x3C, 0x105);
    EXPECT_EQ(L({"R cfg 0007002C 40871011", "IOCTL 0A 00000002 0000002C -> 4 40871011",
                 "W cfg 0007003C 00000105", "IOCTL 0B 00000000 0000003C 00000105 -> 4 00000000"}),
              f.Lines());
    // A module the driver does not know answers nothing: 0.
    EXPECT_EQ(0, GfxChip.cfg_read(5, 0));
}

TEST(ConfigSpace, NtConfigWriteGoesThroughTheRegisterPath) {
    SimBoard f;
    f.Select(0);
    GfxChip.cfg_write(0x3C, 0x10B);
    EXPECT_EQ(L({"W cfg 0007003C 0000010B"}), f.Lines());
}

TEST(PciFind, NtNeverAsksWindows95AsksRequest9) {
    {
        SimBoard f;
        f.Select();
        // The same device is found on Windows 95 below, so a 0 from NT does not mean that the
        // device is absent.
        EXPECT_EQ(0, GfxChip.pci_find(0x1011, 0x000A));
        EXPECT_TRUE(f.Lines().empty());
    }
    {
        SimBoard f(Vxd());
        f.Select();
        EXPECT_EQ(1, GfxChip.pci_find(0x1011, 0x000A));
        EXPECT_EQ(0, GfxChip.pci_find(0x1011, 0x0009));
        EXPECT_EQ(L({"IOCTL 09 00001011 0000000A -> 4 00000001",
                     "IOCTL 09 00001011 00000009 -> 4 00000000"}),
                  f.Lines());
    }
}

TEST_P(BothPaths, WithoutASelectedModuleNothingReachesTheModule) {
    ASSERT_TRUE(f.Attach()); // discovery leaves no module selected
    f.Sim().GetTrace().Clear();
    EXPECT_EQ(std::int32_t(0xFFFFFFFF), GfxChip.read_reg(0xE0000));
    EXPECT_EQ(std::int32_t(0xFFFFFFFF), GfxChip.read_dram(0));
    GfxChip.write_reg(0xE0004, 1);
    GfxChip.write_dram(0, 1);
    std::int32_t words[2] = {5, 5};
    GfxChip.read_reg_block(0, 2, words);
    EXPECT_EQ(std::int32_t(0xFFFFFFFF), words[1]);
    // A checksum without a module is 0. It is not -2, the sum of two all-ones words that a failed
    // transfer gives in FailedNtTransferReadsAllOnes.
    EXPECT_EQ(0, GfxChip.Checksum(0, 2));
    EXPECT_TRUE(f.Lines().empty());
    EXPECT_FALSE(GfxChip.RegisterShadow().GetCount());
}

TEST_P(BothPaths, WriteMemAndReadMemAreWindows95Only) {
    f.Select();
    // Both calls address the module through the current selector, so the test puts module 0's
    // selector there itself.
    CChipTestAccess::Data(GfxChip).currentSelector = f.Sim().SelectorOf(0);
    GfxChip.write_mem(0xE0004, 3);
    std::int32_t value = GfxChip.read_mem(0xE0004);
    if (Win95()) {
        EXPECT_EQ(3, value);
        // One line for each call: unlike write_reg, write_mem does not read the register back.
        EXPECT_EQ(2u, f.Lines().size());
    } else {
        // On NT the answer is 0, not the all ones of a register read that fails.
        EXPECT_EQ(0, value);
        EXPECT_TRUE(f.Lines().empty());
    }
}

TEST(BusAccess, FailedNtTransferReadsAllOnes) {
    SimBoard f;
    f.Select();
    // The module stays selected, so the calls below get as far as the transfer and fail there.
    platform::CloseDriverHandle(f.Data().driverHandle); // the driver went away
    EXPECT_EQ(std::int32_t(0xFFFFFFFF), GfxChip.read_reg(0xE0000));
    std::int32_t words[2] = {0, 0};
    GfxChip.read_ram_block(0, 2, words);
    EXPECT_EQ(std::int32_t(0xFFFFFFFF), words[0]);
    // Both words read as 0xFFFFFFFF, that is -1, and their sum is -2: a failed transfer is summed
    // like data and not reported as an error.
    EXPECT_EQ(-2, GfxChip.Checksum(0, 2));
}

TEST(BusAccess, RegisterAndDramBasesAreAdded) {
    SimBoard f;
    f.Select();
    // 0xE0000 + 0x0C gives 0xE000C on the bus. The DRAM read does not get this base: 0x20 still
    // shows as 0x1000020.
    CChipTestAccess::Segment(GfxChip, 0).registerBase = 0xE0000;
    GfxChip.write_reg(0x0C, 1);
    GfxChip.read_dram(0x20);
    EXPECT_EQ(L({"W reg 000E000C 00000001", "R dram 01000020 00000000"}), f.Lines());
}
