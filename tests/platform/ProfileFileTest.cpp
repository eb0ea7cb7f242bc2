// The profile as a file: what a write may replace, and what it must keep.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Bounded.h"
#include "ScratchFolder.h"
#include "platform/Profile.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

class ProfileFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        config_ = dir_ / "config";
        fs::create_directories(config_);
        ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const fs::path& p, const std::string& text, fs::perms mode) {
        std::ofstream(p, std::ios::binary) << text;
        fs::permissions(p, mode);
    }
    static std::vector<std::string> Names(const fs::path& folder) {
        return testfix::NamesIn(folder);
    }
    fs::path Profile() const { return config_ / "ravelin.ini"; }
    testfix::ScratchFolder scratch_{"ravelin-ini"};
    const fs::path& dir_ = scratch_.Path();
    fs::path config_;
};

using testfix::Bounded;

constexpr const char* kOther = "[Program]\niCountry=33\n";

} // namespace

// What cannot be read whole is never written over: the write fails and
// nothing of it is lost. A pipe does not hang the reader.
TEST_F(ProfileFileTest, AProfileThatCannotBeReadIsNeverWrittenOver) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
        std::function<bool(const fs::path&)> intact;
    };
    const std::vector<Case> cases = {
        {"named pipe", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); },
         [](const fs::path& p) { return fs::is_fifo(fs::symlink_status(p)); }},
        {"folder",
         [](const fs::path& p) {
             fs::create_directory(p);
             Write(p / "keep", "keep", fs::perms::owner_read | fs::perms::owner_write);
         },
         [](const fs::path& p) { return fs::is_directory(p) && Read(p / "keep") == "keep"; }},
        {"link to a pipe",
         [this](const fs::path& p) {
             ::mkfifo((dir_ / "pipe").c_str(), 0600);
             fs::create_symlink(dir_ / "pipe", p);
         },
         [this](const fs::path& p) {
             return fs::is_symlink(fs::symlink_status(p)) && fs::is_fifo(dir_ / "pipe");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant(Profile());
        EXPECT_EQ(0, Bounded([] {
                      if (GetProfileInt("Options", "Mode", 7) != 7)
                          return 1;
                      return WriteProfileInt("Options", "Mode", 2) ? 2 : 0;
                  }));
        EXPECT_TRUE(c.intact(Profile()));
        fs::remove_all(Profile());
        fs::remove(dir_ / "pipe");
    }
}

// A write replaces the file whole but keeps its mode, and a symlinked
// profile is written where the link leads, the link staying a link.
TEST_F(ProfileFileTest, AWriteKeepsTheModeAndGoesThroughLinks) {
    using fs::perms;
    const fs::path dotfiles = dir_ / "dotfiles";
    fs::create_directory(dotfiles);
    struct Case {
        const char* name;
        std::function<fs::path()> plant; // gives the file that holds the profile
        perms mode;
    };
    const std::vector<Case> cases = {
        {"plain file",
         [&] {
             Write(Profile(), kOther,
                   perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
             return Profile();
         },
         perms::owner_read | perms::owner_write | perms::group_read | perms::others_read},
        {"relative link",
         [&] {
             Write(dotfiles / "ravelin.ini", kOther,
                   perms::owner_read | perms::owner_write | perms::group_read);
             fs::create_symlink("../dotfiles/ravelin.ini", Profile());
             return dotfiles / "ravelin.ini";
         },
         perms::owner_read | perms::owner_write | perms::group_read},
        {"chain of links",
         [&] {
             Write(dotfiles / "real.ini", kOther, perms::owner_read | perms::owner_write);
             fs::create_symlink(dotfiles / "real.ini", dotfiles / "ravelin.ini");
             fs::create_symlink(dotfiles / "ravelin.ini", Profile());
             return dotfiles / "real.ini";
         },
         perms::owner_read | perms::owner_write},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path holder = c.plant();
        const bool linked = holder != Profile();
        ASSERT_TRUE(WriteProfileInt("Options", "Mode", 2));
        EXPECT_EQ(2, GetProfileInt("Options", "Mode", 0));
        EXPECT_EQ(std::string(kOther) + "[Options]\nMode=2\n", Read(holder));
        EXPECT_EQ(c.mode, fs::status(holder).permissions() & perms::all);
        EXPECT_EQ(linked, fs::is_symlink(fs::symlink_status(Profile())));
        EXPECT_EQ(std::vector<std::string>{"ravelin.ini"}, Names(config_));
        fs::remove(Profile());
        fs::remove_all(dotfiles);
        fs::create_directory(dotfiles);
    }
}

TEST_F(ProfileFileTest, AnEmptyQuotedValueIsEmptyAndStaysSo) {
    Write(Profile(), "[Options]\nDestination=\"\"\nMode=1\n",
          fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ("", GetProfileString("Options", "Destination", "default"));
    ASSERT_TRUE(WriteProfileInt("Options", "Mode", 3));
    EXPECT_EQ("[Options]\nDestination=\"\"\nMode=3\n", Read(Profile()));
    EXPECT_EQ("", GetProfileString("Options", "Destination", "default"));
}

// A write that fails (here at a file-size limit) leaves the old profile
// and no temporary file beside it.
TEST_F(ProfileFileTest, AFailedWriteLeavesTheOldProfileAndNoTemporaryFile) {
    Write(Profile(), kOther, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(0, Bounded([] {
                  std::signal(SIGXFSZ, SIG_IGN);
                  rlimit limit{};
                  ::getrlimit(RLIMIT_FSIZE, &limit);
                  limit.rlim_cur = 64;
                  ::setrlimit(RLIMIT_FSIZE, &limit);
                  return WriteProfileString("Options", "Destination", std::string(200, 'd')) ? 1
                                                                                             : 0;
              }));
    EXPECT_EQ(kOther, Read(Profile()));
    EXPECT_EQ(std::vector<std::string>{"ravelin.ini"}, Names(config_));
}
