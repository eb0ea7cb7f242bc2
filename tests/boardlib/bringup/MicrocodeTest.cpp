// Microcode names and loading, raw and text, the busy poll, and the DSP
// loaders for both DSP types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Fixture.h"
#include "SimBoard.h"

using namespace bringup_test;

namespace {

// The loaders' boxes, failures and progress alike, carry exactly these flags; the tests compare
// them for equality.
constexpr unsigned kWarning = platform::kMbSetForeground | platform::kMbIconExclamation;

// Builds a raw microcode file, lowest byte first: 0x000F0000 becomes 00 00 0F 00. Two words make
// one address and data pair, but an odd word is allowed, for files with a tail.
std::string Raw(const std::vector<std::uint32_t>& words) {
    std::string out;
    for (std::uint32_t w : words) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((w >> (8 * i)) & 0xFF));
    }
    return out;
}

// Returns just the file names, in the order the opens failed; the prefix is 15 characters long.
// The title check leaves out the DSP loader, which reports its own failed opens with the same
// words under another title.
std::vector<std::string> FailedOpens(const MessageRecorder& recorder) {
    std::vector<std::string> out;
    for (const Message& m : recorder.messages) {
        if (m.text.rfind("Failed to Open ", 0) == 0 && m.title == "Microcode Loader")
            out.push_back(m.text.substr(15));
    }
    return out;
}

// Configures the module without running the loaders that the test looks at.
void Configure(int load, int standard, int burst, int diag = 0) {
    // This is a full bring-up with the GEM flag at 0, so it leaves trace lines and messages
    // behind. Tests that look at one loader call Clear after it.
    GfxChip.init_output(load, standard, 0, 0, 0, diag, burst);
}

} // namespace

TEST(Microcode, NamesByPassStandardFileTypeAndBurst) {
    struct Case {
        int pass;
        int standard;
        int fileType;
        int burst;
        std::vector<std::string> files; // what init_microcode looks for
    };
    // Standards 0 to 3 stand for n_s, n_r, p_s and p_r in the pass 1 names, and for ens, enr, eps
    // and epr in the pass 2 names. Part 2 is .bin whenever the file type is 1, but part 1 also
    // needs burst mode: type 1 without burst gives _1.dat and _2.bin.
    const Case cases[] = {
        {1, 2, 1, 1, {"Microcode\\mpegenc_p1_p_s_1.bin", "Microcode\\mpegenc_p1_p_s_2.bin"}},
        {1, 2, 1, 0, {"Microcode\\mpegenc_p1_p_s_1.dat", "Microcode\\mpegenc_p1_p_s_2.bin"}},
        {1, 2, 0, 1, {"Microcode\\mpegenc_p1_p_s_1.dat", "Microcode\\mpegenc_p1_p_s_2.dat"}},
        {2, 0, 0, 0, {"Microcode\\mpgens_1.dat", "Microcode\\mpgens_2.dat"}},
        {2, 1, 1, 1, {"Microcode\\mpgenr_1.bin", "Microcode\\mpgenr_2.bin"}},
        {2, 3, 1, 0, {"Microcode\\mpgepr_1.dat", "Microcode\\mpgepr_2.bin"}},
        {1, 0, 0, 0, {"Microcode\\mpegenc_p1_n_s_1.dat", "Microcode\\mpegenc_p1_n_s_2.dat"}},
        {1, 3, 0, 0, {"Microcode\\mpegenc_p1_p_r_1.dat", "Microcode\\mpegenc_p1_p_r_2.dat"}},
        {2, 2, 0, 0, {"Microcode\\mpgeps_1.dat", "Microcode\\mpgeps_2.dat"}},
    };
    ScratchFolder folder; // empty: every open fails and says which file
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files[1]);
        SimBoard board(Config("pass=" + std::to_string(c.pass)), kDiscoverAndSelect);
        // Must come before Configure: with the load flag set, bring-up already opens part 1 and
        // builds its name from this type.
        GfxChip.SetMicrocodeFileType(c.fileType);
        Configure(1, c.standard, c.burst);
        // The control store step looked for part 1 only.
        EXPECT_EQ(std::vector<std::string>{c.files[0]}, FailedOpens(board.recorder));
        board.Clear();
        GfxChip.init_microcode();
        // Both names are expected, in order: a failed part 1 does not keep init_microcode from
        // trying part 2.
        EXPECT_EQ(c.files, FailedOpens(board.recorder));
        for (const Message& m : board.recorder.messages)
            EXPECT_EQ(kWarning, m.flags);
    }
}

TEST(Microcode, LoadFlagZeroLoadsNothing) {
    ScratchFolder folder;
    // With the samples in place a load could succeed, so the load flag is what has to stop it.
    folder.CopySamples(BOARD_SAMPLES_DIR);
    for (int burst : {0, 1}) {
        SimBoard board({}, kDiscoverAndSelect);
        GfxChip.SetMicrocodeFileType(1);
        Configure(0, 0, burst, 1);
        GfxChip.init_microcode();
        GfxChip.init_control_store();
        // Only this title is ruled out. Diagnostics are on, and the DSP loader may report under
        // its own.
        for (const Message& m : board.recorder.messages)
            EXPECT_NE("Microcode Loader", m.title);
        // Part 1 of the samples writes to 0xF0000, either as a register write or as a pair, so
        // both routes are checked.
        EXPECT_EQ(0u, WritesTo(board.Lines(), "reg", 0xF0000).size());
        EXPECT_EQ(0u, CountPrefix(board.Lines(), "W pairs"));
    }
    // GfxChip is a global that other tests use too, so the file type is put back to text.
    GfxChip.SetMicrocodeFileType(0);
}

TEST(Microcode, RawFileOf20Bytes) {
    ScratchFolder folder;
    // Five words are 20 bytes, and 20 / 8 gives two whole pairs. The last word, 0xABCDEF01, has no
    // partner and must appear nowhere in the writes.
    folder.Write("m.bin", Raw({0x000F0000, 0x11111111, 0x000F0004, 0x22222222, 0xABCDEF01}));
    for (bool vxd : {false, true}) {
        for (int burst : {1, 0}) {
            SCOPED_TRACE(std::string(vxd ? "Windows 95" : "Windows NT") + " burst " +
                         std::to_string(burst));
            SimBoard board(vxd ? Vxd() : boardsim::SimConfig(), kDiscoverAndSelect);
            Configure(0, 0, burst, 1);
            board.Clear();
            EXPECT_EQ(1, GfxChip.init_load_microcode("m.bin"));
            const auto lines = board.Lines();
            // Behind the VxD each pair is read back and followed by ten port
            // delay steps; behind NT it is one plain write. Without burst
            // mode each pair goes alone, followed by a read of the module
            // control register.
            std::vector<std::string> expected;
            for (const char* pair : {"000F0000 11111111", "000F0004 22222222"}) {
                expected.push_back(std::string("W pairs ") + pair);
                if (vxd) {
                    expected.push_back(std::string("R pairs ") + pair);
                    expected.insert(expected.end(), 10, "PORT");
                }
                if (!burst)
                    expected.push_back("R cfg 000700F8");
            }
            // Up to the busy poll, whose waits are port steps of their own.
            std::vector<std::string> loading(
                lines.begin(), std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                    return l.rfind("DELAY", 0) == 0;
                }));
            std::vector<std::string> seen =
                Only(loading, {"W pairs", "R pairs", "PORT", "R cfg 000700F8"});
            // Trims the value that was read, so that the line can be compared with the bare text
            // in the expected list.
            for (std::string& line : seen) {
                if (line.rfind("R cfg 000700F8", 0) == 0)
                    line = "R cfg 000700F8"; // whatever the register holds
            }
            EXPECT_EQ(expected, seen);
            // With diagnostics on there is one message before the load and one after it. Both say
            // 2, so the odd word is not counted either.
            EXPECT_EQ(
                (std::vector<std::string>{"Microcode Load m.bin 2 Address Data Pairs",
                                          "Microcode Load m.bin Complete 2 Address Data Pairs"}),
                board.recorder.Texts());
            // Capture is stopped before anything is written.
            ASSERT_FALSE(lines.empty());
            // rfind limited to position 0 returns 0 just when the line starts with the text. The
            // first access of the load must therefore be a read of 000E0000.
            EXPECT_EQ(0u, lines[0].rfind("R reg 000E0000", 0));
        }
    }
}

TEST(Microcode, TextRecordsPauseAfterTheControlRegisterAndEndAtZero) {
    ScratchFolder folder;
    // Each record takes 19 bytes: 8 digits, a space, 8 digits, CR and LF. The zero record ends the
    // load with one more record still behind it.
    folder.Write("m.dat", "000F8000 00000001\r\n000F1000 0000ABCD\r\n00000000 00000000\r\n"
                          "00002000 00000002\r\n");
    SimBoard board(Config("busyreads=3"), kDiscoverAndSelect);
    Configure(0, 0, 1, 1);
    board.Clear();
    EXPECT_EQ(1, GfxChip.init_load_microcode("m.dat"));
    const auto lines = board.Lines();
    const std::size_t first = IndexOf(lines, "W reg 000F8000 00000001");
    // Guards the fixed offsets below and the start of the tail, which reach up to first + 4.
    ASSERT_LT(first + 4, lines.size());
    EXPECT_EQ("DELAY ms 2", lines[first + 1]);
    EXPECT_EQ("W reg 000F1000 0000ABCD", lines[first + 2]);
    // The zero record is itself written before the load stops, which makes it the third pair.
    EXPECT_EQ("W reg 00000000 00000000", lines[first + 3]);
    EXPECT_EQ(0u, WritesTo(lines, "reg", 0x2000).size());
    // Exactly one such pause: the write to 000F8000 gets it, the ones to 000F1000 and 0 do not.
    EXPECT_EQ(1u, CountPrefix(lines, "DELAY ms 2"));
    // The first count comes from the file size, 76 / 19 = 4; the second is what was really
    // written, 3.
    EXPECT_EQ((std::vector<std::string>{"Microcode Load m.dat 4 Address Data Pairs",
                                        "Microcode Load m.dat Complete 3 Address Data Pairs"}),
              board.recorder.Texts());
    // The busy bit reads set three times, then clear: four polls, 1 ms apart.
    std::vector<std::string> tail(lines.begin() + static_cast<long>(first) + 4, lines.end());
    EXPECT_EQ(4u, CountPrefix(tail, "R reg 000F8000"));
    EXPECT_EQ(4u, CountPrefix(tail, "DELAY ms 1"));
}

TEST(Microcode, BusyBitThatNeverClearsEndsAfter2000Polls) {
    ScratchFolder folder;
    folder.Write("m.dat", "000F8000 00000001\r\n00000000 00000000\r\n");
    // Far more busy reads than the poll limit, so the bit is still set when the loader gives up.
    SimBoard board(Config("busyreads=100000"), kDiscoverAndSelect);
    Configure(0, 0, 0);
    board.Clear();
    // Running out of polls still returns 1. With the diagnostic flag at 0 it also stays silent, as
    // the last check shows.
    EXPECT_EQ(1, GfxChip.init_load_microcode("m.dat"));
    EXPECT_EQ(2000u, CountPrefix(board.Lines(), "R reg 000F8000"));
    EXPECT_TRUE(board.recorder.messages.empty());
}

TEST(Microcode, MissingAndEmptyFiles) {
    ScratchFolder folder;
    folder.Write("empty.dat", "");
    folder.Write("empty.bin", "");
    SimBoard board({}, kDiscoverAndSelect);
    Configure(0, 0, 1, 0);
    board.Clear();
    // Shown whatever the diagnostic flag says; nothing written.
    EXPECT_EQ(0, GfxChip.init_load_microcode("Microcode\\none.dat"));
    EXPECT_EQ((std::vector<Message>{
                  {"Microcode Loader", "Failed to Open Microcode\\none.dat", kWarning}}),
              board.recorder.messages);
    EXPECT_EQ(0u, CountPrefix(board.Lines(), "W reg 000F"));

    // Diagnostics on, to see the counts. An empty file differs from a missing one: it opens, loads
    // zero pairs and returns 1, where the missing file returned 0.
    Configure(0, 0, 1, 1);
    for (const char* name : {"empty.dat", "empty.bin"}) {
        board.Clear();
        EXPECT_EQ(1, GfxChip.init_load_microcode(name));
        const std::string n(name);
        EXPECT_EQ(
            (std::vector<std::string>{"Microcode Load " + n + " 0 Address Data Pairs",
                                      "Microcode Load " + n + " Complete 0 Address Data Pairs"}),
            board.recorder.Texts());
        EXPECT_EQ(0u, CountPrefix(board.Lines(), "W pairs"));
    }
}

TEST(Microcode, MixedCaseExtensionIsText) {
    ScratchFolder folder;
    // Raw bytes read as text parse as nothing.
    folder.Write("m.Bin", Raw({0x000F0000, 0x11111111}));
    SimBoard board({}, kDiscoverAndSelect);
    Configure(0, 0, 1, 1);
    board.Clear();
    EXPECT_EQ(1, GfxChip.init_load_microcode("m.Bin"));
    // Burst mode is on, so a load taken as raw would show up here as a pair write. This is the
    // check that tells the two forms apart.
    EXPECT_EQ(0u, CountPrefix(board.Lines(), "W pairs"));
    // The size is rounded up to whole records, so 8 bytes count as one of 19. Read as raw, 8 bytes
    // would make one pair too, so the count alone proves nothing about the form.
    EXPECT_EQ("Microcode Load m.Bin 1 Address Data Pairs", board.recorder.Texts().at(0));
}

TEST(Microcode, ChipPassZeroLoadsNothing) {
    ScratchFolder folder;
    // A loadable file under a name without any pass part. Its write to 0xF0000 would show if pass
    // 0 still led to a load.
    folder.Write("ns_1.dat", "000F0000 00000001\r\n");
    SimBoard board(Config("pass=0"), kDiscoverAndSelect);
    GfxChip.init_output(1, 0, 0, 0, 0, 1, 0);
    EXPECT_EQ(0u, WritesTo(board.Lines(), "reg", 0xF0000).size());
    const auto texts = board.recorder.Texts();
    // Counted instead of comparing the whole list, because bring-up in this folder also reports
    // the DSP file it cannot open.
    EXPECT_EQ(1,
              std::count(texts.begin(), texts.end(), std::string("No Microcode For Chip Pass 0")));
}

TEST(Microcode, SamplesLoadInEveryForm) {
    ScratchFolder folder;
    folder.CopySamples(BOARD_SAMPLES_DIR);
    for (int pass : {1, 2}) {
        for (int fileType : {0, 1}) {
            for (int burst : {0, 1}) {
                SCOPED_TRACE(std::to_string(pass) + std::to_string(fileType) +
                             std::to_string(burst));
                SimBoard board(Config("pass=" + std::to_string(pass)), kDiscoverAndSelect);
                // Set before init_output, which loads part 1 itself and needs the type to choose
                // between .dat and .bin.
                GfxChip.SetMicrocodeFileType(fileType);
                GfxChip.init_output(1, 3, 0, 0, 0, 0, burst);
                GfxChip.init_microcode();
                EXPECT_TRUE(FailedOpens(board.recorder).empty());
                const auto lines = board.Lines();
                // Microcode part 1 twice (bring-up, then init_microcode), part 2 once.
                const std::string region = fileType && burst ? "pairs" : "reg";
                // The region follows the file form: raw files are written as pairs, text files as
                // register writes. Part 1 is raw only with type 1 and burst mode together, part 2
                // with type 1 alone.
                EXPECT_EQ(2u, WritesTo(lines, region, 0xF0000).size());
                const std::string region2 = fileType ? "pairs" : "reg";
                EXPECT_EQ(1u, WritesTo(lines, region2, 0xF1000).size());
            }
        }
    }
    GfxChip.SetMicrocodeFileType(0);
}

namespace {

// Makes a DSP file: a hexadecimal count line, then one triple per line. Triple 0 is "10 20 30" and
// triple 1 is "11 21 31", so each byte of a written word shows which column and which line it came
// from.
std::string Lod(std::uint32_t n, int triples) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%x\r\n", n);
    std::string text = buffer;
    for (int k = 0; k < triples; ++k) {
        std::snprintf(buffer, sizeof buffer, "%02x %02x %02x\r\n", 0x10 + k, 0x20 + k, 0x30 + k);
        text += buffer;
    }
    return text;
}

} // namespace

TEST(Dsp, Ad2181WordsGoToTheWindowFromTheLastWord) {
    ScratchFolder folder;
    // A count of 0 stands for 8 words, since the first index is 8 * 0 + 7 = 7. Eight triples fill
    // the program exactly; nine leave one over.
    for (int triples : {8, 9}) {
        SCOPED_TRACE(triples);
        folder.Write("d.lod", Lod(0, triples));
        SimBoard board(Config("dsp=ad2181"), kDiscoverAndSelect);
        Configure(0, 0, 0, 1);
        board.Clear();
        // Taken after bring-up, so that only pulses caused by the load are counted.
        const unsigned pulses = board.Module().ResetPulses();
        // A second object, not the GfxChip that was configured. It still reaches the board, and
        // the status word is read from the object that made the call.
        CChip caller;
        EXPECT_EQ(1, caller.init_load_dspmicrocode("d.lod"));
        EXPECT_EQ(1, caller.StatusWord());
        const auto lines = board.Lines();
        std::vector<std::string> words = Only(lines, {"W reg 0080"});
        std::vector<std::string> expected;
        for (int k = 0; k < 8; ++k) {
            // The second byte of a triple goes on top, the first in the middle and the third at
            // the bottom: 10 20 30 becomes 0x201030. Index 7 lies at 0x800000 + 4 * 7 = 0x80001C,
            // and each following word 4 lower, down to 0x800000.
            const std::uint32_t word = (std::uint32_t(0x20 + k) << 16) |
                                       (std::uint32_t(0x10 + k) << 8) | std::uint32_t(0x30 + k);
            expected.push_back("W reg " + Hex8(0x80001C - 4 * k) + " " + Hex8(word));
        }
        EXPECT_EQ(expected, words); // the ninth triple is not written
        // A full soft reset first, then the 100 ms pause and the messages.
        EXPECT_EQ(pulses + 1, board.Module().ResetPulses());
        // The search for the pause starts at the write to 000700F8, so an earlier 100 ms delay
        // cannot stand in for it. The pause must then come before the first program word.
        EXPECT_LT(IndexOf(lines, "DELAY ms 100", IndexOf(lines, "W cfg 000700F8 80000008")),
                  IndexOf(lines, "W reg 0080001C " + Hex8(0x201030)));
        EXPECT_EQ(
            (std::vector<Message>{{"Dsp Microcode Loader", "Dsp Microcode Load d.lod", kWarning},
                                  {"Dsp Microcode Loader", "Dsp Microcode Load d.lod", kWarning}}),
            board.recorder.messages);
    }
}

TEST(Dsp, Ad2171WordsGoThroughTheHostInterface) {
    ScratchFolder folder;
    // The count is above 0xFF on purpose: only its low byte, A5, reaches the DSP below. Two
    // triples follow, and the load ends with the file.
    folder.Write("d.lod", Lod(0x1A5, 2));
    SimBoard board(Config("dsp=ad2171"), kDiscoverAndSelect);
    Configure(0, 0, 0, 0);
    board.Clear();
    const unsigned pulses = board.Module().ResetPulses();
    EXPECT_EQ(1, GfxChip.init_load_dspmicrocode("d.lod"));
    // The prefix fixes the upper six digits, so only registers 00 to FF are kept.
    const auto writes = Only(board.Lines(), {"W reg 000000"});
    // After 40 to register 1C and A5 twice to 0C, each triple goes out as second, third and first
    // byte to registers 8, 4 and 0. For 10 20 30 that is 20, 30, 10. The order of the writes is
    // part of what is checked.
    EXPECT_EQ((std::vector<std::string>{
                  "W reg 0000001C 00000040", "W reg 0000000C 000000A5", "W reg 0000000C 000000A5",
                  "W reg 00000008 00000020", "W reg 00000004 00000030", "W reg 00000000 00000010",
                  "W reg 00000008 00000021", "W reg 00000004 00000031", "W reg 00000000 00000011"}),
              writes);
    EXPECT_TRUE(board.recorder.messages.empty());
    // Unlike the AD2181 load, this one gives no reset pulse.
    EXPECT_EQ(pulses, board.Module().ResetPulses());
}

TEST(Dsp, BadFilesEndTheLoadEarly) {
    struct Case {
        const char* text;
        std::size_t words;
    };
    // Words written before the bad spot stay written, and nothing after it is: in the "zz" case
    // the good triple 12 22 32 is not picked up again. For ffffffff the first index is 8 *
    // 0xFFFFFFFF + 7, which no longer fits 32 bits.
    const Case cases[] = {
        {"0 10 20 30 11 21", 1},             // an incomplete triple
        {"0 10 20 30 11 zz 31 12 22 32", 1}, // a token that is not hexadecimal
        {"", 0},                             // no count
        {"; 1 2 3", 0},
        {"40000 10 20 30", 0}, // a program larger than the window
        {"ffffffff 10 20 30", 0},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        folder.Write("d.lod", c.text);
        SimBoard board(Config("dsp=ad2181"), kDiscoverAndSelect);
        Configure(0, 0, 0, 0);
        board.Clear();
        // The return value is 1 even for these files; only a failed open returns 0.
        EXPECT_EQ(1, GfxChip.init_load_dspmicrocode("d.lod"));
        // The eight prefixes together cover 00800000 to 00FFFFFF, the whole program window, so a
        // stray write anywhere in it would be counted.
        EXPECT_EQ(c.words, Only(board.Lines(), {"W reg 008", "W reg 009", "W reg 00A", "W reg 00B",
                                                "W reg 00C", "W reg 00D", "W reg 00E", "W reg 00F"})
                               .size());
    }
}

TEST(Dsp, Ad2181ProgramLargerThanItsWindowIsRefusedAloudWithDiagnostics) {
    ScratchFolder folder;
    // 0x40000 is 262144, and 8 * 262144 + 8 = 2097160 words, just 8 more than the window holds.
    folder.Write("d.lod", "40000 10 20 30");
    for (int diag : {0, 1}) {
        SimBoard board(Config("dsp=ad2181"), kDiscoverAndSelect);
        Configure(0, 0, 0, diag);
        board.Clear();
        EXPECT_EQ(1, GfxChip.init_load_dspmicrocode("d.lod"));
        // Stays empty without diagnostics: the refusal is then silent.
        std::vector<Message> expected;
        if (diag) {
            // The refusal stands between the two usual load messages, so the closing one appears
            // even though nothing was loaded.
            expected = {
                {"Dsp Microcode Loader", "Dsp Microcode Load d.lod", kWarning},
                {"Dsp Microcode Loader",
                 "Dsp Microcode d.lod Not Loaded: 2097160 Words Do Not Fit The 2097152 Word "
                 "Program Window",
                 kWarning},
                {"Dsp Microcode Loader", "Dsp Microcode Load d.lod", kWarning}};
        }
        EXPECT_EQ(expected, board.recorder.messages) << diag;
    }
}

TEST(Dsp, MissingFile) {
    ScratchFolder folder;
    SimBoard board({}, kDiscoverAndSelect);
    Configure(0, 0, 0, 0);
    board.Clear();
    CChip caller;
    // The failure shows in three places: the return value, the caller's status word and a message,
    // which appears although the diagnostic flag is 0.
    EXPECT_EQ(0, caller.init_load_dspmicrocode("DspMicrocode\\2181.lod"));
    EXPECT_EQ(0, caller.StatusWord());
    EXPECT_EQ((std::vector<Message>{
                  {"Dsp Microcode Loader", "Failed to Open DspMicrocode\\2181.lod", kWarning}}),
              board.recorder.messages);
    // The file is opened before the DSP is reset, so a missing one causes no register access and
    // no pause.
    EXPECT_TRUE(Only(board.Lines(), {"W ", "R ", "DELAY"}).empty());
}

TEST(Dsp, BringupPicksTheFileByDspType) {
    for (const char* dsp : {"ad2171", "ad2181"}) {
        ScratchFolder folder;
        SimBoard board(Config(std::string("dsp=") + dsp), kDiscoverAndSelect);
        // Every flag is 0, the load flag included, and the DSP file is still looked for: that flag
        // governs the microcode only. The folder is empty, so the failed open gives the name away.
        GfxChip.init_output(0, 0, 0, 0, 0, 0, 0);
        const std::string expected = std::string("Failed to Open DspMicrocode\\") +
                                     (std::string(dsp) == "ad2171" ? "dsp1.lod" : "2181.lod");
        EXPECT_EQ(std::vector<std::string>{expected}, board.recorder.Texts());
    }
}
