// The halvard program's first commands, run as a process.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct Outcome {
    int status;
    std::string out;
};

// Runs the program with the arguments (standard error joined to the
// output).
Outcome Halvard(const std::string& arguments) {
    std::string command = std::string(HALVARD_PROGRAM) + " " + arguments + " 2>&1";
    Outcome run{-1, ""};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer;
    std::size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.out.append(buffer.data(), got);
    int raw = ::pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool Has(const Outcome& run, const std::string& line) {
    for (const auto& l : Lines(run.out))
        if (l == line)
            return true;
    return false;
}

} // namespace

TEST(Halvard, Probe) {
    Outcome nt = Halvard("--sim probe");
    EXPECT_EQ(0, nt.status) << nt.out;
    EXPECT_EQ("modules 1\nmodule 0 id 000A1011 subsystem 40871011 pass 2 slot 0\n", nt.out);

    Outcome vxd = Halvard("--sim=modules=3,pass=1,subsystem=0x12341011 --windows95 probe");
    EXPECT_EQ(0, vxd.status) << vxd.out;
    EXPECT_EQ("modules 3\n"
              "module 0 id 000A1011 subsystem 12341011 pass 1 slot 11\n"
              "module 1 id 000A1011 subsystem 12341011 pass 1 slot 12\n"
              "module 2 id 000A1011 subsystem 12341011 pass 1 slot 13\n",
              vxd.out);

    Outcome none = Halvard("--sim=driver=no probe");
    EXPECT_EQ(1, none.status);
    EXPECT_TRUE(Has(none, "MSG \"Windows NT Kernel Driver\" \"Kernel Driver Not Loaded...Use "
                          "Service Manager To Install\""))
        << none.out;
    EXPECT_TRUE(Has(none, "modules 0"));
}

TEST(Halvard, RegisterDramAndConfigCommands) {
    struct Case {
        const char* arguments;
        int status;
        std::vector<const char*> lines; // each must appear
    } cases[] = {
        {"--sim reg read 0xE0000", 0, {"000E0000 80001000"}},
        {"--sim=decoder=saa7111,signal=no reg read 0xE0000", 0, {"000E0000 00004000"}},
        {"--sim --trace reg write 0xE0004 0x540", 0, {"W reg 000E0004 00000540"}},
        {"--sim --trace reg read 0xE000B", 0, {"R reg 000E0008 00000000", "000E000B 00000000"}},
        {"--sim --trace --windows95 reg write 0xE0004 1",
         0,
         {"W reg 000E0004 00000001", "R reg 000E0004 00000001"}},
        {"--sim --trace --windows95 dram write 0x10 7", 0, {"W dram 01000010 00000007"}},
        {"--sim --trace dram read 0x10 2", 0, {"R dram 01000010 00000000", "00000014 00000000"}},
        {"--sim cfg read 0 3", 0, {"00000000 000A1011", "00000004 02800006", "00000008 04800002"}},
        {"--sim=pass=1 cfg read 8", 0, {"00000008 04800001"}},
        {"--sim --trace cfg write 0x3C 0x10B", 0, {"W cfg 0007003C 0000010B"}},
        {"--sim --module 1 reg read 0", 1, {"halvard: module 1 not found (1 found)"}},
        {"--sim reg read", 2, {}},
        {"--sim reg read 0x1G", 2, {"halvard: reg: bad offset \"0x1G\""}},
        {"--sim cfg read 0x100", 2, {}},
        {"--sim cfg read 0xF0 8", 2, {"halvard: cfg: the range leaves the space"}},
        // A base address register moves the module away from the mapping.
        {"--sim --trace cfg write 0x10 0",
         1,
         {"halvard: configuration offset 0x10 is a base address register; writing it moves the "
          "module away from the mapped region (add --force to write it anyway)"}},
        {"--sim cfg write 0x26 0", 1, {}},
        {"--sim --trace cfg write 0x10 0xFFFFFFFF --force", 0, {"W cfg 00070010 FFFFFFFF"}},
        {"--sim cfg write 0x28 0", 0, {}},
        {"--sim reg write 0 0 --force", 2, {}},
        // Several registers: one block from the word a single read reaches.
        {"--sim --trace reg read 0xE000E 2",
         0,
         {"XFER R 000E000C 8", "000E000C 00000000", "000E0010 00000000"}},
        {"--sim reg poke 0 0", 2, {}},
        {"--sim frobnicate", 2, {"halvard: unknown command \"frobnicate\""}},
        {"--sim=pass=9x probe", 2, {"halvard: --sim: bad key or value \"pass=9x\""}},
        {"--sim=colour=red probe", 2, {}},
        {"--windows95 probe", 2, {}},
        {"--module 6 --sim probe", 2, {}},
    };
    for (const Case& c : cases) {
        Outcome run = Halvard(c.arguments);
        EXPECT_EQ(c.status, run.status) << c.arguments << "\n" << run.out;
        for (const char* line : c.lines)
            EXPECT_TRUE(Has(run, line)) << c.arguments << " lacks " << line << "\n" << run.out;
    }
}

TEST(Halvard, I2cCommands) {
    struct Case {
        const char* arguments;
        int status;
        std::vector<const char*> lines;
    } cases[] = {
        {"--sim --trace=i2c i2c write 0x88 0x01 0x53", 0, {"I2C S 88 A 01 A 53 A P"}},
        {"--sim=btid=0x72 i2c read 0x88 0x17 1", 0, {"72"}},
        {"--sim=signal=no i2c read 0x88 2", 0, {"00 00"}},
        {"--sim --trace=i2c --windows95 i2c read 0x54 3",
         0,
         {"I2C S 55 A R 00 A R 00 A R 00 A R 00 N P", "00 00 00"}},
        {"--sim=nack=0x88 i2c read 0x88 3", 1, {"halvard: I2C read from 88 failed"}},
        {"--sim=nack=0x54 i2c write 0x54 0 0", 1, {"halvard: I2C write to 54 failed"}},
        {"--sim=encoder=none i2c write 0x54 0 0", 1, {}},
        {"--sim=pinstuck=yes i2c write 0x88 0 0", 1, {}},
        {"--sim i2c read 0x88 0", 2, {}},
        {"--sim i2c read 0x188 1", 2, {}},
        {"--sim i2c read 0x89 1",
         2,
         {"halvard: i2c: bad address \"0x89\" (an even write address)"}},
        {"--sim i2c write 0x55 0 0", 2, {}},
        {"--sim i2c write 0x88 1", 2, {}},
    };
    for (const Case& c : cases) {
        Outcome run = Halvard(c.arguments);
        EXPECT_EQ(c.status, run.status) << c.arguments << "\n" << run.out;
        for (const char* line : c.lines)
            EXPECT_TRUE(Has(run, line)) << c.arguments << " lacks " << line << "\n" << run.out;
    }
}

TEST(Halvard, BusTraceShowsControllerAccessesI2cTraceTheTransactions) {
    Outcome bus = Halvard("--sim --trace i2c write 0x88 0x01 0x53");
    EXPECT_TRUE(Has(bus, "W reg 000E0008 00880000")) << bus.out;
    EXPECT_TRUE(Has(bus, "W reg 000E0028 00C50000"));
    EXPECT_FALSE(Has(bus, "I2C S 88 A 01 A 53 A P"));
    Outcome i2c = Halvard("--sim --trace=i2c i2c write 0x88 0x01 0x53");
    EXPECT_FALSE(Has(i2c, "W reg 000E0008 00880000")) << i2c.out;
    EXPECT_TRUE(Has(i2c, "I2C S 88 A 01 A 53 A P"));
    // Every trace line has one of the fixed forms.
    const std::regex access("[RW] (reg|dram|cfg|pairs) [0-9A-F]{8} [0-9A-F]{8}");
    for (const auto& line : Lines(bus.out)) {
        bool known = line.rfind("W ", 0) == 0 || line.rfind("R ", 0) == 0 ||
                     line.rfind("OPEN ", 0) == 0 || line.rfind("CLOSE ", 0) == 0 ||
                     line.rfind("DELAY ", 0) == 0 || line == "PORT";
        EXPECT_TRUE(known) << line;
        if (line[0] == 'W' || line[0] == 'R') {
            EXPECT_TRUE(std::regex_match(line, access)) << line;
        }
    }
}

TEST(Halvard, Windows95DelaysShowPortSteps) {
    Outcome run = Halvard("--sim=pinstuck=yes --windows95 --trace i2c write 0x88 0 0");
    EXPECT_EQ(1, run.status);
    EXPECT_TRUE(Has(run, "DELAY us 10"));
    EXPECT_TRUE(Has(run, "PORT"));
}

TEST(Halvard, Help) {
    Outcome run = Halvard("--help");
    EXPECT_EQ(0, run.status);
    EXPECT_NE(std::string::npos, run.out.find("i2c read ADDRESS [SUBADDRESS] COUNT"));
    EXPECT_NE(std::string::npos, run.out.find("  nackbyte ADDRESS:N "));
    EXPECT_EQ(2, Halvard("").status);
}
