#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "DeviceNode.h"
#include "ScratchFolder.h"
#include "halvard/RegisterLoader.h"

namespace fs = std::filesystem;

namespace {

using Pairs = std::vector<std::pair<int, int>>;

class RegisterLoaderTest : public ::testing::Test {
protected:
    static void Write(const std::string& name, const std::string& text) {
        fs::path p(name);
        if (p.has_parent_path())
            fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    static Pairs ReadPairs(CRegisterLoader& loader) {
        Pairs pairs;
        int address = 0, value = 0;
        while (loader.GetNextAddressData(address, value) == 1)
            pairs.emplace_back(address, value);
        return pairs;
    }
    static Pairs ReadFile(const std::string& text) {
        Write("t.dat", text);
        CRegisterLoader loader("t.dat");
        return ReadPairs(loader);
    }
    testfix::ScratchFolder scratch_{"regloader"};
    testfix::CurrentFolder current_{scratch_.Path()};
};

TEST_F(RegisterLoaderTest, CommentsCommandsAndSingleTokenEntriesYieldNoPairs) {
    Write("t.dat", "; header\n.GAIN=1F\n6C 00\n6D\n6E 0A\n");
    CRegisterLoader loader("t.dat");
    EXPECT_EQ((Pairs{{0x6C, 0x00}, {0x6E, 0x0A}}), ReadPairs(loader));
    EXPECT_EQ(0x1Fu, loader.GetVariableValue("GAIN"));
    // The end of the file leaves the last entry's numbers in the arguments.
    int address = 0, value = 0;
    EXPECT_EQ(0, loader.GetNextAddressData(address, value));
    EXPECT_EQ(0x6E, address);
    EXPECT_EQ(0x0A, value);

    EXPECT_EQ(0, ReadFile("; only\n\n   \n.A=1\n\t;x\n").size());
}

TEST_F(RegisterLoaderTest, EntryLinesAreTokenizedAndReadAsHex) {
    struct Case {
        const char* line;
        std::vector<std::string> tokens;
        int address;
        int value;
    };
    const Case cases[] = {
        {"C4 7F\n", {"C4", "7F"}, 0xC4, 0x7F},
        {"0x6E 0x0A\n", {"0x6E", "0x0A"}, 0x6E, 0x0A},
        {"'C4' \"7F\"\n", {"C4", "7F"}, 0xC4, 0x7F},
        {"C4 7F ; gain\n", {"C4", "7F", ";", "gain"}, 0xC4, 0x7F},
        {"1F \"x y\" 2\n", {"1F", "x y", "2"}, 0x1F, 0},
        {"10 20", {"10", "20"}, 0x10, 0x20}, // no line end, no decimal
        {"\t 5\t\t6  \n", {"5", "6"}, 5, 6},
        {"-1 +a\n", {"-1", "+a"}, -1, 0xA},
        {"'a b' 'c\n", {"a b", "c\n"}, 0xA, 0xC}, // an unclosed quote runs to the end
        {"1 2 3 4 5 6 7 8 9 A B C\n", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "A"}, 1, 2},
        {"6D\n", {"6D"}, 0x6D, 0}, // counts as an entry, yields no pair
    };
    for (const Case& c : cases) {
        Write("t.dat", c.line);
        CRegisterLoader loader("t.dat");
        ASSERT_EQ(1, loader.GotoNextEntry()) << c.line;
        ASSERT_EQ(static_cast<int>(c.tokens.size()), loader.GetTokenCount()) << c.line;
        for (int i = 0; i < loader.GetTokenCount(); ++i)
            EXPECT_EQ(c.tokens[i], loader.GetToken(i)) << c.line << " token " << i;
        EXPECT_EQ(c.address, loader.GetAddress()) << c.line;
        EXPECT_EQ(c.value, loader.GetValue()) << c.line;
    }
}

TEST_F(RegisterLoaderTest, TokensThatAreNotHexKeepThePreviousNumbers) {
    EXPECT_EQ((Pairs{{0x10, 0x20}, {0x10, 0x20}, {0x30, 0x20}}),
              ReadFile("10 20\nzz yy\n30 gain\n"));
}

TEST_F(RegisterLoaderTest, LinesAreClassifiedByTheirFirstNonBlankCharacter) {
    Write("t.dat", "\t; comment\n .X=3\n\v\f.Y=4\n  1 2\n");
    CRegisterLoader loader("t.dat");
    EXPECT_EQ((Pairs{{1, 2}}), ReadPairs(loader));
    EXPECT_EQ((std::vector<std::string>{"X=3\n", "Y=4\n"}), loader.GetCommands());

    Write("u.dat", ";1 2\n# 3 4\n.Z=5\n6 7\n");
    CRegisterLoader hash("u.dat");
    hash.SetCommentChar('#');
    // ";1" is no number, so the first pair keeps address 0.
    EXPECT_EQ((Pairs{{0, 2}, {6, 7}}), ReadPairs(hash));
    EXPECT_EQ(5u, hash.GetVariableValue("Z"));

    Write("v.dat", ".A=1\n. B = 2\n");
    CRegisterLoader dot("v.dat");
    dot.SetCommentChar('.'); // a command whatever the comment character
    EXPECT_EQ(0, ReadPairs(dot).size());
    ASSERT_EQ(2u, dot.GetCommands().size());
    EXPECT_EQ("B = 2\n", dot.GetCommands()[1]);
}

TEST_F(RegisterLoaderTest, VariablesAreFoundBySubstringAndReadAsHex) {
    CRegisterLoader loader;
    EXPECT_EQ(0u, loader.GetVariableValue("A")); // empty list
    loader.ProcessCommand(".BAR=5\n");
    loader.ProcessCommand(".  ABC\n");
    loader.ProcessCommand(".BIG=123456789");
    loader.ProcessCommand(".SP= 0x1f");
    loader.ProcessCommand(".EQ=2A=3"); // the value is what follows the first "="
    loader.ProcessCommand(".A=7");     // never reached by "A": BAR comes first
    struct Case {
        const char* name;
        unsigned value;
    };
    const Case cases[] = {{"A", 5},     {"BAR", 5},   {"ABC", 0xABC}, {"BIG", 0xFFFFFFFF},
                          {"SP", 0x1F}, {"EQ", 0x2A}, {"NONE", 0},    {"bar", 0}}; // case-sensitive
    for (const Case& c : cases)
        EXPECT_EQ(c.value, loader.GetVariableValue(c.name)) << c.name;
    ASSERT_EQ(6u, loader.GetCommands().size());
    EXPECT_EQ("ABC\n", loader.GetCommands()[1]);
}

TEST_F(RegisterLoaderTest, LongLinesAreReadIn255CharacterPieces) {
    // 255 characters, then the rest of the same line: two lines for the loader.
    std::string first = "01 02";
    first.resize(255, ' ');
    EXPECT_EQ((Pairs{{1, 2}, {3, 4}}), ReadFile(first + "03 04\n"));

    // A piece of 255 characters ending in the middle of a token splits it:
    // the piece holds the single token 12, the rest reads as 34 5.
    std::string split(253, ' ');
    split += "1234 5\n";
    EXPECT_EQ((Pairs{{0, 0x12}, {0x34, 5}}), ReadFile("0 12\n" + split));

    // Exactly 255 characters and a line end: the line end alone is an empty line.
    std::string exact = "7 8";
    exact.resize(255, ' ');
    Write("t.dat", exact + "\n9 A\n");
    CRegisterLoader loader("t.dat");
    EXPECT_EQ((Pairs{{7, 8}, {9, 0xA}}), ReadPairs(loader));
}

TEST_F(RegisterLoaderTest, CrLfReadsAsLf) {
    Write("t.dat", ".N=2\r\n6C 00\r\n6D\r\r\n6E\r0A\r\n");
    CRegisterLoader loader("t.dat");
    // A lone CR is no separator: "6E\r0A" is one token.
    EXPECT_EQ((Pairs{{0x6C, 0}}), ReadPairs(loader));
    ASSERT_EQ(1u, loader.GetCommands().size());
    EXPECT_EQ("N=2\n", loader.GetCommands()[0]);
}

TEST_F(RegisterLoaderTest, AFileThatCannotBeOpenedYieldsNoPairs) {
    CRegisterLoader missing("no-such.dat");
    EXPECT_FALSE(missing.IsOpen());
    int address = 1, value = 1;
    EXPECT_EQ(0, missing.GetNextAddressData(address, value));
    EXPECT_EQ(0, missing.GotoNextEntry());
    missing.LoadTemplate();
    EXPECT_TRUE(missing.GetEntries().empty());

    // Only regular files are read: a folder, an endless device (the test's
    // own node of the zero device, never the system's) and a pipe that
    // nobody writes yield nothing, at once.
    fs::create_directory("folder");
    std::vector<const char*> others = {"folder", "pipe.dat"};
    if (testfix::MakeCharDevice("zero.dat", testfix::kZeroDevice))
        others.push_back("zero.dat");
    ASSERT_EQ(0, ::mkfifo("pipe.dat", 0600));
    for (const char* name : others) {
        CRegisterLoader other(name);
        EXPECT_FALSE(other.IsOpen()) << name;
        EXPECT_EQ(0u, ReadPairs(other).size()) << name;
    }

    // A name too long for the loader's name buffer opens nothing.
    std::string longName(CRegisterLoader::kFileNameSize, 'a');
    Write(longName.substr(0, 200), "1 2\n");
    CRegisterLoader tooLong(longName.c_str());
    EXPECT_FALSE(tooLong.IsOpen());
    CRegisterLoader fits(longName.substr(0, 200).c_str());
    EXPECT_EQ((Pairs{{1, 2}}), ReadPairs(fits));
}

TEST_F(RegisterLoaderTest, BackslashNamesOpenBelowTheCurrentFolder) {
    Write("Registers/gem_ns.dat", "E0040 1\n");
    CRegisterLoader loader("Registers\\gem_ns.dat");
    EXPECT_EQ((Pairs{{0xE0040, 1}}), ReadPairs(loader));
}

TEST_F(RegisterLoaderTest, TwoLoadersTokenizeAtTheSameTime) {
    Write("a.dat", "1 2 3 4 5 6\n7 8\n");
    Write("b.dat", "A B C\nD E\n");
    CRegisterLoader a("a.dat"), b("b.dat");
    ASSERT_EQ(1, a.GotoNextEntry());
    ASSERT_EQ(1, b.GotoNextEntry());
    EXPECT_EQ(6, a.GetTokenCount());
    EXPECT_EQ(3, b.GetTokenCount());
    EXPECT_STREQ("6", a.GetToken(5));
    EXPECT_STREQ("C", b.GetToken(2));
    EXPECT_EQ((Pairs{{7, 8}}), ReadPairs(a));
    EXPECT_EQ((Pairs{{0xD, 0xE}}), ReadPairs(b));
}

TEST_F(RegisterLoaderTest, LoadTemplateCollectsEveryEntryFromTheStart) {
    Write("t.dat", "; header\n.GAIN=1F\n6C 00 first\n6D\n6E 0ABC\n80000000 1\n");
    CRegisterLoader loader("t.dat");
    int address = 0, value = 0;
    ASSERT_EQ(1, loader.GetNextAddressData(address, value)); // read ahead, then go back
    loader.LoadTemplate();
    const auto& entries = loader.GetEntries();
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ(0x6C, entries[0].address);
    EXPECT_EQ("00", entries[0].valueText);
    EXPECT_EQ("first", entries[0].thirdText);
    // A single token keeps the texts of the last entry that had them.
    EXPECT_EQ(0x6D, entries[1].address);
    EXPECT_EQ("00", entries[1].valueText);
    EXPECT_EQ("first", entries[1].thirdText);
    EXPECT_EQ("0ABC", entries[2].valueText);
    EXPECT_EQ(4, loader.GetLongestValueText());
    // The comparison is signed: 0x80000000 is no larger address.
    EXPECT_EQ(0x6E, loader.GetLargestAddress());
    // The command was met twice.
    EXPECT_EQ((std::vector<std::string>{"GAIN=1F\n", "GAIN=1F\n"}), loader.GetCommands());
    EXPECT_EQ(0, loader.GetTokenCount());
}

TEST_F(RegisterLoaderTest, InitializeAgainMovesToTheNewFile) {
    Write("a.dat", "1 2\n3 4\n");
    Write("b.dat", "5 6\n");
    CRegisterLoader loader("a.dat");
    loader.SetCommentChar('#');
    int address = 0, value = 0;
    ASSERT_EQ(1, loader.GetNextAddressData(address, value));
    loader.Initialize("b.dat");
    Write("b.dat", "; c\n5 6\n");
    CRegisterLoader again;
    again.Initialize("b.dat");
    EXPECT_EQ((Pairs{{5, 6}}), ReadPairs(again));
    EXPECT_EQ((Pairs{{5, 6}}), ReadPairs(loader));
}

} // namespace
