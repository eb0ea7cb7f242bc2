// Module discovery, the ten-step sequence, the control registers, the
// detection steps and memory sizing.
#include <gtest/gtest.h>

#include <cstring>

#include "Fixture.h"
#include "SimBoard.h"
#include "platform/MessageSink.h"

using namespace bringup_test;

namespace {

// Runs the bring-up library against a simulated board and compares the recorded register accesses,
// delays and messages with what is expected. A test makes a SimBoard, with a module selected or
// only discovered, presets registers where it needs known bits, and calls Clear() when the record
// must start empty. It then calls one step or the whole init_output on the chip object and reads
// Lines() and the recorder's messages. Messages are compared with their flags: step names carry
// kInfo, while results, refusals and warnings carry kWarning.
constexpr unsigned kInfo = platform::kMbSetForeground | platform::kMbIconInformation;
constexpr unsigned kWarning = platform::kMbSetForeground | platform::kMbIconExclamation;

// The order is the order of the steps and the index is the step number less one, so step(3) below
// expects the message of the fourth step.
const std::vector<std::string> kStepNames = {
    "Soft Reset And Shut Down Video",
    "CSR Registers",
    "Load Control Store",
    "Size Memory",
    "IIC Master Controller (8584)",
    "Video Decoder",
    "Video Encoder",
    "Load AD2171/AD2181 DSP Microcode",
    "Shut Off Video and Done Initialization",
    "Initialize GEM registers",
};

// Bring-up without microcode, encoder or messages: just the registers.
void PlainBringUp(int standard, int option = 0) {
    // The first argument asks for microcode, the fifth is the GEM flag that also allows the
    // encoder probe, and the sixth turns the diagnostic messages on. The DSP step still looks for
    // its own file with all of them 0.
    GfxChip.init_output(0, standard, option, 0, 0, 0, 0);
}

} // namespace

TEST(ModuleSize, CountsModulesAndLeavesNoneSelected) {
    struct Case {
        const char* options;
        int found;
    };
    const Case cases[] = {
        {"modules=3", 1}, // the NT driver always shows one module
        {"", 1},
    };
    for (const Case& c : cases) {
        SimBoard board(Config(c.options), kDiscover);
        EXPECT_EQ(c.found, GfxChip.ModuleSize()) << c.options;
        // Counting selects nothing. A caller has to pick a module with SetModuleToTest before
        // init_output, which otherwise refuses to run.
        EXPECT_EQ(-1, GfxChip.GetModuleToTest());
        EXPECT_EQ(0x000A1011, GfxChip.GetModuleDeviceType());
    }
    boardsim::SimConfig vxd = Config("modules=3,pass=1");
    vxd.personality = boardsim::Personality::kVxd;
    SimBoard board(vxd, kDiscover);
    EXPECT_EQ(3, GfxChip.ModuleSize());
    EXPECT_EQ(3, GfxChip.GetSlotsFound());
    EXPECT_EQ(-1, GfxChip.GetModuleToTest());
    EXPECT_EQ(0, GfxChip.GetWindowsType());
    EXPECT_EQ(1, GfxChip.GetChipPass());
    CDriver_data data;
    GfxChip.GetDriverData(&data);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(board.sim.SelectorOf(k), data.moduleSelector[k]) << k;
    EXPECT_EQ(0u, data.moduleSelector[3]);
    EXPECT_NE(0u, data.contigSelector);
    EXPECT_NE(0u, data.linearMemory);
    EXPECT_NE(0u, data.pciServices);
}

TEST(ModuleSize, NoDriverFindsNothing) {
    SimBoard board(Config("driver=no"), kDiscover);
    EXPECT_EQ(0, GfxChip.ModuleSize());
    EXPECT_EQ(-1, GfxChip.GetModuleToTest());
    ASSERT_FALSE(board.recorder.messages.empty());
    EXPECT_EQ("Kernel Driver Not Loaded...Use Service Manager To Install",
              board.recorder.messages.back().text);

    boardsim::SimConfig vxd = Config("");
    vxd.personality = boardsim::Personality::kVxd;
    // Here the driver is present but its PCI services are not, which must also end with no module
    // found and none selected.
    vxd.pciServices = false;
    SimBoard noServices(vxd, kDiscover);
    EXPECT_EQ(0, GfxChip.ModuleSize());
    EXPECT_EQ(-1, GfxChip.GetModuleToTest());
}

TEST(ModuleSize, ZeroSelectorEndsDiscoveryWithNoModuleSelected) {
    boardsim::SimConfig vxd = Config("modules=2");
    vxd.personality = boardsim::Personality::kVxd;
    SimBoard board(vxd, kDiscover);
    // The answer to control code 4 is cut to no bytes after the board has been made, so the
    // ModuleSize call below is the one that meets it. Both modules are present, yet the count is 0
    // because the first selector is already zero.
    board.sim.answerBytes[4] = 0; // "Get_PCI_SelBR0" answers nothing: selector 0
    EXPECT_EQ(0, GfxChip.ModuleSize());
    EXPECT_EQ(-1, GfxChip.GetModuleToTest());
    // The first module's selector ended the walk: the second was never asked for.
    const auto lines = board.Lines();
    EXPECT_EQ(1u, CountPrefix(lines, "IOCTL 04 "));
    EXPECT_EQ(0u, CountPrefix(lines, "IOCTL 0C "));
}

TEST(Bringup, ControlRegistersByChipPassAndStandard) {
    struct Case {
        int pass;
        int standard;
        int option;
        std::uint32_t vertical;
        std::uint32_t window;
        std::uint32_t setBits; // of the video control value written in step 2
        std::uint32_t clearBits;
    };
    constexpr std::uint32_t b6 = 1u << 6, b8 = 1u << 8, b9 = 1u << 9, b10 = 1u << 10,
                            b11 = 1u << 11, b7 = 1u << 7;
    // Standards 2 and 3 add 48 to the vertical value: 252 becomes 300 on pass 1, and 0x102 becomes
    // 0x132 on pass 0. Pass 2 has 0x2400 on top, so 0x102 becomes 0x2502. For the window, 4 << 26
    // is 0x10000000 and 644 << 16 is 0x02840000, together 0x12840000 for standard 0; standard 2
    // has 772 in place of 644, and standards 1 and 3 share 0x32CC0000. In these rows option 1 goes
    // with bit 6 on pass 1 and with bit 8 on the other passes.
    const Case cases[] = {
        {1, 0, 1, 252, (4u << 26) | (644u << 16), b6 | b8 | b10, 0x3F | b7 | b9 | b11},
        {1, 2, 0, 300, 0x13040000, b8 | b10, 0x3F | b6 | b7 | b9 | b11},
        {2, 0, 1, 0x2502, (4u << 26) | (644u << 16), b8, 0xFF | b9 | b10 | b11},
        {2, 3, 0, 0x2532, 0x32CC0000, 0, 0xFF | b8 | b9 | b10 | b11},
        {2, 1, 0, 0x2502, 0x32CC0000, 0, 0xFF | b8 | b9 | b10 | b11},
        {0, 1, 0, 0x102, 0x32CC0000, 0, 0xFF | b8 | b9 | b10 | b11},
        {0, 2, 1, 0x132, 0x13040000, b8, 0xFF | b9 | b10 | b11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pass " + std::to_string(c.pass) + " standard " + std::to_string(c.standard));
        SimBoard board(Config("pass=" + std::to_string(c.pass)), kDiscoverAndSelect);
        // Stray bits in the register before the bring-up.
        board.Module().Write(0xE0000, 0xFFF);
        // Bits 0 to 11 are all set beforehand, so the clearBits check passes only if the bring-up
        // really clears them and does not just leave them alone.
        PlainBringUp(c.standard, c.option);
        const auto lines = board.Lines();
        EXPECT_EQ(std::vector<std::uint32_t>{c.vertical}, WritesTo(lines, "reg", 0xE000C));
        EXPECT_EQ(std::vector<std::uint32_t>{c.window}, WritesTo(lines, "reg", 0xE0010));
        EXPECT_EQ(std::vector<std::uint32_t>{c.window}, WritesTo(lines, "reg", 0xE0018));
        // Soft reset, control registers, shut-down: the second write is step 2's.
        const auto control = WritesTo(lines, "reg", 0xE0000);
        ASSERT_EQ(3u, control.size());
        EXPECT_EQ(c.setBits, control[1] & c.setBits);
        EXPECT_EQ(0u, control[1] & c.clearBits);
        // The capture enable is bit 7 on pass 1 and bit 9 on the other passes, so the bit to look
        // at depends on the chip.
        EXPECT_EQ(0u, control[0] & (c.pass == 1 ? b7 : b9)); // capture off in the soft reset
        // Step 2 writes 0xE000C, then 0xE0018, then 0xE0010, then 0 to 0xE0004.
        const auto window =
            Only(lines, {"W reg 000E000C", "W reg 000E0018", "W reg 000E0010", "W reg 000E0004"});
        // The whole list is compared, so an extra write to one of these four registers, or a
        // different order, fails. The first two zeros come before step 2.
        EXPECT_EQ((std::vector<std::string>{
                      "W reg 000E0004 00000000", "W reg 000E0004 00000000",
                      "W reg 000E000C " + Hex8(c.vertical), "W reg 000E0018 " + Hex8(c.window),
                      "W reg 000E0010 " + Hex8(c.window), "W reg 000E0004 00000000"}),
                  window);
    }
}

TEST(Bringup, EnablesMemoryAndBusMasterFirst) {
    SimBoard board({}, kDiscoverAndSelect);
    PlainBringUp(0);
    const auto lines = board.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ("R cfg 00070004 02800006", lines[0]);
    // The low half, 0006, is the PCI command register with memory space (2) and bus master (4) on.
    // The high half is the 0280 just read with F001 added, giving F281. Memory space has to be on
    // before the module can answer the register accesses that follow.
    EXPECT_EQ("W cfg 00070004 F2810006", lines[1]);
}

TEST(Bringup, SoftResetPulsesTheModuleReset) {
    SimBoard board({}, kDiscoverAndSelect);
    // The presets show which bits the reset keeps. In 0x700F8 the 9 survives while bit 31 goes up
    // and down again; in 0xF8000 the AB is cleared and the 2 stays; in 0xE0000 bit 9 is cleared,
    // turning 80001200 into 80001000.
    board.Module().Write(0x700F8, 0x00000009);
    board.Module().Write(0xF8000, 0x00AB0002);
    board.Module().Write(0xE0000, 0x00000200);
    board.Clear();
    // This object has had no discovery or selection of its own, yet its reset reaches the selected
    // module, so the selection is not held in GfxChip alone.
    CChip other;
    other.init_soft_reset();
    EXPECT_EQ((std::vector<std::string>{
                  "R reg 000E0000 80001200", "W reg 000E0000 80001000", "W reg 000E0004 00000000",
                  "DELAY ms 100", "R cfg 000700F8 00000009", "W cfg 000700F8 80000009",
                  "R reg 000F8000 00AB0002", "W reg 000F8000 00000002", "W cfg 000700F8 00000009"}),
              board.Lines());
    EXPECT_EQ(1u, board.Module().ResetPulses());
    EXPECT_EQ(0, other.StatusWord());
}

TEST(Bringup, DecoderTypeFromTheVideoControlBits) {
    struct Case {
        const char* decoder;
        int type;
        bool warning;
    };
    // Bits that match no decoder fall back to type 3, the same number as the Bt819, so the warning
    // is the only thing that tells the two apart.
    const Case cases[] = {
        {"saa7111", 0, false}, {"saa7110", 1, false}, {"bt819", 3, false}, {"badbits", 3, true}};
    ScratchFolder folder;
    folder.CopySamples(BOARD_SAMPLES_DIR);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decoder);
        SimBoard board(Config(std::string("decoder=") + c.decoder), kDiscoverAndSelect);
        PlainBringUp(0);
        EXPECT_EQ(c.type, GfxChip.GetDecoderType());
        if (c.warning) {
            // Shown although the diagnostic messages are off.
            EXPECT_EQ((std::vector<Message>{
                          {"Get the Video Type", "Video Decoder Bits Incorrect 0x1000", kWarning}}),
                      board.recorder.messages);
        } else {
            EXPECT_TRUE(board.recorder.messages.empty());
        }
    }
}

TEST(Bringup, EncoderProbedOnlyWithTheGemFlag) {
    struct Case {
        const char* options;
        int gem;
        int encoder;
    };
    // The third row has an encoder on the board but no GEM flag, so it must stay at -1, not found
    // because not looked for. In the last row the encoder is there but does not acknowledge
    // address 0x54, which counts as none.
    const Case cases[] = {
        {"encoder=adv7176", 1, 0},
        {"encoder=saa7185", 1, 1},
        {"encoder=adv7176", 0, -1},
        // A Bt819 answers 0x88 while no encoder sits there, so these use an SAA7111.
        {"encoder=none,decoder=saa7111", 1, -1},
        {"encoder=adv7176,nack=0x54,decoder=saa7111", 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        SimBoard board(Config(c.options), kDiscoverAndSelect);
        // Values other than zero are needed here: they show that the probe puts back what it found
        // and does not simply clear both registers.
        board.Module().Write(0x700F8, 0x00000002);
        board.Module().Write(0xF8000, 0x0C000000);
        board.Clear();
        if (c.gem) {
            EXPECT_EQ(c.encoder, GfxChip.DetermineEncoderType());
            // The port selection is undone afterwards.
            const auto lines = board.Lines();
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ("W cfg 000700F8 00000002", lines[lines.size() - 2]);
            EXPECT_EQ("W reg 000F8000 0C000000", lines.back());
        }
        GfxChip.init_output(0, 0, 0, 0, c.gem, 0, 0);
        EXPECT_EQ(c.encoder, GfxChip.GetEncoderType());
    }
}

TEST(Bringup, DspTypeFromTheHostInterfaceProbe) {
    struct Case {
        const char* options;
        int type;
        std::uint32_t moduleControl; // after the probe
    };
    // Each case starts with 0x3 in the module control. The AD2171 ends with 0, the AD2181 with 0x3
    // plus bit 3, which is 0xB. On pass 1 nothing is probed, so the 0x3 stays and the type is 0
    // although an AD2181 is fitted.
    const Case cases[] = {
        {"dsp=ad2171", 0, 0x0}, {"dsp=ad2181", 1, 0xB}, {"dsp=ad2181,pass=1", 0, 0x3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        SimBoard board(Config(c.options), kDiscoverAndSelect);
        board.Module().Write(0x700F8, 0x3);
        board.Clear();
        GfxChip.DetermineDspType();
        EXPECT_EQ(c.type, GfxChip.GetDspType());
        EXPECT_EQ(c.moduleControl, board.Module().ModuleControl());
        if (std::string(c.options).find("pass=1") != std::string::npos) {
            EXPECT_TRUE(board.Lines().empty()); // no probe on pass 1
        } else {
            const auto lines = board.Lines();
            EXPECT_EQ(
                (std::vector<std::string>{"W reg 0000001C 00000040", "W reg 00000000 12345678"}),
                Only(lines, {"W reg 0000001C", "W reg 00000000"}));
            EXPECT_EQ(2u, CountPrefix(lines, "R reg 00000018"));
        }
    }
}

TEST(Bringup, DspProbeAnswerMustBeExact) {
    // A host interface that holds a fixed answer in register 0x18.
    struct Case {
        std::uint32_t answer;
        int type;
    };
    // Only 0x12340001 means type 0. The next two answers differ from it by one in the high or the
    // low half and must already give type 1, as must an answer of zero, so neither half may be
    // left out of the comparison.
    const Case cases[] = {{0x12340001, 0}, {0x12350001, 1}, {0x12340002, 1}, {0x00000000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        SimBoard board(Config("dsp=ad2181"), kDiscoverAndSelect);
        board.Module().Write(0x18, c.answer);
        GfxChip.DetermineDspType();
        EXPECT_EQ(c.type, GfxChip.GetDspType());
        EXPECT_EQ(c.type == 1, (board.Module().ModuleControl() & 0x8) != 0);
    }
}

TEST(Bringup, MemorySizing) {
    struct Case {
        int mib;
        int size;
        const char* text;
    };
    const Case cases[] = {{1, 0x100000, "Memory Sized to 100000 "},
                          {2, 0x200000, "Memory Sized to 200000 "},
                          {4, 0x400000, "Memory Sized to 400000 "}};
    for (const Case& c : cases) {
        for (int diag : {0, 1}) {
            SCOPED_TRACE(std::to_string(c.mib) + " MiB, diag " + std::to_string(diag));
            SimBoard board(Config("dram=" + std::to_string(c.mib)), kDiscoverAndSelect);
            // init_memory_size takes no arguments and follows the diagnostic setting kept from the
            // last init_output, so this call is needed to set it. Clear then drops the accesses
            // and messages of the full bring-up.
            GfxChip.init_output(0, 0, 0, 0, 0, diag, 0);
            board.Clear();
            GfxChip.init_memory_size();
            EXPECT_EQ(c.size, GfxChip.GetDramSize());
            const auto lines = board.Lines();
            ASSERT_GE(lines.size(), 4u);
            // With the memory starting at 01000000, the first two writes go 4 bytes past the 2 MiB
            // and 1 MiB marks and the third to the very start. They are the same for all three
            // sizes.
            EXPECT_EQ("W dram 01200004 12345678", lines[0]);
            EXPECT_EQ("W dram 01100004 12345678", lines[1]);
            EXPECT_EQ("W dram 01000000 55555555", lines[2]);
            if (diag) {
                EXPECT_EQ((std::vector<Message>{{"Memory Sizing", c.text, kWarning}}),
                          board.recorder.messages);
            } else {
                EXPECT_TRUE(board.recorder.messages.empty());
            }
        }
    }
}

TEST(Bringup, DiagnosticMessagesInOrder) {
    ScratchFolder folder;
    folder.CopySamples(BOARD_SAMPLES_DIR);
    {
        SimBoard board({}, kDiscoverAndSelect);
        GfxChip.init_output(1, 0, 0, 0, 1, 0, 0);
        EXPECT_TRUE(board.recorder.messages.empty());
        // All ten steps ran: the last one wrote the GEM registers.
        EXPECT_EQ(4u, CountPrefix(board.Lines(), "W reg 000C00"));
    }
    SimBoard board(Config("gem=yes"), kDiscoverAndSelect);
    GfxChip.init_output(1, 0, 0, 0, 1, 1, 0);
    std::vector<Message> expected;
    auto step = [&](int i) { expected.push_back({"Chip Initialization ", kStepNames[i], kInfo}); };
    step(0);
    step(1);
    step(2);
    expected.push_back({"Microcode Loader",
                        "Microcode Load Microcode\\mpgens_1.dat 6 Address Data Pairs", kWarning});
    expected.push_back({"Microcode Loader",
                        "Microcode Load Microcode\\mpgens_1.dat Complete 6 Address Data Pairs",
                        kWarning});
    step(3);
    expected.push_back({"Memory Sizing", "Memory Sized to 400000 ", kWarning});
    for (int i : {4, 5, 6, 7})
        step(i);
    expected.push_back(
        {"Dsp Microcode Loader", "Dsp Microcode Load DspMicrocode\\2181.lod", kWarning});
    // The DSP loader shows the same text twice, unlike the microcode loader, whose second message
    // says Complete.
    expected.push_back(
        {"Dsp Microcode Loader", "Dsp Microcode Load DspMicrocode\\2181.lod", kWarning});
    step(8);
    step(9);
    EXPECT_EQ(expected, board.recorder.messages);
    // Each step name is shown before the step runs.
    const auto lines = board.Lines();
    // Messages are recorded among the accesses, so their place relative to the step's first write
    // can be checked.
    EXPECT_LT(IndexOf(lines, "MSG \"Chip Initialization \" \"Size Memory\""),
              IndexOf(lines, "W dram 01200004 12345678"));
}

TEST(Bringup, RefusedWithoutModuleOrWithAnUnknownStandard) {
    {
        SimBoard board(boardsim::SimConfig(), kDiscover); // discovered, none selected
        GfxChip.init_output(0, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(0u, CountPrefix(board.Lines(), "W ") + CountPrefix(board.Lines(), "R "));
        EXPECT_EQ((std::vector<Message>{{"Chip Initialization ",
                                         "No Module Selected, Initialization Not Done", kWarning}}),
                  board.recorder.messages);
    }
    // These are the nearest values outside 0 to 3, one on each side.
    for (int standard : {-1, 4}) {
        SimBoard board({}, kDiscoverAndSelect);
        GfxChip.init_output(0, 0, 0, 0, 0, 0, 0);
        CDriver_data before;
        GfxChip.GetDriverData(&before);
        board.Clear();
        // Every argument differs from the accepted call above, the I2C clock included, so a
        // refusal that came after even one of them had been stored could show up in the comparison
        // of the driver data below.
        GfxChip.init_output(1, standard, 1, 1, 1, 1, 1, 0x1C);
        EXPECT_EQ(0u, CountPrefix(board.Lines(), "W ") + CountPrefix(board.Lines(), "R "));
        EXPECT_EQ((std::vector<Message>{{"Chip Initialization ",
                                         "Video Standard " + std::to_string(standard) +
                                             " Out Of Range 0 to 3, Initialization Not Done",
                                         kWarning}}),
                  board.recorder.messages);
        CDriver_data after;
        GfxChip.GetDriverData(&after);
        EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before)) << "configuration unchanged";
    }
}

TEST(Bringup, EightArgumentFormSetsTheI2cClock) {
    SimBoard board({}, kDiscoverAndSelect);
    GfxChip.init_output(0, 0, 0, 0, 1, 0, 0, 0x1A);
    const auto lines = board.Lines();
    // iic_reset: control 0x20, then the clock value into the data register.
    const std::size_t es1 = IndexOf(lines, "W reg 000E0028 00200000");
    ASSERT_LT(es1 + 1, lines.size());
    EXPECT_EQ("W reg 000E0008 001A0000", lines[es1 + 1]);
    // The seven-argument form keeps the last value.
    board.Clear();
    // No clock is given here, and 0x1A is still written: the value is kept between calls and not
    // set back to a default.
    GfxChip.init_output(0, 0, 0, 0, 1, 0, 0);
    const auto again = board.Lines();
    const std::size_t next = IndexOf(again, "W reg 000E0028 00200000");
    ASSERT_LT(next + 1, again.size());
    EXPECT_EQ("W reg 000E0008 001A0000", again[next + 1]);
}

TEST(Bringup, RunsOnTheSelectedModuleOfTheVxd) {
    boardsim::SimConfig vxd = Config("modules=2");
    vxd.personality = boardsim::Personality::kVxd;
    SimBoard board(vxd, kDiscover);
    // The second module is chosen so that code falling back to index 0 would show up as a write on
    // the wrong module.
    GfxChip.SetModuleToTest(1);
    board.Clear();
    PlainBringUp(2);
    EXPECT_EQ(1u, board.sim.Module(1).Writes(0xE000C));
    EXPECT_EQ(0u, board.sim.Module(0).Writes(0xE000C));
    EXPECT_EQ(0x400000, GfxChip.GetDramSize());
}
