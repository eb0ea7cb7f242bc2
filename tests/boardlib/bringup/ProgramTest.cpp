// The bring-up commands of the halvard program, run as a process against
// the simulated module with the sample data files.
#include <gtest/gtest.h>

#include "Fixture.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Each test starts the built program through a shell, takes its exit status and output, and looks
// for lines in that output. Halvard() makes an Outcome from one run; Find and Count then match
// lines by prefix, so a test can check which accesses happened, in what order and how often,
// without fixing the rest of the trace. Every run is a new process, so no chip state held in
// memory passes from one to the next.
struct Outcome {
    int status;
    std::vector<std::string> lines;
};

// Runs the program from the sample folder (or another), standard error
// joined, no terminal on standard input.
Outcome Halvard(const std::string& arguments, const std::string& folder = BOARD_SAMPLES_DIR) {
    // The arguments stay outside the quotes so that the shell splits them into separate words. The
    // && keeps the program from starting in the wrong folder when cd fails.
    const std::string command = std::string("cd '") + folder + "' && '" + HALVARD_PROGRAM + "' " +
                                arguments + " </dev/null 2>&1";
    Outcome run{-1, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::string out;
    std::array<char, 4096> buffer;
    std::size_t got;
    // The output is read to its end before pclose, because a child that still has output to write
    // could otherwise be stopped by a broken pipe.
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), got);
    const int raw = ::pclose(pipe);
    // pclose returns a wait status, which must be unpacked before it can be compared. A shell
    // ended by a signal has no exit code and becomes -1, which none of the tests accept.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::size_t start = 0;
    // A final newline adds no empty line: with "a", newline, "b", newline the size is 4, and after
    // "b" start is 4, which ends the loop. Empty lines in the middle are kept, and text after the
    // last newline still counts as a line.
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        run.lines.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    return run;
}

// Gives the index of the first line at or after from that begins with prefix, or lines.size() if
// there is none. rfind with position 0 tries the start of the line only.
std::size_t Find(const std::vector<std::string>& lines, const std::string& prefix,
                 std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].rfind(prefix, 0) == 0)
            return i;
    }
    return lines.size();
}

std::size_t Count(const std::vector<std::string>& lines, const std::string& prefix) {
    std::size_t n = 0;
    for (const std::string& line : lines)
        n += line.rfind(prefix, 0) == 0;
    return n;
}

} // namespace

TEST(HalvardInit, TracesTheTenStepsWithTheSampleFiles) {
    const Outcome run = Halvard("--sim=gem=yes init --gem --trace");
    ASSERT_EQ(0, run.status);
    const auto& l = run.lines;
    // Landmarks of the ten steps, in order.
    const std::vector<std::string> landmarks = {
        "OPEN \"\\\\.\\tarn\"",
        "W cfg 00070004 F2810006", // memory and bus master
        "DELAY ms 100",            // 1 soft reset
        "W cfg 000700F8 80000000", //   reset pulse
        "W reg 00000000 12345678", // 2 DSP probe
        "W reg 000E000C 00002502", //   window
        "W reg 000F8000 00000001", // 3 control store
        "DELAY ms 2",
        "W dram 01200004 12345678", // 4 memory sizing
        "W reg 000E0028 00A00000",  // 5 controller set-up
        "W reg 000E0008 001C0000",
        "W reg 000E0028 00C10000",
        "W reg 0080003C", // 8 DSP words
        "W reg 00800000",
        "DELAY us 500", // 10 GEM
        "W reg 000C0000 00000001",
        "W reg 000C000C 00000000",
        "dsp 1 AD2181",
        "decoder 3 Bt819 revision 2",
        "encoder 0 ADV7176",
        "pass 2",
        "dram 1048576 words",
    };
    std::size_t at = 0;
    for (const std::string& mark : landmarks) {
        const std::size_t found = Find(l, mark, at);
        ASSERT_LT(found, l.size()) << "missing after line " << at << ": " << mark;
        at = found + 1;
    }
    EXPECT_EQ(0u, Count(l, "MSG")); // no diagnostic messages, no failures
}

TEST(HalvardInit, I2cViewShowsDecoderAndEncoder) {
    const Outcome run = Halvard("--sim=gem=yes --trace=i2c init --gem --standard 2");
    ASSERT_EQ(0, run.status);
    EXPECT_LT(Find(run.lines, "I2C S 8A A 01 A 53 A P"), run.lines.size()); // Bt819 PAL
    EXPECT_LT(Find(run.lines, "I2C S 54 A 00 A 05 A P"), run.lines.size()); // ADV7176_ps.dat
    EXPECT_EQ(0u, Count(run.lines, "W reg 000E0028")); // controller accesses folded
}

TEST(HalvardInit, DiagPrintsEveryMessageInOrderWithoutATerminal) {
    const Outcome run = Halvard("--sim=gem=yes,dsp=ad2171,dram=2 init --diag --gem");
    ASSERT_EQ(0, run.status);
    std::vector<std::string> messages;
    for (const std::string& line : run.lines) {
        if (line.rfind("MSG ", 0) == 0)
            messages.push_back(line);
    }
    // Ten step names, two messages from the microcode loader, one from memory sizing and two from
    // the DSP loader make 15. That puts the memory size at index 6 and the last step at 14; the
    // assertion stops the test before an index past the end is used.
    ASSERT_EQ(15u, messages.size());
    EXPECT_EQ("MSG \"Chip Initialization \" \"Soft Reset And Shut Down Video\"", messages[0]);
    EXPECT_EQ("MSG \"Microcode Loader\" \"Microcode Load Microcode\\mpgens_1.dat 6 Address Data "
              "Pairs\"",
              messages[3]);
    EXPECT_EQ("MSG \"Memory Sizing\" \"Memory Sized to 200000 \"", messages[6]);
    EXPECT_EQ("MSG \"Dsp Microcode Loader\" \"Dsp Microcode Load DspMicrocode\\dsp1.lod\"",
              messages[11]);
    EXPECT_EQ("MSG \"Chip Initialization \" \"Initialize GEM registers\"", messages[14]);
    EXPECT_EQ(0u, Count(run.lines, "-- press Enter"));
    EXPECT_LT(Find(run.lines, "dsp 0 AD2171"), run.lines.size());
}

TEST(HalvardInit, OptionsReachTheBringup) {
    const Outcome pass1 = Halvard("--sim=pass=1,decoder=saa7111 --trace init --standard 3 "
                                  "--no-microcode --video-option 1 --input 1 --clock 0x1A");
    ASSERT_EQ(0, pass1.status);
    EXPECT_EQ(0u, Count(pass1.lines, "W reg 000F0000")); // no microcode
    // 0x12C is 300, the pass 1 value for standard 3; a pass 2 chip gets 0x2532 instead.
    EXPECT_LT(Find(pass1.lines, "W reg 000E000C 0000012C"), pass1.lines.size());
    EXPECT_LT(Find(pass1.lines, "W reg 000E0008 001A0000"), pass1.lines.size()); // clock
    EXPECT_LT(Find(pass1.lines, "decoder 0 SAA7111"), pass1.lines.size());
    EXPECT_LT(Find(pass1.lines, "encoder -1 none"), pass1.lines.size());

    const Outcome raw = Halvard("--sim --trace init --microcode-type 1 --burst");
    ASSERT_EQ(0, raw.status);
    EXPECT_EQ(6u, Count(raw.lines, "W pairs")); // Microcode\mpgens_1.bin in one burst
}

TEST(HalvardCommands, SignalCaptureMicrocode) {
    const Outcome none = Halvard("--sim=signal=no signal");
    EXPECT_EQ(0, none.status);
    EXPECT_EQ((std::vector<std::string>{"present 0", "going 0", "absent 1"}), none.lines);

    const Outcome start = Halvard("--sim capture start --both --trace");
    EXPECT_EQ(0, start.status);
    // Capture-both and the enable bit 9 in the last write, then the answer.
    const std::size_t enable = Find(start.lines, "W reg 000E0000 80001A00");
    // Both checks are needed: if the answer were missing, Find would return the line count and the
    // first check alone could still pass.
    EXPECT_LT(enable, Find(start.lines, "capture running"));
    EXPECT_LT(Find(start.lines, "capture running"), start.lines.size());

    const Outcome stuck = Halvard("--sim=capturereads=100000 capture start");
    EXPECT_EQ(1, stuck.status);
    EXPECT_EQ(std::vector<std::string>{"capture not running"}, stuck.lines);

    const Outcome stop = Halvard("--sim capture stop");
    EXPECT_EQ(0, stop.status);
    EXPECT_EQ(std::vector<std::string>{"capture stopped"}, stop.lines);

    const Outcome microcode = Halvard("--sim --trace microcode --standard 1");
    EXPECT_EQ(0, microcode.status);
    EXPECT_EQ(2u,
              Count(microcode.lines, "W reg 000F0000 00201100")); // part 1: bring-up, then again
    // The bring-up loads part 1 only, so this single write comes from the command's own load.
    EXPECT_EQ(1u, Count(microcode.lines, "W reg 000F1000 00202100")); // part 2
}

TEST(HalvardCommands, NoInitSkipsTheBringup) {
    const Outcome run = Halvard("--sim --trace signal --no-init");
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(0u, Count(run.lines, "W cfg 00070004 F2810006"));
    EXPECT_EQ(0u, Count(run.lines, "DELAY ms 100 "));
}

TEST(HalvardCommands, MissingDataFilesAreNamed) {
    bringup_test::ScratchFolder empty; // no Registers, Microcode or DspMicrocode
    // Halvard would otherwise change to the samples folder, where the files exist, so the empty
    // folder has to be passed explicitly.
    const std::string here = std::filesystem::current_path().string();
    const Outcome init = Halvard("--sim=gem=yes init --gem --standard 2", here);
    EXPECT_EQ(0, init.status); // the library's behaviour stays as it is
    EXPECT_LT(Find(init.lines, "halvard: warning: could not open the register template "
                               "Registers/ADV7176_ps.dat"),
              init.lines.size());
    EXPECT_LT(Find(init.lines,
                   "halvard: warning: could not open the register template Registers/gem_ps.dat"),
              init.lines.size());
    // Without --gem no template is read, and none is missed.
    EXPECT_EQ(0u, Count(Halvard("--sim init", here).lines, "halvard: warning"));

    const Outcome microcode = Halvard("--sim microcode", here);
    // Files that do not open are only warnings for init, but they make the microcode command fail,
    // since loading is its whole task. The 2 are parts 1 and 2.
    EXPECT_EQ(1, microcode.status);
    EXPECT_LT(Find(microcode.lines, "halvard: 2 microcode files failed to open"),
              microcode.lines.size());
    for (const char* nothing : {"--sim microcode --no-microcode", "--sim=pass=0 microcode",
                                "--sim microcode --no-init"}) {
        const Outcome run = Halvard(nothing, here);
        EXPECT_EQ(1, run.status) << nothing;
        EXPECT_LT(Find(run.lines, "microcode not loaded"), run.lines.size()) << nothing;
    }
}

TEST(HalvardCommands, MessagesAreOneFormatAndGoIntoTheTraceWhereverItIsAsked) {
    bringup_test::ScratchFolder empty;
    const std::string here = std::filesystem::current_path().string();
    const std::string failed =
        "MSG \"Microcode Loader\" \"Failed to Open Microcode\\mpgens_1.dat\"";
    struct Case {
        const char* arguments;
        bool traced;
    } cases[] = {
        {"--sim microcode", false},
        {"--sim --trace microcode", true},
        {"--sim microcode --trace", true},
        {"--sim microcode --trace=i2c", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome run = Halvard(c.arguments, here);
        EXPECT_EQ(1, run.status);
        // The control store step's failure, then init_microcode's two.
        EXPECT_EQ(2u, Count(run.lines, failed));
        // Part 1 fails in the bring-up, then parts 1 and 2 fail in the command's own load: 1 + 2 =
        // 3, of which two name part 1.
        EXPECT_EQ(3u, Count(run.lines, "MSG \"Microcode Loader\" \"Failed to Open "));
        EXPECT_EQ(0u, Count(run.lines, "["));
        // In the trace, after the accesses of the steps before it.
        const std::size_t message = Find(run.lines, failed);
        const std::size_t enable = Find(run.lines, "W cfg 00070004 F2810006");
        // Find gives the line count when nothing matches, so the untraced case checks that the
        // access is not printed at all.
        if (c.traced)
            EXPECT_LT(enable, message);
        else
            EXPECT_EQ(run.lines.size(), enable);
    }
}

TEST(HalvardCommands, UsageErrors) {
    // Values out of range, missing values, unknown options, extra or missing words, --trace
    // without --sim, and --both anywhere but with capture start each give status 2, with a line
    // from the program itself at the end.
    for (const char* arguments :
         {"--sim init --standard 4", "--sim init --input", "--sim init --bogus", "--sim init extra",
          "--sim capture", "--sim capture pause", "--sim signal now", "init --trace",
          "--sim init --both", "--sim signal --both", "--sim microcode --both",
          "--sim capture stop --both"}) {
        const Outcome run = Halvard(arguments);
        EXPECT_EQ(2, run.status) << arguments;
        ASSERT_FALSE(run.lines.empty()) << arguments;
        EXPECT_EQ(0u, run.lines.back().rfind("halvard: ", 0)) << arguments;
    }
    // The arguments are valid here and the module is what is lacking, hence 1 and not 2.
    const Outcome noModule = Halvard("--sim=driver=no init");
    EXPECT_EQ(1, noModule.status);
}
