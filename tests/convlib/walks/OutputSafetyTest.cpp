// What the conversion calls do to the names of their outputs: never write
// into the source, never follow a link, never block on a pipe, show nothing
// under a final name until the call ends, and say why a file call failed.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Bounded.h"
#include "DatWriter.h"
#include "DeviceNode.h"
#include "TestSupport.h"
#include "platform/Files.h"
#include "platform/Messages.h"
#include "sevrin/Sevrin.h"

using namespace sevtest;
using datfix::Bytes;
using platform::FileFailure;
using Op = FileFailure::Op;
using Cause = FileFailure::Cause;

namespace {

// Audio and video packs, one per sector; seed tells two DATs apart.
void AddAvSectors(datfix::DatWriter& dat, int sectors, int seed = 0) {
    for (int i = 0; i < sectors; ++i) {
        bool audio = i % 3 == 2;
        dat.Form2(audio ? datfix::kAudioSubheader : datfix::kVideoSubheader,
                  datfix::MakePack(audio ? 0x000001C0 : 0x000001E0, Bytes{0x0F},
                                   Filled(2000, std::uint8_t(i + seed))));
    }
}
datfix::DatWriter AvDat(int sectors, int seed = 0) {
    datfix::DatWriter dat;
    AddAvSectors(dat, sectors, seed);
    return dat;
}

int Convert(bool demux, const std::string& source, const std::string& destination) {
    return demux ? MCDDLL_MPEG1VCDDemuxFromFile(source.c_str(), destination.c_str(), nullptr, 0)
                 : MCDDLL_MPEG1VCDSysExtractFromFile(source.c_str(), destination.c_str(), nullptr);
}

// The output that a call writes for the base "out".
const char* OutputOf(bool demux) {
    return demux ? "out.vbs" : "out.mpg";
}
std::string DestinationIn(const TempDir& dir, bool demux) {
    return demux ? dir / "out" : dir / "out.mpg";
}

bool Matches(const FileFailure& f, Op op, Cause cause, const std::string& path, int error) {
    return f.op == op && f.cause == cause && f.path == path && f.error == error;
}

using testfix::Bounded;

// Calls `at` at the given pass of the walk (the library drains the queue
// once a pass).
struct AtPass {
    int pass = 0;
    int at = 0;
    std::function<void()> action;
    static void Run(void* self) {
        auto* p = static_cast<AtPass*>(self);
        if (++p->pass == p->at)
            p->action();
    }
};

// The unnamed output that process pid is writing in folder, if any.
bool WritesUnnamedIn(pid_t pid, const fs::path& folder) {
    std::error_code ignored;
    const std::string prefix = folder.string() + "/";
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
        std::string target = fs::read_symlink(fd.path(), ignored).string();
        struct stat st {};
        if (target.rfind(prefix, 0) == 0 && target.find("(deleted)") != std::string::npos &&
            ::stat(fd.path().c_str(), &st) == 0 && st.st_size > 0)
            return true;
    }
    return false;
}

} // namespace

// A name that leads to the source, by a hard link or a symbolic one, is
// refused before a byte is written: the source stays whole.
TEST(OutputSafety, AnOutputThatIsTheSourceIs260AndTheSourceStaysWhole) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& source, const fs::path& output)> plant;
    };
    const std::vector<Case> cases = {
        {"hard link", [](const fs::path& s, const fs::path& o) { fs::create_hard_link(s, o); }},
        {"symbolic link", [](const fs::path& s, const fs::path& o) { fs::create_symlink(s, o); }},
        {"relative link",
         [](const fs::path& s, const fs::path& o) { fs::create_symlink(s.filename(), o); }},
    };
    for (bool demux : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (demux ? " demux" : " system"));
            TempDir dir;
            ASSERT_TRUE(AvDat(30).WriteTo(dir / "a.dat"));
            const Bytes before = datfix::ReadFileBytes(dir / "a.dat");
            c.plant(dir / "a.dat", dir / OutputOf(demux));
            EXPECT_EQ(0, Convert(demux, dir / "a.dat", DestinationIn(dir, demux)));
            EXPECT_EQ(MPEGERR_CREATE, MCDDLL_GetMPEGErrorCode());
            EXPECT_TRUE(Matches(platform::LastFileFailure(), Op::kCreate, Cause::kIsSource,
                                dir / OutputOf(demux), 0));
            EXPECT_EQ(before, datfix::ReadFileBytes(dir / "a.dat"));
        }
    }
}

// Pipes, folders and devices at an output's name are refused, at once.
TEST(OutputSafety, NamesThatAreNoRegularFilesAre260WithoutBlocking) {
    struct Case {
        const char* name;
        std::function<std::string(const TempDir&, bool demux)> plant; // the destination
    };
    const std::vector<Case> cases = {
        {"named pipe",
         [](const TempDir& d, bool demux) {
             ::mkfifo((d / OutputOf(demux)).c_str(), 0600);
             return DestinationIn(d, demux);
         }},
        {"folder",
         [](const TempDir& d, bool demux) {
             fs::create_directory(d / OutputOf(demux));
             return DestinationIn(d, demux);
         }},
        // The test's own node of the full device, never the system's.
        {"device",
         [](const TempDir& d, bool demux) {
             if (!testfix::MakeCharDevice(d / OutputOf(demux), testfix::kFullDevice))
                 return std::string();
             return DestinationIn(d, demux);
         }},
    };
    bool noDevice = false;
    for (bool demux : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (demux ? " demux" : " system"));
            TempDir dir;
            ASSERT_TRUE(AvDat(30).WriteTo(dir / "a.dat"));
            const std::string destination = c.plant(dir, demux);
            if (destination.empty()) {
                noDevice = true;
                continue;
            }
            const std::string output = dir / OutputOf(demux);
            EXPECT_EQ(0, Bounded([&] {
                          if (Convert(demux, dir / "a.dat", destination) != 0 ||
                              MCDDLL_GetMPEGErrorCode() != MPEGERR_CREATE)
                              return 1;
                          return Matches(platform::LastFileFailure(), Op::kCreate,
                                         Cause::kNotRegular, output, 0)
                                     ? 0
                                     : 2;
                      }));
            // What was there is there still.
            struct stat st {};
            EXPECT_EQ(0, ::lstat(output.c_str(), &st));
            EXPECT_FALSE(S_ISREG(st.st_mode));
        }
    }
    if (noDevice)
        GTEST_SKIP() << "no device node can be made here: the device case was left out";
}

// A link at the name, even one that leads nowhere, is replaced by the
// output: nothing is created where it pointed.
TEST(OutputSafety, ALinkAtTheNameIsReplacedNeverFollowed) {
    for (bool demux : {false, true}) {
        SCOPED_TRACE(demux ? "demux" : "system");
        TempDir dir, fresh, elsewhere;
        ASSERT_TRUE(AvDat(30).WriteTo(dir / "a.dat"));
        ASSERT_EQ(1, Convert(demux, dir / "a.dat", DestinationIn(fresh, demux)));
        fs::create_symlink(elsewhere / "x", dir / OutputOf(demux));
        if (demux)
            fs::create_symlink(elsewhere / "y", dir / "out.abs");
        EXPECT_EQ(1, Convert(demux, dir / "a.dat", DestinationIn(dir, demux)));
        EXPECT_TRUE(elsewhere.Files().empty());
        for (const char* name : {"out.mpg", "out.abs", "out.vbs"}) {
            if (!fs::exists(fresh / name))
                continue;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name))) << name;
            EXPECT_EQ(datfix::ReadFileBytes(fresh / name), datfix::ReadFileBytes(dir / name))
                << name;
        }
    }
}

// An older, longer output under the name is replaced whole: the same size
// and bytes as a conversion into an empty folder.
TEST(OutputSafety, ConvertingOverALongerOutputGivesTheFreshConversion) {
    for (bool demux : {false, true}) {
        SCOPED_TRACE(demux ? "demux" : "system");
        TempDir dir, fresh;
        ASSERT_TRUE(AvDat(30).WriteTo(dir / "a.dat"));
        ASSERT_EQ(1, Convert(demux, dir / "a.dat", DestinationIn(fresh, demux)));
        for (const char* name : {"out.mpg", "out.abs", "out.vbs"})
            std::ofstream(dir / name, std::ios::binary) << std::string(200000, 'o');
        EXPECT_EQ(1, Convert(demux, dir / "a.dat", DestinationIn(dir, demux)));
        for (const std::string& name : fresh.Files())
            EXPECT_EQ(datfix::ReadFileBytes(fresh / name), datfix::ReadFileBytes(dir / name))
                << name;
    }
}

// A process killed in the middle of a walk leaves nothing under a final
// name and no file of its own in the folder.
TEST(OutputSafety, AKilledCallLeavesNothingUnderAFinalName) {
    for (bool demux : {false, true}) {
        SCOPED_TRACE(demux ? "demux" : "system");
        TempDir dir;
        ASSERT_TRUE(AvDat(3000).WriteTo(dir / "a.dat"));
        int ready[2];
        ASSERT_EQ(0, ::pipe(ready));
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            ::alarm(20);
            AtPass pump;
            pump.at = 2000;
            pump.action = [&] {
                char byte = 1;
                (void)::write(ready[1], &byte, 1);
                ::pause();
            };
            platform::InstallMessagePump(&AtPass::Run, &pump);
            Convert(demux, dir / "a.dat", DestinationIn(dir, demux));
            ::_exit(1);
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(1, ::read(ready[0], &byte, 1)) << "the child never reached its pass";
        ::close(ready[0]);
        EXPECT_TRUE(WritesUnnamedIn(child, dir.Path()));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(std::vector<std::string>{"a.dat"}, dir.Files());
    }
}

// What a failed or cancelled call wrote goes only where the name was free
// and still is: a complete file at the name (which the caller agreed to
// replace with a whole conversion) stays as it was, another run's output
// written meanwhile stays, and a file deleted meanwhile leaves the name
// empty. The run deletes only what its call published.
TEST(OutputSafety, AFailedOrCancelledCallReplacesNothing) {
    enum class During { kNothing, kOtherRunPublishes, kOtherWriterCreates, kDeleted };
    struct Case {
        const char* name;
        bool existing; // a complete output is at the name before the call
        During during; // what happens at the call's 100th pass
        enum { kPartial, kExisting, kOther, kNone } after;
    };
    const std::vector<Case> cases = {
        {"free", false, During::kNothing, Case::kPartial},
        {"existing", true, During::kNothing, Case::kExisting},
        {"another run publishes", false, During::kOtherRunPublishes, Case::kOther},
        {"another writer creates", false, During::kOtherWriterCreates, Case::kOther},
        {"existing replaced by another run", true, During::kOtherRunPublishes, Case::kOther},
        {"existing deleted", true, During::kDeleted, Case::kNone},
    };
    const Bytes other = {'o', 't', 'h', 'e', 'r', ' ', 'r', 'u', 'n'};
    for (bool demux : {false, true}) {
        for (bool cancel : {true, false}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (cancel ? ", cancelled" : ", failed") +
                             (demux ? " demux" : " system"));
                TempDir dir, whole;
                datfix::DatWriter dat = AvDat(200);
                // Damage that stops the walk with 769 after the 200th sector.
                datfix::SectorParts damaged;
                damaged.subheaderCopy = datfix::Subheader{1, 1, 0x62, 0x0E};
                dat.Sector(damaged);
                AddAvSectors(dat, 50);
                ASSERT_TRUE(dat.WriteTo(dir / "a.dat"));
                ASSERT_TRUE(AvDat(400, 9).WriteTo(whole / "b.dat"));
                const std::string name = dir / OutputOf(demux);
                if (c.existing) {
                    ASSERT_EQ(1, Convert(demux, whole / "b.dat", DestinationIn(dir, demux)));
                }
                const Bytes before = datfix::ReadFileBytes(name);
                const std::string audio = dir / "out.abs";
                const Bytes audioBefore = datfix::ReadFileBytes(audio);
                AtPass pump;
                pump.at = 100;
                pump.action = [&] {
                    if (c.during == During::kOtherRunPublishes) {
                        platform::OutputFile o = platform::OutputFile::Create(name);
                        ASSERT_TRUE(o.IsOpen());
                        ASSERT_TRUE(o.Contents().WriteAll(other.data(), other.size()));
                        ASSERT_TRUE(o.Publish(platform::OutputFile::Remember::kNo));
                    } else if (c.during == During::kOtherWriterCreates) {
                        std::ofstream(name, std::ios::binary)
                            .write(reinterpret_cast<const char*>(other.data()),
                                   std::streamsize(other.size()));
                    } else if (c.during == During::kDeleted) {
                        fs::remove(name);
                    }
                    if (cancel)
                        DatMpgConvert_Cancel();
                };
                platform::InstallMessagePump(&AtPass::Run, &pump);
                // A cancel is no error: the call returns 1.
                EXPECT_EQ(cancel ? 1 : 0, Convert(demux, dir / "a.dat", DestinationIn(dir, demux)));
                platform::InstallMessagePump(nullptr, nullptr);
                EXPECT_EQ(cancel ? 0 : MPEGERR_STREAM, MCDDLL_GetMPEGErrorCode());
                EXPECT_GE(pump.pass, 100);
                const bool published = platform::DeletePublishedOutput(name);
                switch (c.after) {
                case Case::kPartial:
                    EXPECT_TRUE(published);
                    break;
                case Case::kExisting:
                    EXPECT_FALSE(published);
                    EXPECT_EQ(before, datfix::ReadFileBytes(name));
                    break;
                case Case::kOther:
                    EXPECT_FALSE(published);
                    EXPECT_EQ(other, datfix::ReadFileBytes(name));
                    break;
                case Case::kNone:
                    EXPECT_FALSE(published);
                    break;
                }
                EXPECT_EQ(c.after == Case::kExisting || c.after == Case::kOther,
                          fs::exists(fs::symlink_status(name)));
                // The other stream's name follows the same rule.
                if (demux) {
                    if (c.existing) {
                        EXPECT_EQ(audioBefore, datfix::ReadFileBytes(audio));
                        EXPECT_FALSE(platform::DeletePublishedOutput(audio));
                    } else {
                        EXPECT_TRUE(platform::DeletePublishedOutput(audio));
                    }
                    fs::remove(audio);
                }
                fs::remove(name);
                EXPECT_EQ(std::vector<std::string>{"a.dat"}, dir.Files());
            }
        }
    }
}

// Two calls writing the same output at once: the name ends with one whole
// conversion, never a mix of both.
TEST(OutputSafety, TwoCallsWritingOneOutputNeverMixTheirBytes) {
    for (bool demux : {false, true}) {
        SCOPED_TRACE(demux ? "demux" : "system");
        TempDir dir, freshA, freshB;
        ASSERT_TRUE(AvDat(1500, 0).WriteTo(dir / "a.dat"));
        ASSERT_TRUE(AvDat(900, 77).WriteTo(dir / "b.dat"));
        ASSERT_EQ(1, Convert(demux, dir / "a.dat", DestinationIn(freshA, demux)));
        ASSERT_EQ(1, Convert(demux, dir / "b.dat", DestinationIn(freshB, demux)));
        int ready[2], release[2];
        ASSERT_EQ(0, ::pipe(ready));
        ASSERT_EQ(0, ::pipe(release));
        std::vector<pid_t> children;
        for (const char* source : {"a.dat", "b.dat"}) {
            pid_t child = ::fork();
            if (child == 0) {
                ::alarm(20);
                ::close(release[1]);
                AtPass pump;
                pump.at = 500;
                pump.action = [&] {
                    char byte = 1;
                    (void)::write(ready[1], &byte, 1);
                    (void)::read(release[0], &byte, 1); // until the parent lets go
                };
                platform::InstallMessagePump(&AtPass::Run, &pump);
                int ok = Convert(demux, dir / source, DestinationIn(dir, demux));
                ::_exit(ok == 1 ? 0 : 1);
            }
            children.push_back(child);
        }
        ::close(ready[1]);
        char bytes[2];
        EXPECT_EQ(1, ::read(ready[0], bytes, 1));
        EXPECT_EQ(1, ::read(ready[0], bytes + 1, 1));
        ::close(release[1]); // both are in the middle of their walks
        for (pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        ::close(ready[0]);
        ::close(release[0]);
        for (const std::string& name : freshA.Files()) {
            Bytes got = datfix::ReadFileBytes(dir / name);
            EXPECT_TRUE(got == datfix::ReadFileBytes(freshA / name) ||
                        got == datfix::ReadFileBytes(freshB / name))
                << name << ": " << got.size() << " bytes";
        }
        std::vector<std::string> expected = freshA.Files();
        expected.insert(expected.begin(), {"a.dat", "b.dat"});
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, dir.Files());
    }
}

// After a failed call the platform layer says which file failed and why;
// after a call that succeeds, nothing.
TEST(OutputSafety, AFailedCallLeavesItsReason) {
    TempDir dir;
    ASSERT_TRUE(AvDat(60).WriteTo(dir / "a.dat"));
    ASSERT_EQ(0, ::mkfifo((dir / "pipe.dat").c_str(), 0600));
    fs::create_directory(dir / "folder.dat");
    struct Case {
        const char* name;
        std::string source;
        unsigned code;
        Op op;
        Cause cause;
        int error;
    };
    const std::vector<Case> cases = {
        {"missing source", dir / "none.dat", MPEGERR_OPEN, Op::kOpen, Cause::kSystem, ENOENT},
        {"pipe as source", dir / "pipe.dat", MPEGERR_OPEN, Op::kOpen, Cause::kNotRegular, 0},
        {"folder as source", dir / "folder.dat", MPEGERR_NOT_RIFF, Op::kRead, Cause::kSystem,
         EISDIR},
    };
    for (bool demux : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (demux ? " demux" : " system"));
            EXPECT_EQ(0, Bounded([&] {
                          if (Convert(demux, c.source, DestinationIn(dir, demux)) != 0 ||
                              MCDDLL_GetMPEGErrorCode() != c.code)
                              return 1;
                          return Matches(platform::LastFileFailure(), c.op, c.cause, c.source,
                                         c.error)
                                     ? 0
                                     : 2;
                      }));
        }
        // A file-size limit: the write fails with EFBIG, the process lives.
        SCOPED_TRACE(demux ? "limit demux" : "limit system");
        {
            FileSizeLimit limit(10000);
            EXPECT_EQ(0, Convert(demux, dir / "a.dat", DestinationIn(dir, demux)));
        }
        EXPECT_EQ(MPEGERR_STREAM, MCDDLL_GetMPEGErrorCode());
        FileFailure f = platform::LastFileFailure();
        EXPECT_EQ(Op::kWrite, f.op);
        EXPECT_EQ(EFBIG, f.error);
        // The video stream reaches the limit first.
        EXPECT_EQ(dir / OutputOf(demux), f.path);
        // What was written before the failure is there.
        EXPECT_EQ(10000, fs::file_size(f.path));

        EXPECT_EQ(1, Convert(demux, dir / "a.dat", DestinationIn(dir, demux)));
        EXPECT_EQ(Op::kNone, platform::LastFileFailure().op);
    }
}

// A full disc: a small file system of its own (a tmpfs in a private mount
// namespace), so only where the test may mount one. The failed output is
// there with what fitted where the name was free; complete outputs of an
// earlier call at the names stay byte for byte.
TEST(OutputSafety, AFullDiscSaysNoSpaceAndKeepsTheOutputsThatWereThere) {
    TempDir dir;
    ASSERT_TRUE(AvDat(1500).WriteTo(dir / "a.dat"));
    ASSERT_TRUE(AvDat(30, 5).WriteTo(dir / "earlier.dat"));
    const std::string disc = dir / "disc";
    fs::create_directory(disc);
    constexpr int kCannotMount = 77;
    for (bool demux : {false, true}) {
        for (bool earlier : {false, true}) {
            SCOPED_TRACE(std::string(demux ? "demux" : "system") + (earlier ? ", earlier" : ""));
            int result = Bounded([&] {
                if (unshare(CLONE_NEWNS) != 0 ||
                    mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    mount("tmpfs", disc.c_str(), "tmpfs", 0, "size=1m") != 0)
                    return kCannotMount;
                const std::string base = disc + (demux ? "/out" : "/out.mpg");
                const std::string video = disc + (demux ? "/out.vbs" : "/out.mpg");
                const std::string audio = disc + "/out.abs";
                if (earlier && Convert(demux, dir / "earlier.dat", base) != 1)
                    return 4;
                const Bytes videoBefore = datfix::ReadFileBytes(video);
                const Bytes audioBefore = datfix::ReadFileBytes(audio);
                if (Convert(demux, dir / "a.dat", base) != 0 ||
                    MCDDLL_GetMPEGErrorCode() != MPEGERR_STREAM)
                    return 1;
                FileFailure f = platform::LastFileFailure();
                if (f.op != Op::kWrite || f.cause != Cause::kSystem || f.error != ENOSPC ||
                    (f.path != video && f.path != audio))
                    return 2;
                if (earlier)
                    return datfix::ReadFileBytes(video) == videoBefore &&
                                   datfix::ReadFileBytes(audio) == audioBefore
                               ? 0
                               : 5;
                return fs::file_size(f.path) > 0 ? 0 : 3;
            });
            if (result == kCannotMount)
                GTEST_SKIP() << "no private tmpfs can be mounted here";
            EXPECT_EQ(0, result);
        }
    }
}

// Bases that would give every call the same hidden names.
TEST(OutputSafety, DemultiplexerBasesThatNameNothingAre260) {
    TempDir dir;
    ASSERT_TRUE(AvDat(30).WriteTo(dir / "a.dat"));
    const std::string source = dir / "a.dat";
    EXPECT_EQ(0, MCDDLL_MPEG1VCDDemuxFromFile(source.c_str(), nullptr, nullptr, 0));
    EXPECT_EQ(MPEGERR_CREATE, MCDDLL_GetMPEGErrorCode());
    EXPECT_EQ(0, MCDDLL_MPEG1VCDDemuxFromFile(source.c_str(), "", nullptr, 0));
    EXPECT_EQ(MPEGERR_CREATE, MCDDLL_GetMPEGErrorCode());
    EXPECT_EQ(0, MCDDLL_MPEG1VCDDemuxFromFile(source.c_str(), (dir / "").c_str(), nullptr, 0));
    EXPECT_EQ(MPEGERR_CREATE, MCDDLL_GetMPEGErrorCode());
    EXPECT_EQ(std::vector<std::string>{"a.dat"}, dir.Files());
    // A name that starts with a dot keeps it.
    struct Case {
        const char* base;
        std::vector<std::string> files;
    };
    for (const Case& c : {Case{".hidden", {".hidden.abs", ".hidden.vbs"}},
                          Case{".hidden.dat", {".hidden.abs", ".hidden.vbs"}},
                          Case{"..twice.x", {"..twice.abs", "..twice.vbs"}}}) {
        SCOPED_TRACE(c.base);
        TempDir out;
        EXPECT_EQ(1,
                  MCDDLL_MPEG1VCDDemuxFromFile(source.c_str(), (out / c.base).c_str(), nullptr, 0));
        EXPECT_EQ(c.files, out.Files());
    }
}
