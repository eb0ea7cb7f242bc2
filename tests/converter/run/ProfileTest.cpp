/*
 * Checks how settings are kept in ravelin.ini and how the country and language are derived from
 * that file and the locale variables. The fixture points XDG_CONFIG_HOME into a scratch folder, so
 * the profile functions, which take no path, work on the same file that WriteFile seeds and
 * ReadFile returns byte for byte. Environment variables belong to the whole process, so the tests
 * that depend on a locale set or clear LC_ALL, LC_MESSAGES and LANG before they ask.
 */
#include <gtest/gtest.h>

#include "ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "app/Language.h"
#include "app/Settings.h"
#include "platform/Country.h"
#include "platform/Profile.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// A private XDG_CONFIG_HOME for each test.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps gtest from running the test body. With an empty folder,
        // dir_ / "config" would be a relative path under the working directory.
        ASSERT_FALSE(scratch_.Path().empty());
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }
    // Replaces the whole file. The temporary stream is closed at the end of its statement, so the
    // text is on disk before a test reads the profile.
    void WriteFile(const std::string& text) {
        fs::create_directories(dir_ / "config");
        std::ofstream(dir_ / "config" / "ravelin.ini", std::ios::binary) << text;
    }
    std::string ReadFile() {
        std::ifstream in(dir_ / "config" / "ravelin.ini", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    testfix::ScratchFolder scratch_{"ravelin-profile"};
    // A reference into scratch_. Members are initialised in declaration order, so scratch_ must
    // stay above it.
    const fs::path& dir_ = scratch_.Path();
};

} // namespace

TEST_F(ProfileTest, LivesInXdgConfigHome) {
    EXPECT_EQ((dir_ / "config" / "ravelin.ini").string(), ProfilePath());
    ::setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    ::setenv("HOME", "/home/someone", 1);
    // A relative XDG_CONFIG_HOME is ignored, and the path falls back to .config under HOME.
    EXPECT_EQ("/home/someone/.config/ravelin.ini", ProfilePath());
}

TEST_F(ProfileTest, MissingFileSectionOrKeyGivesTheDefault) {
    EXPECT_EQ(0, GetProfileInt("Options", "Mode", 0));
    EXPECT_EQ("", GetProfileString("Options", "Source"));
    WriteFile("[Other]\nMode=3\n[Options]\nSource=/a/\n");
    // Mode=3 stands under [Other] and must not leak into [Options], so the default 7 comes back.
    EXPECT_EQ(7, GetProfileInt("Options", "Mode", 7));
    EXPECT_EQ(5, GetProfileInt("Program", "iCountry", 5));
    // Section and key names match whatever their case; the value keeps its own.
    EXPECT_EQ("/a/", GetProfileString("options", "SOURCE"));
}

TEST_F(ProfileTest, IntegersAreTheLeadingNumber) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"2", 2},   {" 33 ", 33}, {"-1", -1},        {"12abc", 12},
                 {"abc", 0}, {"", 0},      {"99999999999", 0}};
    for (const Case& c : cases) {
        WriteFile(std::string("[Options]\nMode=") + c.text + "\n");
        // The default 4 is never expected: the key is there, so text without a leading number
        // gives 0. A number too large for an int also gives 0, not the nearest limit.
        EXPECT_EQ(c.value, GetProfileInt("Options", "Mode", 4)) << c.text;
    }
}

TEST_F(ProfileTest, GarbledFileGivesDefaultsAndCanBeWritten) {
    std::string junk = "\x01\xff[[[\n=\n\0\0binary]\nMode\n[Options\n";
    junk += std::string("\0\x80\xfe", 3);
    WriteFile(junk);
    EXPECT_EQ(0, GetProfileInt("Options", "Mode", 0));
    ASSERT_TRUE(WriteProfileInt("Options", "Mode", 2));
    EXPECT_EQ(2, GetProfileInt("Options", "Mode", 0));
}

TEST_F(ProfileTest, WritesKeepEveryOtherLine) {
    WriteFile("; kept comment\n[Options]\nSource=/src/\nMode=1\n\n[Program]\niCountry=44\n");
    ASSERT_TRUE(WriteProfileInt("Options", "Mode", 3));
    ASSERT_TRUE(WriteProfileString("Options", "Destination", "/out"));
    ASSERT_TRUE(WriteProfileString("New", "Key", "v"));
    // A known key is replaced where it stands, a new key goes after the last key of its section
    // and before the blank line, and a new section goes to the end.
    EXPECT_EQ("; kept comment\n[Options]\nSource=/src/\nMode=3\nDestination=/out\n\n"
              "[Program]\niCountry=44\n[New]\nKey=v\n",
              ReadFile());
    // Nothing is left beside the profile.
    int files = 0;
    for (auto& e : fs::directory_iterator(dir_ / "config")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(1, files);
}

TEST_F(ProfileTest, TextsRoundTripAndLineBreaksAreRefused) {
    for (const char* value : {"/with space/", "  padded  ", "\"quoted\"", "", "é/ü"}) {
        ASSERT_TRUE(WriteProfileString("Options", "Source", value)) << value;
        // The default "x" tells a stored empty value from a missing key.
        EXPECT_EQ(value, GetProfileString("Options", "Source", "x")) << value;
    }
    // Written as it is, this value would put Mode=3 on a line of its own. The refused write must
    // leave the earlier value and add no Mode key.
    EXPECT_FALSE(WriteProfileString("Options", "Source", "a\nMode=3"));
    EXPECT_EQ("é/ü", GetProfileString("Options", "Source"));
    EXPECT_EQ(0, GetProfileInt("Options", "Mode", 0));
}

TEST_F(ProfileTest, UnwritableFolderFailsCleanly) {
    // The profile is a regular file, and the next path uses it as a folder. That fails for every
    // user, root included, which permission bits would not ensure.
    WriteFile("[Options]\nMode=1\n");
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config" / "ravelin.ini" / "sub").c_str(), 1);
    EXPECT_FALSE(WriteProfileInt("Options", "Mode", 2));
}

TEST_F(ProfileTest, SaveRunSettingsWritesModeThenTheCurrentFolder) {
    fs::create_directories(dir_ / "out dir");
    {
        // SaveRunSettings is given only the mode and takes the destination from the process's
        // current folder, so it must be called while this object lives.
        testfix::CurrentFolder inside(dir_ / "out dir");
        ravelin::SaveRunSettings(2);
    }
    EXPECT_EQ("[Options]\nMode=2\nDestination=" + (dir_ / "out dir").string() + "\n", ReadFile());
    EXPECT_EQ(2, ravelin::ReadMode());
    EXPECT_EQ((dir_ / "out dir").string(), ravelin::ReadDestination());
}

TEST(Country, TerritoryOfTheLocale) {
    struct Case {
        const char* locale;
        int code;
    } cases[] = {{"fr_FR.UTF-8", 33},
                 {"fr_BE.UTF-8", 32},
                 {"en_US.UTF-8", 1},
                 {"en_GB", 44},
                 {"de_DE@euro", 49},
                 {"de_AT.ISO-8859-1@euro", 43},
                 {"fr_CA", 1},
                 {"it_IT", 39},
                 {"C", 0},
                 {"POSIX", 0},
                 {"C.UTF-8", 0},
                 {"xx_QQ", 0},
                 {"fr", 0},
                 {"", 0},
                 {"fr_fr", 33}};
    // The territory decides, not the language: fr_FR gives 33 but fr_BE gives 32. Encoding and
    // modifier are ignored, and a missing or unknown territory gives 0.
    for (const Case& c : cases)
        EXPECT_EQ(c.code, CountryCodeOfLocale(c.locale)) << c.locale;
}

TEST(Country, LcAllThenLcMessagesThenLang) {
    ::setenv("LC_ALL", "", 1);
    ::setenv("LC_MESSAGES", "de_DE.UTF-8", 1);
    ::setenv("LANG", "fr_FR.UTF-8", 1);
    // An empty LC_ALL counts as unset, so LC_MESSAGES decides.
    EXPECT_EQ(49, SystemCountryCode());
    ::setenv("LC_ALL", "en_GB.UTF-8", 1);
    EXPECT_EQ(44, SystemCountryCode());
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    EXPECT_EQ(33, SystemCountryCode());
    ::unsetenv("LANG");
    EXPECT_EQ(0, SystemCountryCode());
}

TEST_F(ProfileTest, LanguageFromTheProfileElseTheSystem) {
    struct Case {
        const char* profile; // nullptr: no key
        const char* lang;
        int language;
    } cases[] = {{"33", "en_US.UTF-8", 33},
                 {"44", "fr_FR.UTF-8", 1},
                 {"1", "fr_FR.UTF-8", 1},
                 {nullptr, "fr_FR.UTF-8", 33},
                 {nullptr, "fr_BE.UTF-8", 1},
                 {"0", "fr_FR", 33},
                 {nullptr, "C", 1}};
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    for (const Case& c : cases) {
        // Without a key an empty file is still written, or the iCountry of the case before would
        // remain.
        WriteFile(c.profile ? std::string("[Program]\niCountry=") + c.profile + "\n" : "");
        ::setenv("LANG", c.lang, 1);
        // Only country 33 gives language 33; others give 1, as 44 does even under a French locale.
        // A stored 0 counts as no choice and leaves the decision to LANG.
        EXPECT_EQ(c.language, ravelin::FixLanguage()) << (c.profile ? c.profile : "-") << c.lang;
    }
    ::unsetenv("LANG");
}

TEST_F(ProfileTest, AnOversizedFileIsReadButNeverRewritten) {
    // 2 << 20 is 2 MiB of filler. The key stands before it, so it can be read even though the file
    // is too large to be rewritten.
    std::string big = "[Options]\nMode=2\n" + std::string(2 << 20, 'x') + "\n";
    WriteFile(big);
    EXPECT_EQ(2, GetProfileInt("Options", "Mode", 0));
    EXPECT_FALSE(WriteProfileInt("Options", "Mode", 3));
    EXPECT_EQ(big.size(), ReadFile().size());
}
