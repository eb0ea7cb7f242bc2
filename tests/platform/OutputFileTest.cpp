// Outputs written out of sight and published by rename: what a name holds
// before and after, the names that are refused, and the deletion of what was
// published. Built twice: once over the platform library, once on a file
// system that cannot make unnamed files, where they take hidden names.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Bounded.h"
#include "DeviceNode.h"
#include "ScratchFolder.h"
#include "platform/Files.h"
#ifdef OUTPUT_TESTS_WITHOUT_UNNAMED_FILES
#include "UnnamedFileSeam.h"
#endif

using namespace platform;
namespace fs = std::filesystem;

namespace {

#ifdef OUTPUT_TESTS_WITHOUT_UNNAMED_FILES
// Where unnamed files cannot be made, a hidden name shows while writing.
constexpr bool kHiddenWhileWriting = true;
#else
constexpr bool kHiddenWhileWriting = false;
#endif

using Op = FileFailure::Op;
using Cause = FileFailure::Cause;

class OutputFileTest : public ::testing::Test {
protected:
    testfix::ScratchFolder scratch_{"platform-out"};
    const fs::path& dir = scratch_.Path();
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    static std::vector<std::string> Names(const fs::path& folder) {
        return testfix::NamesIn(folder);
    }
    static bool Publishes(const std::string& path, const std::string& text,
                          std::optional<FileId> notThis = {}) {
        OutputFile out = OutputFile::Create(path, notThis);
        return out.IsOpen() && out.Contents().WriteAll(text.data(), text.size()) && out.Publish();
    }
};

using testfix::Bounded;

FileId IdOf(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return FileId{st.st_dev, st.st_ino};
}

} // namespace

// Until the publish the name keeps what it held, a link and its target
// included; afterwards it is a regular file with the new bytes, and the
// target of a link that was there is untouched.
TEST_F(OutputFileTest, TheNameChangesOnlyAtThePublishAndALinkIsReplaced) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
    };
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directory(elsewhere);
    const std::vector<Case> cases = {
        {"nothing", [](const fs::path&) {}},
        {"longer file", [](const fs::path& p) { Write(p, std::string(5000, 'o')); }},
        {"link to a file",
         [&](const fs::path& p) {
             Write(elsewhere / "target", "target");
             fs::create_symlink(elsewhere / "target", p);
         }},
        {"dangling link", [&](const fs::path& p) { fs::create_symlink(elsewhere / "none", p); }},
        {"link to a folder",
         [&](const fs::path& p) { fs::create_directory_symlink(elsewhere, p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path name = dir / "out.mpg";
        c.plant(name);
        const std::vector<std::string> before = Names(dir);
        const std::vector<std::string> beforeElsewhere = Names(elsewhere);
        OutputFile out = OutputFile::Create(name);
        ASSERT_TRUE(out.IsOpen());
        ASSERT_TRUE(out.Contents().WriteAll("new", 3));
        std::vector<std::string> during = Names(dir);
        if (kHiddenWhileWriting) {
            auto hidden = std::find_if(during.begin(), during.end(), [](const std::string& n) {
                return n.rfind(".out.mpg.", 0) == 0;
            });
            ASSERT_NE(during.end(), hidden);
            during.erase(hidden);
        }
        EXPECT_EQ(before, during) << "seen before the publish";
        ASSERT_TRUE(out.Publish());
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
        EXPECT_EQ("new", Read(name));
        EXPECT_EQ((std::vector<std::string>{"elsewhere", "out.mpg"}), Names(dir));
        EXPECT_EQ(beforeElsewhere, Names(elsewhere));
        if (fs::exists(elsewhere / "target")) {
            EXPECT_EQ("target", Read(elsewhere / "target"));
        }
        fs::remove(name);
        fs::remove(elsewhere / "target");
    }
}

TEST_F(OutputFileTest, AnOutputDroppedUnpublishedLeavesNothing) {
    {
        OutputFile out = OutputFile::Create(dir / "out.mpg");
        ASSERT_TRUE(out.IsOpen());
        ASSERT_TRUE(out.Contents().WriteAll("partial", 7));
    }
    Write(dir / "old.mpg", "old");
    {
        OutputFile out = OutputFile::Create(dir / "old.mpg");
        ASSERT_TRUE(out.Contents().WriteAll("partial", 7));
    }
    EXPECT_EQ(std::vector<std::string>{"old.mpg"}, Names(dir));
    EXPECT_EQ("old", Read(dir / "old.mpg"));
}

// Names that are refused before anything is written, without opening them:
// a pipe would block, the source would be destroyed.
TEST_F(OutputFileTest, TheSourceAndWhatIsNoRegularFileAreRefused) {
    const fs::path source = dir / "a.dat";
    Write(source, "source bytes");
    const FileId sourceId = IdOf(source);
    struct Case {
        const char* name;
        std::function<fs::path()> plant; // gives the output's name
        Cause cause;
    };
    const std::vector<Case> cases = {
        {"hard link to the source",
         [&] {
             fs::create_hard_link(source, dir / "h.mpg");
             return dir / "h.mpg";
         },
         Cause::kIsSource},
        {"symbolic link to the source",
         [&] {
             fs::create_symlink("a.dat", dir / "s.mpg");
             return dir / "s.mpg";
         },
         Cause::kIsSource},
        {"the source itself", [&] { return source; }, Cause::kIsSource},
        {"named pipe",
         [&] {
             ::mkfifo((dir / "p.mpg").c_str(), 0600);
             return dir / "p.mpg";
         },
         Cause::kNotRegular},
        {"folder",
         [&] {
             fs::create_directory(dir / "d.mpg");
             return dir / "d.mpg";
         },
         Cause::kNotRegular},
        {"socket",
         [&] {
             int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::string path = (dir / "u.mpg").string();
             path.copy(address.sun_path, sizeof address.sun_path - 1);
             ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
             ::close(s);
             return dir / "u.mpg";
         },
         Cause::kNotRegular},
        // The test's own node of the null device, never the system's.
        {"device",
         [&] {
             if (!testfix::MakeCharDevice(dir / "n.mpg", testfix::kNullDevice))
                 return fs::path();
             return dir / "n.mpg";
         },
         Cause::kNotRegular},
    };
    bool noDevice = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path name = c.plant();
        if (name.empty()) {
            noDevice = true;
            continue;
        }
        const int result = Bounded([&] {
            ClearFileFailure();
            OutputFile out = OutputFile::Create(name, sourceId);
            FileFailure f = LastFileFailure();
            if (out.IsOpen())
                return 1;
            if (f.op != Op::kCreate || f.cause != c.cause || f.path != name.string() ||
                f.error != 0)
                return 2;
            return 0;
        });
        EXPECT_EQ(0, result);
        EXPECT_EQ("source bytes", Read(source));
    }
    // Nothing was created beside them, and each is what it was.
    std::vector<std::string> names = {"a.dat", "d.mpg", "h.mpg", "p.mpg", "s.mpg", "u.mpg"};
    if (!noDevice)
        names.insert(names.begin() + 3, "n.mpg");
    EXPECT_EQ(names, Names(dir));
    if (!noDevice) {
        struct stat st {};
        EXPECT_EQ(0, ::lstat((dir / "n.mpg").c_str(), &st));
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    if (noDevice)
        GTEST_SKIP() << "no device node can be made here: the device case was left out";
}

TEST_F(OutputFileTest, AFolderThatCannotHoldTheOutputSaysWhy) {
    struct Case {
        std::string path;
        int error;
    };
    for (const Case& c : {Case{(dir / "none" / "x.mpg").string(), ENOENT}, Case{"", ENOENT},
                          Case{(dir / "").string(), EISDIR}}) {
        SCOPED_TRACE(c.path);
        ClearFileFailure();
        EXPECT_FALSE(OutputFile::Create(c.path).IsOpen());
        FileFailure f = LastFileFailure();
        EXPECT_EQ(Op::kCreate, f.op);
        EXPECT_EQ(Cause::kSystem, f.cause);
        EXPECT_EQ(c.error, f.error);
        EXPECT_EQ(c.path, f.path);
    }
}

// The deletion of a cancelled output takes only the file that was
// published, where it was published.
TEST_F(OutputFileTest, DeletingAPublishedOutputTakesOnlyWhatWasPublished) {
    const fs::path out = dir / "out";
    fs::create_directory(out);
    const std::string name = (out / "a.mpg").string();

    ASSERT_TRUE(Publishes(name, "ours"));
    EXPECT_TRUE(DeletePublishedOutput(name));
    EXPECT_FALSE(fs::exists(fs::symlink_status(name)));
    EXPECT_FALSE(DeletePublishedOutput(name)) << "deleted once only";

    // Another writer's file took the name since.
    ASSERT_TRUE(Publishes(name, "ours"));
    Write(out / "theirs", "theirs");
    fs::rename(out / "theirs", name);
    EXPECT_FALSE(DeletePublishedOutput(name));
    EXPECT_EQ("theirs", Read(name));

    // The folder was moved and its name now leads to another folder that
    // holds a file of the same name.
    ASSERT_TRUE(Publishes(name, "ours"));
    fs::rename(out, dir / "moved");
    fs::create_directory(dir / "other");
    Write(dir / "other" / "a.mpg", "other");
    fs::create_directory_symlink(dir / "other", out);
    EXPECT_TRUE(DeletePublishedOutput(name));
    EXPECT_EQ("other", Read(dir / "other" / "a.mpg"));
    EXPECT_TRUE(Names(dir / "moved").empty());

    // A name never published is never deleted.
    Write(dir / "other" / "b.mpg", "b");
    EXPECT_FALSE(DeletePublishedOutput((dir / "other" / "b.mpg").string()));
    EXPECT_TRUE(fs::exists(dir / "other" / "b.mpg"));
}

// A call publishes a file for each audio stream of a track (32 at most) and
// the video: a cancel deletes every one of them.
TEST_F(OutputFileTest, EveryOutputOfOneCallCanBeDeleted) {
    constexpr int kOutputsOfOneCall = 33;
    ForgetPublishedOutputs();
    std::vector<std::string> names;
    for (int i = 0; i < kOutputsOfOneCall; ++i) {
        names.push_back((dir / ("a-" + std::to_string(i) + ".abs")).string());
        ASSERT_TRUE(Publishes(names.back(), "ours"));
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(DeletePublishedOutput(name));
        EXPECT_FALSE(fs::exists(fs::symlink_status(name)));
    }
}

// The part a failed call wrote (kNothing) goes only where the name was free
// when the output was created and still is: a file that was there stays,
// one that another writer has put there since stays, and one deleted
// meanwhile leaves the name empty.
TEST_F(OutputFileTest, AnUnfinishedOutputGoesOnlyWhereTheNameWasFree) {
    using Replace = OutputFile::Replace;
    enum class Since { kNothing, kPublished, kCreated, kDeleted };
    struct Case {
        const char* name;
        bool oldFile;      // the name holds a file when ours is created
        Since since;       // what another writer does before ours is published
        const char* after; // what the name holds at the end; null: nothing
    } cases[] = {
        {"free", false, Since::kNothing, "ours"},
        {"an existing file", true, Since::kNothing, "old"},
        {"published since", false, Since::kPublished, "other"},
        {"created since", false, Since::kCreated, "other"},
        {"replaced since", true, Since::kPublished, "other"},
        {"deleted since", true, Since::kDeleted, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path name = dir / "out.mpg";
        fs::remove(name);
        if (c.oldFile)
            Write(name, "old");
        OutputFile out = OutputFile::Create(name);
        ASSERT_TRUE(out.IsOpen());
        ASSERT_TRUE(out.Contents().WriteAll("ours", 4));
        switch (c.since) {
        case Since::kNothing:
            break;
        case Since::kPublished:
            ASSERT_TRUE(Publishes(name, "other"));
            break;
        case Since::kCreated:
            Write(name, "other");
            break;
        case Since::kDeleted:
            fs::remove(name);
            break;
        }
        EXPECT_TRUE(out.Publish(OutputFile::Remember::kNo, Replace::kNothing));
        out.Close();
        if (c.after) {
            EXPECT_EQ(c.after, Read(name));
            EXPECT_EQ(std::vector<std::string>{"out.mpg"}, Names(dir));
        } else {
            EXPECT_TRUE(Names(dir).empty());
        }
    }
}

// Two writers of one name: the name ends with one whole file, the last
// published, never a mix.
TEST_F(OutputFileTest, TwoWritersOfOneNameNeverShareAFile) {
    const std::string name = (dir / "out.mpg").string();
    OutputFile first = OutputFile::Create(name);
    OutputFile second = OutputFile::Create(name);
    ASSERT_TRUE(first.IsOpen() && second.IsOpen());
    const std::string a(100000, 'a'), b(50000, 'b');
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(first.Contents().WriteAll(a.data(), a.size() / 2));
        ASSERT_TRUE(second.Contents().WriteAll(b.data(), b.size() / 2));
    }
    ASSERT_TRUE(first.Publish());
    EXPECT_EQ(a, Read(name));
    ASSERT_TRUE(second.Publish());
    EXPECT_EQ(b, Read(name));
    EXPECT_EQ(std::vector<std::string>{"out.mpg"}, Names(dir));
}

// Every failed file call leaves why it failed, naming the file.
TEST_F(OutputFileTest, FailedFileCallsSayWhyAndName) {
    const std::string missing = (dir / "missing.dat").string();
    const std::string pipe = (dir / "pipe.dat").string();
    const std::string plain = (dir / "plain.dat").string();
    const std::string full = (dir / "full").string();
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    Write(plain, "plain");
    struct Case {
        const char* name;
        std::function<bool()> call; // true when the call failed as it should
        Op op;
        Cause cause;
        int error;
        std::string path;
    };
    char byte = 0;
    const std::vector<Case> cases = {
        {"missing source", [&] { return !File::OpenForReading(missing).IsOpen(); }, Op::kOpen,
         Cause::kSystem, ENOENT, missing},
        {"named pipe as a source", [&] { return !File::OpenForReading(pipe).IsOpen(); }, Op::kOpen,
         Cause::kNotRegular, 0, pipe},
        {"reading what is open for writing",
         [&] {
             File f = File::Create(plain);
             return f.ReadAt(0, &byte, 1) < 0;
         },
         Op::kRead, Cause::kSystem, EBADF, plain},
        {"writing what is open for reading",
         [&] { return !File::OpenForReading(plain).WriteAll("x", 1); }, Op::kWrite, Cause::kSystem,
         EBADF, plain},
        // The test's own node of the full device, never the system's.
        {"a full disc", [&] { return !File::OpenForReadWrite(full).WriteAll("x", 1); }, Op::kWrite,
         Cause::kSystem, ENOSPC, full},
    };
    const bool haveFull = testfix::MakeCharDevice(full, testfix::kFullDevice);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.path == full && !haveFull)
            continue;
        EXPECT_EQ(0, Bounded([&] {
                      ClearFileFailure();
                      if (!c.call())
                          return 1;
                      FileFailure f = LastFileFailure();
                      return f.op == c.op && f.cause == c.cause && f.error == c.error &&
                                     f.path == c.path
                                 ? 0
                                 : 2;
                  }));
    }
    if (!haveFull)
        GTEST_SKIP() << "no device node can be made here: the full disc was left out";
}

TEST_F(OutputFileTest, ALinkIsAnExistingNameEvenWhenItLeadsNowhere) {
    fs::create_symlink(dir / "nowhere", dir / "out.mpg");
    EXPECT_TRUE(FileExists((dir / "out.mpg").string()));
    EXPECT_FALSE(FileExists((dir / "nowhere").string()));
}

#ifdef OUTPUT_TESTS_WITHOUT_UNNAMED_FILES
// Which failure of the unnamed open means a file system without unnamed
// files (or a kernel older than them), so that a hidden name takes its
// place, and which is the output's own failure.
TEST_F(OutputFileTest, OnlyAFileSystemWithoutUnnamedFilesGetsHiddenNames) {
    struct Case {
        const char* name;
        int error;
        bool hidden; // false: the output cannot be created, with that error
    } cases[] = {
        {"not supported", EOPNOTSUPP, true},  {"older kernel, folder", EISDIR, true},
        {"older kernel, flag", EINVAL, true}, {"no permission", EACCES, false},
        {"full disc", ENOSPC, false},         {"too many files", EMFILE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfix::SetUnnamedOpenError(c.error);
        const fs::path name = dir / "out.mpg";
        ClearFileFailure();
        OutputFile out = OutputFile::Create(name);
        EXPECT_EQ(c.hidden, out.IsOpen());
        if (c.hidden) {
            ASSERT_TRUE(out.Contents().WriteAll("new", 3));
            EXPECT_EQ(1u, Names(dir).size());
            ASSERT_TRUE(out.Publish());
            EXPECT_EQ("new", Read(name));
        } else {
            const FileFailure f = LastFileFailure();
            EXPECT_EQ(Op::kCreate, f.op);
            EXPECT_EQ(c.error, f.error);
            EXPECT_EQ(name.string(), f.path);
        }
        out.Close();
        fs::remove(name);
        EXPECT_TRUE(Names(dir).empty());
    }
    testfix::SetUnnamedOpenError(EOPNOTSUPP);
}
#endif
