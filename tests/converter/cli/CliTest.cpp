#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <pty.h>
#include <sched.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "DatWriter.h"
#include "ImageLayouts.h"
#include "IsoPatch.h"
#include "ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

struct Result {
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// In a child: mounts a tmpfs of the given size at folder, seen by this
// process only (a private mount namespace), so a test may fill it.
bool MountPrivateDisc(const fs::path& folder, const char* size) {
    const std::string options = std::string("size=") + size;
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// From outside: fills the private disc that child pid mounted at folder,
// as another program would, through the child's own root.
void FillPrivateDisc(pid_t pid, const fs::path& folder) {
    const fs::path filler = "/proc/" + std::to_string(pid) + "/root" + folder.string() + "/filler";
    int f = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(f, 0) << filler;
    const std::string block(65536, 'f');
    while (f >= 0 && ::write(f, block.data(), block.size()) > 0) {
    }
    ::close(f);
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Runs a few lines of Python over a JSON document given on its standard
// input (as `d`); what they print, or "invalid" when the document does not
// parse.
std::string OverJson(const fs::path& dir, const std::string& json, const std::string& lines) {
    const fs::path document = dir / "document.json", script = dir / "read.py";
    std::ofstream(document) << json;
    std::ofstream(script) << "import json, sys\n"
                             "try:\n    d = json.load(sys.stdin)\n"
                             "except ValueError:\n    print('invalid'); sys.exit(0)\n"
                          << lines << "\n";
    const fs::path out = dir / "python.out";
    const std::string command = "python3 '" + script.string() + "' <'" + document.string() +
                                "' >'" + out.string() + "' 2>&1";
    if (std::system(command.c_str()) != 0)
        return "python3 failed: " + ReadText(out);
    return ReadText(out);
}

int StatusOf(int wait) {
    if (WIFEXITED(wait))
        return WEXITSTATUS(wait);
    if (WIFSIGNALED(wait))
        return 128 + WTERMSIG(wait);
    return -1;
}

// A data field that holds one pack of the given stream, filled with a byte
// that tells the sectors apart.
datfix::Bytes Pack(std::uint32_t startCode, std::uint8_t fill) {
    // Packet header: no stuffing, no time stamps.
    const std::uint8_t header[] = {0x0F};
    datfix::Bytes payload(2000, fill);
    return datfix::MakePack(startCode, header, payload);
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.empty());
        fs::create_directories(dir_ / "config");
        fs::create_directories(dir_ / "out");
        env_ = {{"XDG_CONFIG_HOME", (dir_ / "config").string()}, {"LANG", "C"}};
    }

    // A DAT of `sectors` video and audio sectors between empty margins.
    fs::path MakeDat(const std::string& name, int sectors = 6) {
        datfix::DatWriter dat;
        dat.EmptySectors(2);
        for (int i = 0; i < sectors; ++i) {
            if (i % 3 == 2)
                dat.Form2(datfix::kAudioSubheader, Pack(0x1C0, std::uint8_t(i)));
            else
                dat.Form2(datfix::kVideoSubheader, Pack(0x1E0, std::uint8_t(i)));
        }
        dat.EmptySectors(2);
        fs::path path = dir_ / name;
        EXPECT_TRUE(dat.WriteTo(path.string()));
        return path;
    }

    // Builds the child's environment and argument vector, then execs.
    [[noreturn]] void Exec(const std::vector<std::string>& args) {
        ::chdir(dir_.c_str());
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        for (const auto& [k, v] : env_)
            ::setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> argv;
        std::string program = RAVELIN_CLI;
        argv.push_back(program.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }

    // Runs without a terminal: stdout and stderr to files.
    Result Run(const std::vector<std::string>& args) {
        fs::path out = dir_ / "stdout", err = dir_ / "stderr", in = dir_ / "stdin";
        pid_t pid = ::fork();
        if (pid == 0) {
            ::setsid(); // no controlling terminal: /dev/tty cannot be opened
            int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int n = ::open(in.c_str(), O_RDONLY | O_CREAT, 0600);
            ::dup2(o, 1);
            ::dup2(e, 2);
            ::dup2(n, 0);
            Exec(args);
        }
        int wait = 0;
        ::waitpid(pid, &wait, 0);
        return {StatusOf(wait), ReadText(out), ReadText(err)};
    }

    // Runs with a pseudo-terminal as controlling terminal and standard error;
    // `input` is typed on it, once `awaited` has shown when given and
    // `meanwhile` has run. Standard output goes to a file.
    Result RunOnTerminal(const std::vector<std::string>& args, const std::string& input = "",
                         const std::string& awaited = "",
                         const std::function<void()>& meanwhile = {}) {
        int master = -1;
        fs::path out = dir_ / "stdout";
        winsize size{};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(columns_);
        pid_t pid = ::forkpty(&master, nullptr, nullptr, columns_ ? &size : nullptr);
        if (pid == 0) {
            // A Ctrl-C flushes what the terminal holds unread: without
            // NOFLSH the test could miss what the program wrote about then.
            termios modes{};
            if (::tcgetattr(0, &modes) == 0) {
                modes.c_lflag |= NOFLSH;
                ::tcsetattr(0, TCSANOW, &modes);
            }
            int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(o, 1);
            Exec(args);
        }
        std::string err;
        char buffer[4096];
        ssize_t got;
        while (!awaited.empty() && !Has(err, awaited) &&
               (got = ::read(master, buffer, sizeof buffer)) > 0)
            err.append(buffer, std::size_t(got));
        if (meanwhile)
            meanwhile();
        if (!input.empty()) {
            EXPECT_EQ(ssize_t(input.size()), ::write(master, input.data(), input.size()));
        }
        // Reading ends with EIO once the child has closed the terminal.
        while ((got = ::read(master, buffer, sizeof buffer)) > 0)
            err.append(buffer, std::size_t(got));
        int wait = 0;
        ::waitpid(pid, &wait, 0);
        ::close(master);
        return {StatusOf(wait), ReadText(out), err};
    }

    // Starts the program, both its outputs to the file "stdout", and stops
    // it once `there` holds of it (a state the test sees). A busy machine
    // may let the child pass that state before the test looks: then it is
    // started again after `retry`, five times at most. The stopped child,
    // or -1.
    pid_t StartAndStopAt(const std::vector<std::string>& args,
                         const std::function<bool(pid_t)>& there,
                         const std::function<void()>& retry) {
        const fs::path out = dir_ / "stdout";
        for (int attempt = 0; attempt < 5; ++attempt) {
            pid_t pid = ::fork();
            if (pid == 0) {
                ::setsid();
                int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                ::dup2(o, 1);
                ::dup2(o, 2);
                Exec(args);
            }
            // Bounded: a child that never gets there fails the test, not hangs it.
            int status = 0;
            for (int wait = 0;
                 wait < 100000 && !there(pid) && ::waitpid(pid, &status, WNOHANG) == 0; ++wait)
                ::usleep(200);
            int stopped = 0;
            ::kill(pid, SIGSTOP);
            ::waitpid(pid, &stopped, WUNTRACED);
            if (WIFSTOPPED(stopped) && there(pid))
                return pid;
            ::kill(pid, SIGKILL);
            ::kill(pid, SIGCONT);
            ::waitpid(pid, nullptr, 0);
            retry();
        }
        return -1;
    }

    testfix::ScratchFolder scratch_{"ravelin-cli"};
    const fs::path& dir_ = scratch_.Path();
    std::map<std::string, std::string> env_;
    std::size_t columns_ = 0; // the pseudo-terminal's width; 0 leaves it unset
};

std::string Sample() {
    return std::string(VCD_SAMPLES_DIR) + "/avseq01.dat";
}

// All a child has read (its rchar), also once it is a zombie.
std::uintmax_t BytesReadBy(pid_t pid) {
    std::uintmax_t read = 0;
    std::istringstream io(ReadText("/proc/" + std::to_string(pid) + "/io"));
    for (std::string key; io >> key && key != "rchar:";) {
    }
    io >> read;
    return read;
}

} // namespace

TEST_F(Cli, EachFormatWritesItsOutputsFromTheSample) {
    struct Case {
        const char* format;
        std::vector<std::string> outputs;
    } cases[] = {{"system", {"avseq01.mpg"}},
                 {"audio", {"avseq01.abs"}},
                 {"video", {"avseq01.vbs"}},
                 {"both", {"avseq01.abs", "avseq01.vbs"}}};
    std::map<std::string, std::string> written;
    for (const Case& c : cases) {
        fs::path out = dir_ / c.format;
        fs::create_directories(out);
        Result r = Run({"-f", c.format, "-y", "-o", out.string(), Sample()});
        EXPECT_EQ(0, r.status) << c.format << r.err;
        EXPECT_TRUE(Has(r.out, "Converted files : 1\n")) << r.out;
        EXPECT_TRUE(Has(r.out, "Conversion passed.")) << r.out;
        EXPECT_EQ("", r.err);
        std::size_t files = 0;
        for (auto& e : fs::directory_iterator(out)) {
            (void)e;
            ++files;
        }
        EXPECT_EQ(c.outputs.size(), files) << c.format;
        for (const std::string& name : c.outputs) {
            std::string data = ReadText(out / name);
            EXPECT_GT(data.size(), 0u) << name;
            if (written.count(name)) {
                EXPECT_EQ(written[name], data) << name; // both = audio + video
            }
            written[name] = data;
        }
    }
}

TEST_F(Cli, SystemStreamIsTheKeptDataFieldsInOrder) {
    fs::path dat = MakeDat("track.DAT");
    Result r = Run({"-o", "out", "track.DAT"});
    ASSERT_EQ(0, r.status) << r.err;
    std::string expected;
    datfix::Bytes file = datfix::ReadFileBytes(dat.string());
    // Sectors 2 .. 7 after the RIFF header and two empty ones.
    for (int s = 2; s < 8; ++s) {
        std::size_t at = datfix::kRiffHeaderSize + std::size_t(s) * datfix::kSectorSize +
                         datfix::kDataFieldOffset;
        expected.append(reinterpret_cast<const char*>(file.data() + at), datfix::kDataFieldSize);
    }
    EXPECT_EQ(expected, ReadText(dir_ / "out" / "track.mpg"));
}

// Bad usage names what is wrong, then shows the usage text; a bad folder is
// named alone.
TEST_F(Cli, BadUsage) {
    MakeDat("a.dat");
    struct Case {
        std::vector<std::string> args;
        const char* first; // the first line
        bool usage;        // the usage text follows
    } cases[] = {
        {{}, "ravelin-cli: no SOURCE given", true},
        {{"-o", "out"}, "ravelin-cli: no SOURCE given", true},
        {{"-f", "System", "a.dat"}, "ravelin-cli: unknown format 'System'", true},
        {{"-f"}, "ravelin-cli: option -f needs an argument", true},
        {{"-y", "-n", "a.dat"}, "ravelin-cli: -y and -n together", true},
        {{"-x", "a.dat"}, "ravelin-cli: unknown option '-x'", true},
        {{"--frobnicate", "a.dat"}, "ravelin-cli: unknown option '--frobnicate'", true},
        {{"-o", "missing-folder", "a.dat"}, "ravelin-cli: missing-folder: does not exist", false},
        {{"-o", "a.dat", "a.dat"}, "ravelin-cli: a.dat: not a folder", false},
        {{"-o", "", "a.dat"}, "ravelin-cli: : does not exist", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Result r = Run(c.args);
        EXPECT_EQ(2, r.status);
        EXPECT_EQ(c.first, r.err.substr(0, r.err.find('\n')));
        EXPECT_EQ(c.usage, Has(r.err, "\nUsage: ravelin-cli"));
        EXPECT_FALSE(fs::exists(dir_ / "a.mpg"));
    }
    env_["LANG"] = "fr_FR.UTF-8";
    Result french = Run({"-f", "System", "a.dat"});
    EXPECT_TRUE(Has(french.err, "ravelin-cli: format inconnu « System »\nUsage :")) << french.err;
}

TEST_F(Cli, OptionsMayFollowTheFiles) {
    MakeDat("a.dat");
    EXPECT_EQ(0, Run({"a.dat", "-f", "video", "-o", "out"}).status);
    EXPECT_TRUE(fs::exists(dir_ / "out" / "a.vbs"));
    // After "--" every argument is a file.
    Result r = Run({"-o", "out", "--", "-y"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("ravelin-cli: -y: not a DAT file, passed over\n", r.err);
}

TEST_F(Cli, HelpAndVersion) {
    Result help = Run({"--help"});
    EXPECT_EQ(0, help.status);
    EXPECT_TRUE(Has(help.out, "Usage: ravelin-cli [-f system|audio|video|both|mkv|mp4]"));
    Result version = Run({"--version"});
    EXPECT_EQ(0, version.status);
    EXPECT_EQ("ravelin-cli 1.1\n", version.out);
}

TEST_F(Cli, ExistingOutputFollowsYesNoOrIsKeptWithoutTerminal) {
    MakeDat("a.dat");
    const std::string old = "earlier output";
    struct Case {
        std::vector<std::string> args;
        int status;
        bool overwritten;
        const char* message;
    } cases[] = {
        {{"-y", "-o", "out", "a.dat"}, 0, true, ""},
        {{"-n", "-o", "out", "a.dat"}, 0, false, "ravelin-cli: out/a.mpg: exists, kept\n"},
        {{"-o", "out", "a.dat"},
         1,
         false,
         "ravelin-cli: out/a.mpg: exists, kept (no terminal to ask; use -y or -n)\n"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir_ / "out" / "a.mpg") << old;
        Result r = Run(c.args);
        EXPECT_EQ(c.status, r.status) << r.err;
        EXPECT_EQ(c.message, r.err);
        EXPECT_EQ(c.overwritten, ReadText(dir_ / "out" / "a.mpg") != old);
        EXPECT_TRUE(Has(r.out, c.overwritten ? "Converted files : 1" : "Converted files : 0"));
    }
}

// An older output longer than the new one: -y leaves exactly what a
// conversion into an empty folder writes, size and bytes.
TEST_F(Cli, OverwritingALongerOutputGivesTheFreshConversion) {
    MakeDat("a.dat", 12);
    struct Case {
        const char* format;
        std::vector<std::string> outputs;
    } cases[] = {{"system", {"a.mpg"}}, {"both", {"a.abs", "a.vbs"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        fs::create_directories(dir_ / "fresh");
        ASSERT_EQ(0, Run({"-f", c.format, "-y", "-o", "fresh", "a.dat"}).status);
        for (const std::string& name : c.outputs)
            std::ofstream(dir_ / "out" / name) << std::string(100000, 'o');
        Result r = Run({"-f", c.format, "-y", "-o", "out", "a.dat"});
        EXPECT_EQ(0, r.status) << r.err;
        for (const std::string& name : c.outputs) {
            EXPECT_EQ(fs::file_size(dir_ / "fresh" / name), fs::file_size(dir_ / "out" / name));
            EXPECT_EQ(ReadText(dir_ / "fresh" / name), ReadText(dir_ / "out" / name)) << name;
        }
        fs::remove_all(dir_ / "fresh");
    }
}

// An output name that leads to the source, and one that is a pipe: the run
// fails on that file at once, and the source stays whole.
TEST_F(Cli, AnOutputThatIsTheSourceOrAPipeFailsWithoutHarm) {
    const std::string source = ReadText(MakeDat("a.dat"));
    fs::create_symlink("../a.dat", dir_ / "out" / "a.mpg");
    Result linked = Run({"-y", "-o", "out", "a.dat"});
    EXPECT_EQ(1, linked.status);
    EXPECT_TRUE(Has(linked.err, "error 260")) << linked.err;
    EXPECT_EQ(source, ReadText(dir_ / "a.dat"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "out" / "a.mpg")));

    fs::remove(dir_ / "out" / "a.mpg");
    ASSERT_EQ(0, ::mkfifo((dir_ / "out" / "a.mpg").c_str(), 0600));
    // Run waits for the child; a child blocked on the pipe would hang it,
    // so the child is bounded by an alarm that kills it.
    pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(20);
        ::setsid();
        int o = ::open((dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(o, 1);
        ::dup2(o, 2);
        Exec({"-y", "-o", "out", "a.dat"});
    }
    int wait = 0;
    ::waitpid(pid, &wait, 0);
    EXPECT_EQ(1, StatusOf(wait));
    EXPECT_TRUE(Has(ReadText(dir_ / "stdout"), "error 260"));
    EXPECT_TRUE(fs::is_fifo(dir_ / "out" / "a.mpg"));
}

// -f both with the .abs name refused (a folder, a link to the source): the
// run fails on that file before anything is written, and the .vbs stays as
// it was, a complete earlier output or no file at all.
TEST_F(Cli, BothWithTheAudioNameRefusedLeavesTheVideoNameAsItWas) {
    struct Case {
        const char* name;
        bool earlier; // a complete .vbs of an earlier run is there
        std::function<void(const fs::path&)> refuse;
    };
    const std::vector<Case> cases = {
        {"folder", true, [](const fs::path& p) { fs::create_directory(p); }},
        {"link to the source", true, [](const fs::path& p) { fs::create_symlink("../a.dat", p); }},
        {"folder, no earlier output", false, [](const fs::path& p) { fs::create_directory(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "out");
        fs::create_directories(dir_ / "out");
        if (c.earlier) {
            MakeDat("a.dat", 30);
            ASSERT_EQ(0, Run({"-f", "both", "-o", "out", "a.dat"}).status);
            fs::remove(dir_ / "out" / "a.abs");
        }
        const std::string earlier = ReadText(dir_ / "out" / "a.vbs");
        const std::string source = ReadText(MakeDat("a.dat", 60));
        c.refuse(dir_ / "out" / "a.abs");
        Result r = Run({"-f", "both", "-y", "-o", "out", "a.dat"});
        EXPECT_EQ(1, r.status);
        EXPECT_TRUE(Has(r.err, "a.dat: ")) << r.err;
        EXPECT_TRUE(Has(r.err, "(error 260)\n")) << r.err;
        EXPECT_TRUE(Has(r.out, "Process failed.")) << r.out;
        EXPECT_EQ(c.earlier, fs::exists(dir_ / "out" / "a.vbs"));
        EXPECT_EQ(earlier, ReadText(dir_ / "out" / "a.vbs"));
        EXPECT_EQ(source, ReadText(dir_ / "a.dat"));
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir_ / "out"))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        const std::vector<std::string> expected = c.earlier
                                                      ? std::vector<std::string>{"a.abs", "a.vbs"}
                                                      : std::vector<std::string>{"a.abs"};
        EXPECT_EQ(expected, left);
    }
}

// The disc fills up while -y replaces complete outputs: the call fails with
// the reason, and the outputs that were there stay byte for byte. The
// destination is a small file system of the test's own (a tmpfs in a
// private mount namespace), where the test may mount one. The program's
// terminal is stopped (XOFF) so that it waits at its first progress line
// while the disc is filled from outside.
TEST_F(Cli, ADiscFullDuringYesKeepsTheOutputsThatWereThere) {
    MakeDat("a.dat", 30);
    fs::create_directories(dir_ / "earlier");
    ASSERT_EQ(0, Run({"-f", "both", "-o", "earlier", "a.dat"}).status);
    MakeDat("a.dat", 600);
    const fs::path disc = dir_ / "disc";
    fs::create_directories(disc);
    constexpr int kCannotMount = 77;
    int master = -1;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (!MountPrivateDisc(disc, "4m"))
            ::_exit(kCannotMount);
        for (const char* name : {"a.abs", "a.vbs"})
            fs::copy_file(dir_ / "earlier" / name, disc / name);
        pid_t cli = ::fork();
        if (cli == 0) {
            int o = ::open((dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(o, 1);
            Exec({"-f", "both", "-y", "-o", "disc", "a.dat"});
        }
        std::ofstream(dir_ / "cli.pid.new") << cli;
        fs::rename(dir_ / "cli.pid.new", dir_ / "cli.pid");
        int wait = 0;
        ::waitpid(cli, &wait, 0);
        // What the disc holds afterwards, for the test outside the namespace.
        {
            std::ofstream names(dir_ / "left");
            for (const auto& entry : fs::directory_iterator(disc)) {
                const std::string name = entry.path().filename().string();
                names << name << "\n";
                if (name != "filler")
                    fs::copy_file(entry.path(), dir_ / ("after." + name));
            }
        }
        ::_exit(StatusOf(wait));
    }
    ASSERT_GT(pid, 0);
    // Output to the terminal stops: the program waits at its first write.
    EXPECT_EQ(1, ::write(master, "\x13", 1));
    pid_t cli = 0;
    bool writing = false;
    for (int wait = 0; wait < 100000 && !writing; ++wait) {
        if (cli == 0)
            std::ifstream(dir_ / "cli.pid") >> cli;
        std::error_code ignored;
        if (cli > 0)
            for (const auto& fd :
                 fs::directory_iterator("/proc/" + std::to_string(cli) + "/fd", ignored)) {
                const std::string target = fs::read_symlink(fd.path(), ignored).string();
                if (target.rfind(disc.string() + "/", 0) == 0 && Has(target, "(deleted)"))
                    writing = true;
            }
        if (!writing)
            ::usleep(200);
    }
    if (writing)
        FillPrivateDisc(pid, disc);
    EXPECT_EQ(1, ::write(master, "\x11", 1));
    std::string err;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(master, buffer, sizeof buffer)) > 0)
        err.append(buffer, std::size_t(got));
    int wait = 0;
    ::waitpid(pid, &wait, 0);
    ::close(master);
    if (StatusOf(wait) == kCannotMount)
        GTEST_SKIP() << "no private tmpfs can be mounted here";
    EXPECT_TRUE(writing);
    EXPECT_EQ(1, StatusOf(wait)) << err;
    EXPECT_TRUE(Has(err, "No space left on device (error 769)")) << err;
    EXPECT_TRUE(Has(ReadText(dir_ / "stdout"), "Process failed.")) << ReadText(dir_ / "stdout");
    EXPECT_EQ("a.abs\na.vbs\nfiller\n", [&] {
        std::vector<std::string> names;
        std::ifstream in(dir_ / "left");
        for (std::string line; std::getline(in, line);)
            names.push_back(line);
        std::sort(names.begin(), names.end());
        std::string all;
        for (const std::string& n : names)
            all += n + "\n";
        return all;
    }());
    for (const char* name : {"a.abs", "a.vbs"})
        EXPECT_EQ(ReadText(dir_ / "earlier" / name),
                  ReadText(dir_ / ("after." + std::string(name))))
            << name;
}

// A link at the output's name is an existing output, even when it leads
// nowhere: -n keeps it, -y replaces the link; nothing is ever created where
// it points.
TEST_F(Cli, ALinkAtTheOutputNameExistsAndIsNeverFollowed) {
    MakeDat("a.dat");
    fs::create_directories(dir_ / "elsewhere");
    fs::create_symlink(dir_ / "elsewhere" / "a.mpg", dir_ / "out" / "a.mpg");
    Result kept = Run({"-n", "-o", "out", "a.dat"});
    EXPECT_EQ(0, kept.status) << kept.err;
    EXPECT_EQ("ravelin-cli: out/a.mpg: exists, kept\n", kept.err);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "out" / "a.mpg")));
    Result replaced = Run({"-y", "-o", "out", "a.dat"});
    EXPECT_EQ(0, replaced.status) << replaced.err;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / "out" / "a.mpg")));
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere" / "a.mpg"));
}

TEST_F(Cli, NonDatFilesArePassedOver) {
    MakeDat("a.dat");
    std::ofstream(dir_ / "notes.txt") << "text";
    Result r = Run({"-o", "out", "notes.txt", "a.dat"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("ravelin-cli: notes.txt: not a DAT file, passed over\n", r.err);
    EXPECT_TRUE(Has(r.out, "Converted files : 1\n"));
    EXPECT_TRUE(fs::exists(dir_ / "out" / "a.mpg"));
}

// Whatever leaves something out, the count is what was written and the
// caption agrees with the exit status: "Conversion passed." only with 0.
// What is no source at all is said and left out; the others convert.
TEST_F(Cli, TheSummaryAgreesWithTheExitStatus) {
    MakeDat("a.dat");
    std::ofstream(dir_ / "junk.dat") << "not riff at all";
    fs::create_directories(dir_ / "folder.dat");
    ASSERT_EQ(0, ::mkfifo((dir_ / "pipe.dat").c_str(), 0600));
    std::ofstream(dir_ / "lone.cue") << "FILE \"lone.bin\" BINARY\n  TRACK 01 MODE2/2352\n"
                                        "    INDEX 01 00:00:00\n";
    // A device node of the test's own, like /dev/zero.
    const bool device = ::mknod((dir_ / "zero").c_str(), S_IFCHR | 0600, ::makedev(1, 5)) == 0;
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;
        const char* err; // the first line on standard error
    } cases[] = {
        {{"junk.dat", "a.dat"},
         1,
         "Converted files : 0\nDelay : 0 s.\nProcess failed.\n",
         "ravelin-cli: junk.dat: not a RIFF file (error 264)"},
        {{"folder.dat", "a.dat"},
         1,
         "Converted files : 1\nDelay : 0 s.\nConversion incomplete.\n",
         "ravelin-cli: folder.dat: is a folder, not a source"},
        {{"pipe.dat", "a.dat"},
         1,
         "Converted files : 1\nDelay : 0 s.\nConversion incomplete.\n",
         "ravelin-cli: pipe.dat: is not a regular file (a pipe or a socket)"},
        {{"lone.cue", "a.dat"},
         1,
         "Converted files : 1\nDelay : 0 s.\nConversion incomplete.\n",
         "ravelin-cli: "},
        {{"zero", "a.dat"},
         1,
         "Converted files : 1\nDelay : 0 s.\nConversion incomplete.\n",
         "ravelin-cli: zero: is a device that is not a disc drive"},
        {{"folder.dat"}, 1, "", "ravelin-cli: folder.dat: is a folder, not a source"},
        {{"a.dat"}, 0, "Converted files : 1\nDelay : 0 s.\nConversion passed.\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        if (c.args.front() == "zero" && !device)
            continue; // no device node can be made here
        fs::remove(dir_ / "out" / "a.mpg");
        std::vector<std::string> args = {"-o", "out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = Run(args);
        EXPECT_EQ(c.status, r.status) << r.err;
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ(0u, r.err.find(c.err)) << r.err;
        EXPECT_EQ(c.status == 0 || (c.args.size() > 1 && c.args.front() != "junk.dat"),
                  fs::exists(dir_ / "out" / "a.mpg"));
        // Every line on standard error is the program's.
        std::istringstream lines(r.err);
        for (std::string line; std::getline(lines, line);)
            EXPECT_EQ(0u, line.rfind("ravelin-cli: ", 0)) << line;
    }
    // Kept for want of a terminal: not "passed", and not counted.
    std::ofstream(dir_ / "out" / "a.mpg") << "old";
    Result kept = Run({"-o", "out", "a.dat"});
    EXPECT_EQ(1, kept.status);
    EXPECT_EQ("Converted files : 0\nDelay : 0 s.\nConversion incomplete.\n", kept.out);
}

// --list of what is no source at all is bad usage: each is named, nothing
// is listed, not even the sources beside it.
TEST_F(Cli, ListingWhatIsNoSourceIsBadUsage) {
    MakeDat("a.dat");
    std::ofstream(dir_ / "notes.txt") << "text";
    std::ofstream(dir_ / "junk.dat") << "RIFX";
    fs::create_directories(dir_ / "folder");
    ASSERT_EQ(0, ::mkfifo((dir_ / "pipe").c_str(), 0600));
    const bool device = ::mknod((dir_ / "zero").c_str(), S_IFCHR | 0600, ::makedev(1, 5)) == 0;
    struct Case {
        const char* source;
        const char* err;
    } cases[] = {
        {"missing.dat", "ravelin-cli: missing.dat: does not exist\n"},
        {"folder", "ravelin-cli: folder: is a folder, not a source\n"},
        {"pipe", "ravelin-cli: pipe: is not a regular file (a pipe or a socket)\n"},
        {"notes.txt",
         "ravelin-cli: notes.txt: neither a DAT file (no RIFF header) nor a disc image\n"},
        {"junk.dat",
         "ravelin-cli: junk.dat: neither a DAT file (no RIFF header) nor a disc image\n"},
        {"zero", "ravelin-cli: zero: is a device that is not a disc drive\n"},
        {"loop.dat", "ravelin-cli: loop.dat: a loop of symbolic links\n"},
    };
    fs::create_symlink("loop.dat", dir_ / "loop.dat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        if (std::string(c.source) == "zero" && !device)
            continue;
        Result r = Run({"--list", "a.dat", c.source});
        EXPECT_EQ(2, r.status);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ("", r.out);
    }
    env_["LANG"] = "fr_FR.UTF-8";
    EXPECT_EQ("ravelin-cli: folder : est un répertoire, pas une source\n",
              Run({"--list", "folder"}).err);
}

// An ISO image of a Video CD's folders is refused with why, listed or
// converted; the DAT file it holds is named; an ISO of other files is no
// source.
TEST_F(Cli, AnIsoOfAVideoCdSaysWhatToConvertInstead) {
    fs::create_directories(dir_ / "copy/VCD");
    std::ofstream(dir_ / "copy/VCD/INFO.VCD") << "VIDEO_CD";
    fs::create_directories(dir_ / "copy/MPEGAV");
    fs::copy_file(MakeDat("a.dat"), dir_ / "copy/MPEGAV/AVSEQ01.DAT");
    fs::create_directories(dir_ / "other");
    std::ofstream(dir_ / "other/README.TXT") << "text";
    for (const char* folder : {"copy", "other"})
        ASSERT_EQ(0, std::system(("genisoimage -quiet -o '" + (dir_ / folder).string() + ".iso' '" +
                                  (dir_ / folder).string() + "' 2>/dev/null")
                                     .c_str()));
    const std::string said = "ravelin-cli: copy.iso: is an image of 2048-byte sectors of a Video "
                             "CD: it holds only the 2048-byte parts of the disc";
    const std::string named = "its MPEGAV/AVSEQ01.DAT holds a DAT file with the RIFF header";
    Result listed = Run({"--list", "copy.iso"});
    EXPECT_EQ(2, listed.status);
    EXPECT_EQ(0u, listed.err.find(said)) << listed.err;
    EXPECT_NE(std::string::npos, listed.err.find(named)) << listed.err;
    Result converted = Run({"-o", "out", "copy.iso"});
    EXPECT_NE(0, converted.status);
    EXPECT_EQ(0u, converted.err.find(said)) << converted.err;
    EXPECT_TRUE(fs::is_empty(dir_ / "out"));
    EXPECT_EQ("ravelin-cli: other.iso: neither a DAT file (no RIFF header) nor a disc image\n",
              Run({"--list", "other.iso"}).err);
}

// Names with control characters (a sheet's name, a DAT file's) never reach
// the terminal raw: listed, in JSON, and in every message.
TEST_F(Cli, EverythingPrintedIsEscaped) {
    const std::string dat = "a\x1b[2Jb.dat", sheet = "c\x07\x9b.cue";
    fs::copy_file(Sample(), dir_ / dat);
    std::ofstream(dir_ / sheet) << "FILE \"gone\x1b]0;x\x07.bin\" BINARY\n  TRACK 01 MODE2/2352\n"
                                   "    INDEX 01 00:00:00\n";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--list", dat},
                                                 {"--list", "--json", dat},
                                                 {"--list", sheet},
                                                 {"-o", "out", dat, sheet},
                                                 {"-n", "-o", "out", dat},
                                                 {"-t", "x", sheet},
                                                 {"-o", "out", "--", "e\x1b.txt"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        Result r = Run(args);
        for (const std::string& text : {r.out, r.err})
            for (char c : text)
                EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
        EXPECT_TRUE(Has(r.out + r.err, "\\x1b") || Has(r.out + r.err, "\\x07")) << r.out << r.err;
    }
    Result json = Run({"--list", "--json", dat});
    EXPECT_EQ("a\\x1b[2Jb.dat\n", OverJson(dir_, json.out, "print(d['sources'][0]['path'])"));
    // Spelt out once: a message the library has escaped is not escaped
    // again on its way out ("\\x1b" would name a backslash and "x1b").
    std::ofstream(dir_ / "a.bin") << std::string(2352, '\0');
    std::ofstream(dir_ / "mode.cue") << "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\x1b\\\n"
                                        "    INDEX 01 00:00:00\n";
    EXPECT_TRUE(Has(Run({"--list", "mode.cue"}).err, "of mode MODE2/2352\\x1b\\\\, which"));
    EXPECT_TRUE(Has(Run({"--list", sheet}).err, "\"gone\\x1b]0;x\\x07.bin\""));
}

TEST_F(Cli, FailuresNameTheFileTheCodeAndItsMeaningAndEndTheRun) {
    MakeDat("z.dat");
    std::ofstream(dir_ / "AVSEQ01.DAT") << "not riff at all";
    Result r = Run({"-o", "out", "AVSEQ01.DAT", "z.dat"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("ravelin-cli: AVSEQ01.DAT: not a RIFF file (error 264)\n", r.err);
    // The failed file is not counted as converted.
    EXPECT_EQ("Converted files : 0\nDelay : 0 s.\nProcess failed.\n", r.out);
    EXPECT_FALSE(fs::exists(dir_ / "out" / "z.mpg"));

    Result missing = Run({"-o", "out", "missing.dat"});
    EXPECT_EQ(1, missing.status);
    EXPECT_EQ("ravelin-cli: missing.dat: cannot open the file: No such file or directory "
              "(error 258)\n",
              missing.err);
}

// The run asks about and deletes the names the library writes: for a file
// whose name starts with a dot too.
TEST_F(Cli, HiddenNamesAreTheLibrarysNames) {
    MakeDat(".hidden.dat");
    ASSERT_EQ(0, Run({"-f", "both", "-o", "out", ".hidden.dat"}).status);
    EXPECT_TRUE(fs::exists(dir_ / "out" / ".hidden.abs"));
    EXPECT_TRUE(fs::exists(dir_ / "out" / ".hidden.vbs"));
    Result kept = Run({"-f", "both", "-n", "-o", "out", ".hidden.dat"});
    EXPECT_EQ(0, kept.status);
    EXPECT_EQ("ravelin-cli: out/.hidden.abs: exists, kept\n", kept.err);
}

// A name with more dots than its extension's keeps them in every format.
TEST_F(Cli, EveryFormatNamesTheOutputsAfterTheNameWithoutItsExtension) {
    MakeDat("movie.part1.dat");
    ASSERT_EQ(0, Run({"-f", "system", "-o", "out", "movie.part1.dat"}).status);
    ASSERT_EQ(0, Run({"-f", "both", "-o", "out", "movie.part1.dat"}).status);
    std::set<std::string> names;
    for (const auto& file : fs::directory_iterator(dir_ / "out"))
        names.insert(file.path().filename().string());
    EXPECT_EQ((std::set<std::string>{"movie.part1.abs", "movie.part1.mpg", "movie.part1.vbs"}),
              names);
}

// A DAT in which the walk keeps no sector: the library succeeds and writes
// nothing; the program says so and counts it as failed.
TEST_F(Cli, NoMpegSectorsIsAFailure) {
    datfix::DatWriter dat;
    dat.EmptySectors(5);
    ASSERT_TRUE(dat.WriteTo((dir_ / "empty.dat").string()));
    MakeDat("z.dat");
    for (const char* format : {"system", "both"}) {
        SCOPED_TRACE(format);
        Result r = Run({"-y", "-f", format, "-o", "out", "empty.dat", "z.dat"});
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("ravelin-cli: empty.dat: no MPEG sectors found, nothing written\n", r.err);
        EXPECT_TRUE(Has(r.out, "Converted files : 1\nDelay : 0 s.\nProcess failed.\n")) << r.out;
        EXPECT_FALSE(fs::exists(dir_ / "out" / "empty.mpg"));
    }
}

// A source with audio and no video, in both formats: the .abs is the
// file's output, counted and passed; no .vbs is made.
TEST_F(Cli, BothOfAnAudioOnlySourceWritesTheAudioAndPasses) {
    datfix::DatWriter dat;
    std::string audio;
    dat.EmptySectors(1);
    for (int i = 0; i < 8; ++i) {
        dat.Form2(datfix::kAudioSubheader, Pack(0x1C0, std::uint8_t(i)));
        audio.append(2000, char(i));
    }
    ASSERT_TRUE(dat.WriteTo((dir_ / "sound.dat").string()));
    Result r = Run({"-f", "both", "-o", "out", "sound.dat"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.err);
    EXPECT_TRUE(Has(r.out, "Converted files : 1\nDelay : 0 s.\nConversion passed.\n")) << r.out;
    EXPECT_EQ(audio, ReadText(dir_ / "out" / "sound.abs"));
    EXPECT_FALSE(fs::exists(dir_ / "out" / "sound.vbs"));
}

// A file-size limit makes the write fail (SIGXFSZ is ignored): exit 1 with
// a line, not death by the signal.
TEST_F(Cli, AFileSizeLimitIsAWriteFailure) {
    MakeDat("a.dat", 300);
    fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        rlimit limit{16384, 16384};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(o, 1);
        ::dup2(e, 2);
        Exec({"-y", "-o", "out", "a.dat"});
    }
    int wait = 0;
    ::waitpid(pid, &wait, 0);
    EXPECT_EQ(1, StatusOf(wait));
    std::string text = ReadText(err);
    EXPECT_TRUE(Has(text, "a.dat: ")) << text;
    EXPECT_TRUE(Has(text, "(error 769)\n")) << text;
    EXPECT_TRUE(Has(ReadText(out), "Process failed.")) << ReadText(out);
}

// Standard output a pipe that nobody reads (`ravelin-cli ... | head -0`):
// the summary is lost, the contract is not (no death by SIGPIPE, status 141).
TEST_F(Cli, AClosedPipeOnStandardOutputKeepsTheExitStatus) {
    MakeDat("a.dat", 300);
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    for (const Case& c : {Case{{"-y", "-o", "out", "a.dat"}, 0}, Case{{"--help"}, 0},
                          Case{{"-f", "System", "a.dat"}, 2}}) {
        SCOPED_TRACE(c.args.front());
        int ends[2];
        ASSERT_EQ(0, ::pipe(ends));
        ::close(ends[0]);
        fs::path err = dir_ / "stderr";
        pid_t pid = ::fork();
        if (pid == 0) {
            ::setsid();
            std::signal(SIGPIPE, SIG_DFL); // as a shell starts it
            int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(ends[1], 1);
            ::dup2(e, 2);
            Exec(c.args);
        }
        ::close(ends[1]);
        int wait = 0;
        ::waitpid(pid, &wait, 0);
        EXPECT_EQ(c.status, StatusOf(wait)) << ReadText(err);
    }
    EXPECT_TRUE(fs::exists(dir_ / "out" / "a.mpg"));
}

// The run's check of the destination: a sparse DAT larger than any disc.
// Also a figure that cannot be read counts as no room (tested on the run).
TEST_F(Cli, DiscFullAtTheRunsCheckEndsWithOne) {
    MakeDat("a.dat");
    fs::path huge = dir_ / "huge.dat";
    { std::ofstream(huge) << "RIFF"; }
    fs::resize_file(huge, std::uintmax_t(1) << 43); // 8 TiB, sparse
    Result r = Run({"-y", "-o", "out", "a.dat", "huge.dat"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("ravelin-cli: Disc full: not enough free space in out/.\n", r.err);
    EXPECT_EQ("", r.out);
    EXPECT_FALSE(fs::exists(dir_ / "out" / "a.mpg"));
}

// The check before each file: the disc fills up (another program writes to
// it) while the question about the first file waits, so the second file
// finds no room and the run ends with 1. The destination is a small file
// system of the test's own (a tmpfs in a private mount namespace), where the
// test may mount one.
TEST_F(Cli, DiscFullAtTheCheckBeforeAFileEndsWithOne) {
    MakeDat("a.dat", 30);
    MakeDat("b.dat", 300);
    const fs::path disc = dir_ / "disc";
    fs::create_directories(disc);
    constexpr int kCannotMount = 77;
    int master = -1;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (!MountPrivateDisc(disc, "4m"))
            ::_exit(kCannotMount);
        std::ofstream(disc / "a.mpg") << "old";
        int o = ::open((dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(o, 1);
        Exec({"-o", "disc", "a.dat", "b.dat"});
    }
    std::string err;
    char buffer[4096];
    ssize_t got;
    while (!Has(err, "(y/N)") && (got = ::read(master, buffer, sizeof buffer)) > 0)
        err.append(buffer, std::size_t(got));
    if (Has(err, "(y/N)")) {
        FillPrivateDisc(pid, disc);
        EXPECT_EQ(2, ::write(master, "n\n", 2));
    }
    while ((got = ::read(master, buffer, sizeof buffer)) > 0)
        err.append(buffer, std::size_t(got));
    int wait = 0;
    ::waitpid(pid, &wait, 0);
    ::close(master);
    if (StatusOf(wait) == kCannotMount)
        GTEST_SKIP() << "no private tmpfs can be mounted here";
    EXPECT_EQ(1, StatusOf(wait)) << err;
    EXPECT_TRUE(Has(err, "ravelin-cli: b.dat: not enough free space in disc/, passed over")) << err;
    EXPECT_TRUE(Has(err, "ravelin-cli: Disc full: not enough free space in disc/.")) << err;
}

TEST_F(Cli, FrenchFromTheLocaleOrTheProfile) {
    std::ofstream(dir_ / "AVSEQ01.DAT") << "RIFX";
    MakeDat("a.dat");
    for (int variant = 0; variant < 2; ++variant) {
        if (variant == 0) {
            env_["LANG"] = "fr_FR.UTF-8";
        } else {
            env_["LANG"] = "en_US.UTF-8";
            std::ofstream(dir_ / "config" / "ravelin.ini") << "[Program]\niCountry=33\n";
        }
        Result ok = Run({"-y", "-o", "out", "a.dat"});
        EXPECT_EQ(0, ok.status);
        EXPECT_EQ("Fichiers convertis : 1\nTemps : 0 s.\nConversion terminée.\n", ok.out);
        Result bad = Run({"-o", "out", "AVSEQ01.DAT"});
        EXPECT_EQ("ravelin-cli: AVSEQ01.DAT : pas un fichier RIFF (erreur 264)\n", bad.err);
        EXPECT_TRUE(Has(bad.out, "Conversion échouée."));
        Result kept = Run({"-n", "-o", "out", "a.dat"});
        EXPECT_EQ("ravelin-cli: out/a.mpg : existe déjà, conservé\n", kept.err);
    }
    // Another country in the profile wins over a French locale.
    env_["LANG"] = "fr_FR.UTF-8";
    std::ofstream(dir_ / "config" / "ravelin.ini") << "[Program]\niCountry=44\n";
    EXPECT_TRUE(Has(Run({"-y", "-o", "out", "a.dat"}).out, "Conversion passed."));
}

TEST_F(Cli, ProgressOnATerminalOnly) {
    MakeDat("a.dat", 300);
    Result plain = Run({"-y", "-o", "out", "a.dat"});
    EXPECT_EQ("", plain.err);

    Result tty = RunOnTerminal({"-y", "-o", "out", "a.dat"});
    EXPECT_EQ(0, tty.status);
    EXPECT_TRUE(Has(tty.err, "\r\033[Ka.dat: 50% (run 50%)")) << tty.err;
    EXPECT_TRUE(Has(tty.err, "a.dat: 100% (run 100%)"));
    // The line is cleared before the program ends.
    EXPECT_EQ("\r\033[K", tty.err.substr(tty.err.size() - 4));
    EXPECT_TRUE(Has(tty.out, "Conversion passed."));
}

// Answers at the y/N prompt in each language: y/yes in both, o/oui in
// French; anything else, Enter and the end of input included, keeps.
TEST_F(Cli, TheQuestionOnTheTerminal) {
    MakeDat("a.dat");
    struct Answer {
        const char* typed;
        bool english; // overwrites in English
        bool french;  // overwrites in French
    } answers[] = {
        {"y\n", true, true},     {"Y\n", true, true},    {"yes\n", true, true},
        {"o\n", false, true},    {"O\n", false, true},   {"oui\n", false, true},
        {"\n", false, false},    {"n\n", false, false},  {"\x04", false, false},
        {"non\n", false, false}, {"no\n", false, false},
    };
    for (bool french : {false, true}) {
        env_["LANG"] = french ? "fr_FR.UTF-8" : "C";
        const std::string prompt =
            french ? "ravelin-cli: out/a.mpg : Voulez-vous écraser ce fichier? (o/N) "
                   : "ravelin-cli: out/a.mpg: Do you want to overwrite this file? (y/N) ";
        for (const Answer& a : answers) {
            SCOPED_TRACE(::testing::Message() << (french ? "French " : "English ")
                                              << ::testing::PrintToString(std::string(a.typed)));
            std::ofstream(dir_ / "out" / "a.mpg") << "old";
            Result r = RunOnTerminal({"-o", "out", "a.dat"}, a.typed);
            EXPECT_EQ(0, r.status);
            EXPECT_TRUE(Has(r.err, prompt)) << r.err;
            EXPECT_EQ(french ? a.french : a.english, ReadText(dir_ / "out" / "a.mpg") != "old");
        }
    }
}

// After Ctrl-D or Ctrl-C at the prompt the next message starts on a line
// of its own; Ctrl-C ends the run as cancelled at once: the later file is
// not even opened (watched from the moment the question shows).
TEST_F(Cli, EndOfInputOrInterruptAtThePrompt) {
    MakeDat("a.dat");
    MakeDat("b.dat");
    const std::string prompt = "(y/N) ";
    for (const char* key : {"\x04", "\x03"}) {
        bool interrupt = key[0] == '\x03';
        SCOPED_TRACE(interrupt ? "Ctrl-C" : "Ctrl-D");
        std::ofstream(dir_ / "out" / "a.mpg") << "old";
        fs::remove(dir_ / "out" / "b.mpg");
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        // Whether b.dat was opened since the watch began.
        auto opened = [watch] {
            alignas(inotify_event) char events[4096];
            return ::read(watch, events, sizeof events) > 0;
        };
        Result r = RunOnTerminal({"-o", "out", "a.dat", "b.dat"}, key, prompt, [&] {
            ASSERT_GE(::inotify_add_watch(watch, (dir_ / "b.dat").c_str(), IN_OPEN), 0);
        });
        EXPECT_EQ(!interrupt, opened());
        ::close(watch);
        std::size_t at = r.err.find(prompt);
        ASSERT_NE(std::string::npos, at) << r.err;
        std::string after = r.err.substr(at + prompt.size());
        // The terminal may echo the key as ^C or ^D.
        if (after.rfind("^", 0) == 0)
            after = after.substr(2);
        EXPECT_EQ(0u, after.rfind("\r\n", 0)) << ::testing::PrintToString(after);
        EXPECT_EQ("old", ReadText(dir_ / "out" / "a.mpg"));
        if (interrupt) {
            EXPECT_EQ(130, r.status);
            EXPECT_FALSE(fs::exists(dir_ / "out" / "b.mpg"));
            EXPECT_EQ("Converted files : 0\nDelay : 0 s.\nProcess canceled.\n", r.out);
        } else {
            EXPECT_EQ(0, r.status);
            EXPECT_TRUE(Has(after, "ravelin-cli: out/a.mpg: exists, kept")) << after;
            EXPECT_TRUE(fs::exists(dir_ / "out" / "b.mpg"));
        }
    }
}

// The run's figure reaches 100 % though the first entry is passed over or
// kept, and the progress line never runs past the terminal's width.
TEST_F(Cli, ProgressReaches100AndFitsTheTerminal) {
    MakeDat("b.dat", 300);
    std::ofstream(dir_ / "a.txt") << "text";
    Result passed = RunOnTerminal({"-y", "-o", "out", "a.txt", "b.dat"});
    EXPECT_EQ(1, passed.status);
    EXPECT_TRUE(Has(passed.err, "b.dat: 100% (run 100%)")) << passed.err;

    MakeDat("a.dat");
    std::ofstream(dir_ / "out" / "a.mpg") << "old";
    fs::remove(dir_ / "out" / "b.mpg");
    Result kept = RunOnTerminal({"-n", "-o", "out", "a.dat", "b.dat"});
    EXPECT_EQ(0, kept.status);
    EXPECT_TRUE(Has(kept.err, "b.dat: 100% (run 100%)")) << kept.err;

    columns_ = 16;
    Result narrow = RunOnTerminal({"-y", "-o", "out", "b.dat"});
    EXPECT_EQ(0, narrow.status);
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = narrow.err.find("\r\033[K", at)) != std::string::npos;) {
        at += 4;
        std::size_t end = narrow.err.find_first_of("\r\n", at);
        std::string line = narrow.err.substr(at, end == std::string::npos ? end : end - at);
        EXPECT_LT(line.size(), columns_) << line;
        lines += line.empty() ? 0 : 1;
    }
    EXPECT_GT(lines, 2u);
    EXPECT_TRUE(Has(narrow.err, "b.dat: 50% (run")) << narrow.err;
}

// The child is interrupted while it crosses a hole of its source, a state
// the test sees: it is stopped, and signalled only when the bytes it has
// read lie past the sectors before the hole and short of its end. A signal
// in a hole with sectors after it is seen at the next pass; one in a hole
// that ends the file comes after the last pass, and the call is still the
// one cancelled. Either way its output, an unnamed file in the destination
// folder until then, is gone, and the run ends there.
TEST_F(Cli, InterruptCancelsDeletesTheOutputsOfTheFormatAndEnds130) {
    struct Case {
        const char* format;
        const char* source;
        const char* output;
        const char* other; // an earlier output of another format, to be kept
        int signal;
        const char* read = nullptr; // the file read, when the source is not
    } cases[] = {{"system", "big.dat", "big.mpg", "big.vbs", SIGINT},
                 {"audio", "big.dat", "big.abs", "big.vbs", SIGINT},
                 {"video", "big.dat", "big.vbs", "big.abs", SIGTERM},
                 {"system", "big.dat", "big.mpg", "big.abs", SIGHUP},
                 {"system", "last.dat", "last.mpg", "last.vbs", SIGINT},
                 // A disc's track: its second track holds the sectors.
                 {"system", "big.cue", "big/TRACK02.mpg", "big.vbs", SIGINT, "big.bin"}};
    constexpr std::uintmax_t kHole = std::uintmax_t(1) << 28;
    // More than the reader holds at once, and the few bytes the program
    // reads besides its source.
    constexpr std::uintmax_t kMargin = std::uintmax_t(1) << 21;
    std::uintmax_t holeFrom = 0;
    for (const char* name : {"big.dat", "last.dat"}) {
        fs::path dat = MakeDat(name, 300);
        holeFrom = fs::file_size(dat);
        fs::resize_file(dat, holeFrom + kHole);
    }
    {
        // After the hole of big.dat, two sectors: the second one's pass
        // sees the interrupt.
        datfix::DatWriter tail;
        tail.Form2(datfix::kVideoSubheader, Pack(0x1E0, 1))
            .Form2(datfix::kAudioSubheader, Pack(0x1C0, 2));
        const datfix::Bytes bytes = tail.WithoutRiffHeader().Contents();
        std::ofstream(dir_ / "big.dat", std::ios::binary | std::ios::app)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // The same sectors, hole and tail as the second track of an image.
        datfix::Bytes head(holeFrom);
        std::ifstream(dir_ / "big.dat", std::ios::binary)
            .read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
        const std::size_t riff = datfix::kRiffHeaderSize;
        std::ofstream(dir_ / "big.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(head.data() + riff),
                   std::streamsize(head.size() - riff));
        // Whole sectors of zeros, so that the tail is read as sectors.
        fs::resize_file(dir_ / "big.bin", holeFrom - riff + kHole / 2352 * 2352);
        std::ofstream(dir_ / "big.bin", std::ios::binary | std::ios::app)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::ofstream(dir_ / "big.cue") << "FILE \"big.bin\" BINARY\n"
                                           "  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                                           "  TRACK 02 MODE2/2352\n    INDEX 01 00:00:02\n";
    }
    MakeDat("small.dat");
    const std::string folder = (dir_ / "out").string() + "/";
    // Whether the child reads source and holds an unnamed file in the
    // destination, having read (all it read counted) past the sectors
    // before the hole and short of the hole's end.
    auto inTheHole = [&](pid_t pid, const std::string& source) {
        bool reading = false, writing = false;
        std::error_code ignored;
        const std::string proc = "/proc/" + std::to_string(pid);
        for (const auto& fd : fs::directory_iterator(proc + "/fd", ignored)) {
            std::string target = fs::read_symlink(fd.path(), ignored).string();
            reading = reading || target == source;
            writing = writing || (target.rfind(folder, 0) == 0 && Has(target, "(deleted)"));
        }
        const std::uintmax_t read = BytesReadBy(pid);
        return reading && writing && read > holeFrom + kMargin && read + kMargin < holeFrom + kHole;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.source);
        const std::string source = fs::canonical(dir_ / (c.read ? c.read : c.source)).string();
        std::ofstream(dir_ / "out" / c.other) << "keep";
        const pid_t pid = StartAndStopAt(
            {"-f", c.format, "-y", "-o", "out", c.source, "small.dat"},
            [&](pid_t child) { return inTheHole(child, source); },
            [&] {
                for (const auto& entry : fs::directory_iterator(dir_ / "out"))
                    if (entry.path().filename() != c.other)
                        fs::remove_all(entry.path());
            });
        ASSERT_NE(-1, pid);
        ::kill(pid, c.signal);
        ::kill(pid, SIGCONT);
        int wait = 0;
        ::waitpid(pid, &wait, 0);
        EXPECT_EQ(130, StatusOf(wait));
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "out" / c.output)));
        EXPECT_EQ("keep", ReadText(dir_ / "out" / c.other));
        const std::string summary = ReadText(dir_ / "stdout");
        EXPECT_EQ(0u, summary.find("Converted files : 0\nDelay : ")) << summary;
        EXPECT_TRUE(Has(summary, " s.\nProcess canceled.\n")) << summary;
        // Nothing else is left in the folder: no hidden file, nor small.dat's.
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir_ / "out"))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(std::vector<std::string>{c.other}, left);
        fs::remove(dir_ / "out" / c.other);
    }
}

// An interrupt while --check reads a track (two threads taking turns)
// ends the check before its next read: 130, the check said interrupted,
// and no line of the track's findings. The child is stopped, and
// signalled, inside a hole of the track, with sectors after it.
TEST_F(Cli, InterruptEndsACheckOfATrackWith130) {
    constexpr std::uintmax_t kHole = std::uintmax_t(1) << 28;
    constexpr std::uintmax_t kMargin = std::uintmax_t(1) << 21;
    const fs::path dat = MakeDat("head.dat", 300);
    const datfix::Bytes sectors = datfix::ReadFileBytes(dat.string());
    const std::size_t riff = datfix::kRiffHeaderSize;
    const std::uintmax_t head = sectors.size() - riff;
    {
        std::ofstream bin(dir_ / "big.bin", std::ios::binary);
        bin.write(reinterpret_cast<const char*>(sectors.data() + riff), std::streamsize(head));
    }
    fs::resize_file(dir_ / "big.bin", head + kHole / 2352 * 2352);
    std::ofstream(dir_ / "big.bin", std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(sectors.data() + riff), std::streamsize(head));
    std::ofstream(dir_ / "big.cue") << "FILE \"big.bin\" BINARY\n"
                                       "  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                                       "  TRACK 02 MODE2/2352\n    INDEX 01 00:00:02\n";
    const std::string source = fs::canonical(dir_ / "big.bin").string();
    auto inTheHole = [&](pid_t pid) {
        bool reading = false;
        std::error_code ignored;
        const std::string proc = "/proc/" + std::to_string(pid);
        for (const auto& fd : fs::directory_iterator(proc + "/fd", ignored))
            reading = reading || fs::read_symlink(fd.path(), ignored).string() == source;
        const std::uintmax_t read = BytesReadBy(pid);
        return reading && read > head + kMargin && read + kMargin < head + kHole / 4;
    };
    const pid_t pid = StartAndStopAt({"--check", "big.cue"}, inTheHole, [] {});
    ASSERT_NE(-1, pid);
    ::kill(pid, SIGINT);
    ::kill(pid, SIGCONT);
    // Ended but not yet reaped, its counts still there: it read no further
    // than a turn or two past where it was stopped, not to the track's end.
    siginfo_t ended{};
    ASSERT_EQ(0, ::waitid(P_PID, id_t(pid), &ended, WEXITED | WNOWAIT));
    EXPECT_LT(BytesReadBy(pid), head + kHole / 2);
    int wait = 0;
    ::waitpid(pid, &wait, 0);
    EXPECT_EQ(130, StatusOf(wait));
    const std::string said = ReadText(dir_ / "stdout");
    EXPECT_TRUE(Has(said, "Check interrupted.\n")) << said;
    EXPECT_FALSE(Has(said, "sectors read")) << said;
    // Left alone, the same check reads the whole track.
    const Result whole = Run({"--check", "big.cue"});
    EXPECT_EQ(0, whole.status) << whole.err;
    EXPECT_TRUE(Has(whole.out, "sectors read")) << whole.out;
}

// A signal that comes when every entry is done, while the summary is
// written, still ends the run with 130, and the outputs stay. Standard
// output is a full pipe, so the child waits in the summary's write, a
// state the test sees before it signals.
TEST_F(Cli, ASignalAfterTheLastEntryStillEnds130) {
    MakeDat("a.dat");
    // Whether the child waits in a write to its standard output.
    auto writesStdout = [](pid_t pid) {
        std::istringstream call(ReadText("/proc/" + std::to_string(pid) + "/syscall"));
        std::string number, fd;
        call >> number >> fd;
        return number == std::to_string(SYS_write) && fd == "0x1";
    };
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(::strsignal(signal));
        fs::remove(dir_ / "out" / "a.mpg");
        int ends[2];
        ASSERT_EQ(0, ::pipe2(ends, O_CLOEXEC));
        ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
        const char byte = 'x';
        while (::write(ends[1], &byte, 1) == 1) {
        }
        ::fcntl(ends[1], F_SETFL, 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setsid();
            ::dup2(ends[1], 1);
            ::dup2(::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            Exec({"-y", "-o", "out", "a.dat"});
        }
        ::close(ends[1]);
        // Bounded: a child that never gets there fails the test, not hangs it.
        bool waiting = false;
        for (int wait = 0; wait < 100000 && !waiting; ++wait)
            if (!(waiting = writesStdout(pid)))
                ::usleep(200);
        EXPECT_TRUE(waiting);
        ::kill(pid, signal);
        std::vector<char> drained(1 << 16);
        while (::read(ends[0], drained.data(), drained.size()) > 0) {
        }
        ::close(ends[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_EQ(130, StatusOf(status));
        EXPECT_GT(fs::file_size(dir_ / "out" / "a.mpg"), 0u);
    }
}

namespace {

// Discs that a fixture script masters, once for all the tests of this
// program: the vcdimager images of tests/fixtures/make-disc-images and the
// vcdxbuild whole discs (segment items, disc information, entry points, a
// second audio stream).
struct MasteredDiscs {
    testfix::ScratchFolder folder;
    bool made = false;
    MasteredDiscs(const std::string& script, const std::string& prefix) : folder(prefix) {
        made =
            std::system(
                ("'" + script + "' '" + folder.Path().string() + "' >/dev/null 2>&1").c_str()) == 0;
    }
    fs::path operator/(const std::string& name) const { return folder / name; }
};
// The vcdimager images, and the same Video CD in the fixture writer's other
// layouts.
struct DiscImages : MasteredDiscs {
    std::vector<imgfix::Layout> layouts;
    DiscImages() : MasteredDiscs(MAKE_DISC_IMAGES, "ravelin-cli-discs") {
        if (made)
            layouts = imgfix::WriteImageLayouts(folder.Path().string());
    }
};
const DiscImages& Images() {
    static DiscImages discs;
    return discs;
}
const MasteredDiscs& TheWholeDiscs() {
    static MasteredDiscs discs(MAKE_WHOLE_DISCS, "whole-discs");
    return discs;
}

struct ListedTrack {
    std::string name, kind;
    std::int64_t first, sectors;
};

// The MPEG tracks of the first source of `--list --json`.
std::vector<ListedTrack> ListedTracks(const fs::path& dir, const std::string& json) {
    std::istringstream lines(OverJson(dir, json,
                                      "for t in d['sources'][0]['tracks']:\n"
                                      "    print(t['name'], t['kind'], t['firstSector'], "
                                      "t['sectors'])"));
    std::vector<ListedTrack> tracks;
    for (ListedTrack track; lines >> track.name >> track.kind >> track.first >> track.sectors;)
        tracks.push_back(track);
    return tracks;
}

// The Video CD's CUE over a BIN of another name.
void WriteCueFor(const fs::path& cue, const std::string& bin) {
    std::string text;
    {
        std::ifstream in(Images() / "vcd.cue");
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string from = "\"vcd.bin\"";
    text.replace(text.find(from), from.size(), "\"" + bin + "\"");
    std::ofstream(cue, std::ios::trunc) << text;
}

std::string Ffmpeg(const std::string& arguments) {
    return "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " >/dev/null 2>&1";
}

} // namespace

// A CHD lists as its BIN/CUE; --check reads it whole against the SHA-1 it
// records, and a damaged hunk makes both the SHA-1 and its sectors fail.
TEST_F(Cli, ACHDListsAsItsBinCueAndChecksItsSha1) {
    ASSERT_TRUE(Images().made) << "ffmpeg or vcdimager failed: scripts/setup";
    ASSERT_EQ(
        0,
        std::system(
            ("'" MAKE_CHD_IMAGES "' '" + (Images() / "").string() + "' >/dev/null 2>&1").c_str()));
    const fs::path chd = Images() / "chd/vcd-cdzl.chd";
    Result cue = Run({"--list", "--json", (Images() / "vcd.cue").string()});
    Result listed = Run({"--list", "--json", chd.string()});
    ASSERT_EQ(0, listed.status) << listed.err;
    const auto want = ListedTracks(dir_, cue.out), got = ListedTracks(dir_, listed.out);
    ASSERT_EQ(2u, got.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(want[i].name, got[i].name);
        EXPECT_EQ(want[i].first, got[i].first);
        EXPECT_EQ(want[i].sectors, got[i].sectors);
    }
    Result good = Run({"--check", chd.string()});
    EXPECT_EQ(0, good.status) << good.err;
    EXPECT_EQ(0u, good.out.find(chd.string() + ": the SHA-1 of the data that the image records "
                                               "matches\n"))
        << good.out;
    datfix::Bytes bytes = datfix::ReadFileBytes(chd);
    bytes[bytes.size() / 2] ^= 0x5A;
    std::ofstream(dir_ / "bad.chd", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    Result bad = Run({"--check", "bad.chd"});
    EXPECT_NE(0, bad.status);
    EXPECT_EQ(0u, bad.out.find("bad.chd: the SHA-1 of the data that the image records does not "
                               "match (1 hunks unreadable)\n"))
        << bad.out;
    EXPECT_NE(std::string::npos, bad.out.find(" unreadable")) << bad.out;
}

TEST_F(Cli, ListShowsTheTracksOfAnImageAndWritesNothing) {
    ASSERT_TRUE(Images().made) << "ffmpeg or vcdimager failed: scripts/setup";
    Result r = Run({"--list", (Images() / "vcd.cue").string(), "-o", "no-such-folder"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    // Numbered as -t takes them: the data track is not one of them.
    EXPECT_TRUE(Has(r.out, "#  Name     Track  Kind      Sectors  Play time\n"
                           "1  AVSEQ01      2  Video CD      373"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "\n2  AVSEQ02      3  Video CD      299")) << r.out;
    EXPECT_TRUE(fs::is_empty(dir_ / "out"));

    r = Run({"--list", "--json", (Images() / "vcd.cue").string(), (Images() / "svcd.bin").string(),
             Sample()});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("image vcd.cue 2 1 AVSEQ01 2 450 373 | 2 AVSEQ02 3 823 299 | \n"
              "image svcd.bin 1 1 AVSEQ01 2 450 254 | \n"
              "dat avseq01.dat 1 None avseq01 None 0 252 | \n",
              OverJson(dir_, r.out,
                       "for s in d['sources']:\n"
                       "    print(s['kind'], s['path'].split('/')[-1], len(s['tracks']), end=' ')\n"
                       "    for t in s['tracks']:\n"
                       "        print(t['number'], t['name'], t['discTrack'], t['firstSector'],\n"
                       "              t['sectors'], end=' | ')\n"
                       "    print()"));
    EXPECT_EQ("super-video-cd\n",
              OverJson(dir_, r.out, "print(d['sources'][1]['tracks'][0]['kind'])"));
    // A DAT file of a track's sectors plays as long as the track does.
    {
        const datfix::Bytes bin = datfix::ReadFileBytes((Images() / "vcd.bin").string());
        const std::size_t first = 450 * 2352, size = 373 * 2352;
        ASSERT_GE(bin.size(), first + size);
        datfix::Bytes dat = datfix::MakeRiffHeader(std::uint32_t(size));
        dat.insert(dat.end(), bin.begin() + std::ptrdiff_t(first),
                   bin.begin() + std::ptrdiff_t(first + size));
        std::ofstream(dir_ / "AVSEQ01.DAT", std::ios::binary)
            .write(reinterpret_cast<const char*>(dat.data()), std::streamsize(dat.size()));
        r = Run(
            {"--list", "--json", (Images() / "vcd.cue").string(), (dir_ / "AVSEQ01.DAT").string()});
        const std::string times = OverJson(dir_, r.out,
                                           "print(d['sources'][0]['tracks'][0]['playSeconds'], "
                                           "d['sources'][1]['tracks'][0]['playSeconds'])");
        const std::string track = times.substr(0, times.find(' '));
        EXPECT_NE("None", track) << times;
        EXPECT_EQ(track + " " + track + "\n", times);
    }

    env_["LANG"] = "fr_FR.UTF-8";
    r = Run({"--list", (Images() / "svcd.cue").string()});
    EXPECT_TRUE(Has(r.out, "Super Vidéo CD")) << r.out;
    EXPECT_TRUE(Has(r.out, "Durée")) << r.out;
    EXPECT_EQ(2, Run({"--json", (Images() / "svcd.cue").string()}).status);
}

// Every image format of one Video CD lists the tracks of its BIN/CUE and
// converts them to the streams that went into vcdimager; a data file given
// beside its sheet opens through the sheet.
TEST_F(Cli, EveryImageFormatListsAndConvertsAsTheBinCue) {
    ASSERT_TRUE(Images().made && !Images().layouts.empty()) << "scripts/setup";
    const Result reference = Run({"--list", (Images() / "vcd.cue").string()});
    ASSERT_EQ(0, reference.status) << reference.err;
    std::vector<std::string> images;
    for (const imgfix::Layout& layout : Images().layouts)
        images.push_back(layout.sheet);
    // Data files whose sectors only their sheet can place (2448 and 2336
    // bytes), and one a BIN alone would give alike.
    images.insert(images.end(), {"alcohol/sub.mdf", "vcd2336.bin", "clone/vcd.img"});
    for (const std::string& image : images) {
        SCOPED_TRACE(image);
        const Result list = Run({"--list", (Images() / image).string()});
        EXPECT_EQ(0, list.status) << list.err;
        // The table is the same; a note may follow it.
        EXPECT_EQ(0u, list.out.find(reference.out)) << list.out;
        fs::remove_all(dir_ / "out");
        fs::create_directories(dir_ / "out");
        const Result run = Run({"-o", "out", (Images() / image).string()});
        EXPECT_EQ(0, run.status) << run.err;
        // In the disc's folder, named after the image file.
        const fs::path folder = dir_ / "out" / fs::path(image).stem();
        EXPECT_EQ(datfix::ReadFileBytes((Images() / "avseq01.mpg").string()),
                  datfix::ReadFileBytes((folder / "AVSEQ01.mpg").string()));
        EXPECT_EQ(datfix::ReadFileBytes((Images() / "avseq02.mpg").string()),
                  datfix::ReadFileBytes((folder / "AVSEQ02.mpg").string()));
    }
    // A data file found under another case is said below the table.
    const Result plain = Run({"--list", (Images() / "named/plain.cue").string()});
    EXPECT_TRUE(Has(plain.out, "Note: data file \"PLAIN_DATA.BIN\" is missing; read "
                               "plain_data.bin, which differs from it only in case"))
        << plain.out;
    // And in JSON, as a list beside the source's tracks; none for an image
    // read as its sheet says.
    const Result json = Run({"--list", "--json", (Images() / "named/plain.cue").string(),
                             (Images() / "vcd.cue").string()});
    EXPECT_EQ(0, json.status) << json.err;
    const std::size_t note = plain.out.find("Note: ");
    ASSERT_NE(std::string::npos, note);
    EXPECT_EQ("1 0\n" + plain.out.substr(note + 6),
              OverJson(dir_, json.out,
                       "n = [s['notes'] for s in d['sources']]\n"
                       "print(len(n[0]), len(n[1]))\n"
                       "print(n[0][0])"));
}

// Each track of the Video CD (two) and the Super Video CD image, converted
// from the image and from its DAT file, gives the same bytes, and the
// elementary streams are ffmpeg's own demultiplexing of the system stream.
TEST_F(Cli, ImagesConvertAsTheirDatFilesAndAsFfmpegDemultiplexes) {
    ASSERT_TRUE(Images().made) << "ffmpeg or vcdimager failed: scripts/setup";
    struct Disc {
        const char* cue;
        const char* bin;
        const char* videoFormat;
        std::vector<std::string> streams; // what went into vcdimager, track by track
    };
    const Disc discs[] = {{"vcd.cue", "vcd.bin", "mpeg1video", {"avseq01.mpg", "avseq02.mpg"}},
                          {"svcd.cue", "svcd.bin", "mpeg2video", {"svcd01.mpg"}}};
    for (const Disc& disc : discs) {
        SCOPED_TRACE(disc.cue);
        const fs::path image = dir_ / "image", dat = dir_ / "dat";
        fs::remove_all(image);
        fs::remove_all(dat);
        fs::create_directories(image);
        fs::create_directories(dat);
        // Each MPEG track cut from the BIN as a DAT file, where --list puts it.
        Result list = Run({"--list", "--json", (Images() / disc.cue).string()});
        ASSERT_EQ(0, list.status) << list.err;
        const std::vector<ListedTrack> tracks = ListedTracks(dir_, list.out);
        const datfix::Bytes bin = datfix::ReadFileBytes((Images() / disc.bin).string());
        std::vector<std::string> dats, names;
        for (const ListedTrack& track : tracks) {
            const std::size_t first = std::size_t(track.first) * datfix::kSectorSize;
            const std::size_t bytes = std::size_t(track.sectors) * datfix::kSectorSize;
            ASSERT_LE(first + bytes, bin.size());
            datfix::Bytes file = datfix::MakeRiffHeader(std::uint32_t(bytes));
            file.insert(file.end(), bin.begin() + std::ptrdiff_t(first),
                        bin.begin() + std::ptrdiff_t(first + bytes));
            const fs::path path = dir_ / (track.name + ".DAT");
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
            dats.push_back(path.string());
            names.push_back(track.name);
        }
        ASSERT_EQ(disc.streams.size(), names.size());

        for (const char* format : {"system", "both"}) {
            SCOPED_TRACE(format);
            Result byImage =
                Run({"-f", format, "-o", image.string(), (Images() / disc.cue).string()});
            EXPECT_EQ(0, byImage.status) << byImage.err;
            EXPECT_TRUE(Has(byImage.out, "Converted files : " + std::to_string(names.size())))
                << byImage.out;
            std::vector<std::string> args = {"-f", format, "-o", dat.string()};
            args.insert(args.end(), dats.begin(), dats.end());
            Result byDat = Run(args);
            EXPECT_EQ(0, byDat.status) << byDat.err;
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            // A disc's outputs are in its folder; a DAT file's in the destination.
            const fs::path discFolder = image / fs::path(disc.cue).stem();
            const std::string mpg = (discFolder / (names[i] + ".mpg")).string();
            const datfix::Bytes stream = datfix::ReadFileBytes(mpg);
            EXPECT_EQ(datfix::ReadFileBytes((Images() / disc.streams[i]).string()), stream);
            EXPECT_EQ(datfix::ReadFileBytes((dat / (names[i] + ".mpg")).string()), stream);
            const fs::path video = dir_ / "ref.vbs", audio = dir_ / "ref.abs";
            ASSERT_EQ(0, std::system(Ffmpeg("-i '" + mpg + "' -map 0:v -c copy -f " +
                                            disc.videoFormat + " '" + video.string() + "'")
                                         .c_str()));
            ASSERT_EQ(0, std::system(Ffmpeg("-i '" + mpg + "' -map 0:a -c copy -f mp2 '" +
                                            audio.string() + "'")
                                         .c_str()));
            for (const auto& [extension, reference] :
                 {std::pair{".vbs", video}, std::pair{".abs", audio}}) {
                const datfix::Bytes made =
                    datfix::ReadFileBytes((discFolder / (names[i] + extension)).string());
                EXPECT_GT(made.size(), 1000u) << extension;
                EXPECT_EQ(datfix::ReadFileBytes(reference.string()), made) << extension;
                EXPECT_EQ(datfix::ReadFileBytes((dat / (names[i] + extension)).string()), made)
                    << extension;
            }
        }
    }
}

TEST_F(Cli, TracksChosenByNumberAndDiscsThatCannotBeRead) {
    ASSERT_TRUE(Images().made) << "ffmpeg or vcdimager failed: scripts/setup";
    const std::string cue = (Images() / "vcd.cue").string();
    // The numbers of --list's first column (1 is AVSEQ01), and names in
    // any case.
    struct Chosen {
        const char* tracks;
        std::vector<std::string> written;
    } chosen[] = {{"2", {"AVSEQ02.mpg"}},
                  {"1", {"AVSEQ01.mpg"}},
                  {"AVSEQ02", {"AVSEQ02.mpg"}},
                  {"avseq02,1,01", {"AVSEQ01.mpg", "AVSEQ02.mpg"}}};
    Result r;
    for (const Chosen& c : chosen) {
        SCOPED_TRACE(c.tracks);
        r = Run({"-t", c.tracks, "-o", "out", cue});
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(std::vector<std::string>{"vcd"}, testfix::NamesIn(dir_ / "out"));
        EXPECT_EQ(c.written, testfix::NamesIn(dir_ / "out" / "vcd"));
        fs::remove_all(dir_ / "out");
        fs::create_directories(dir_ / "out");
    }
    // A DAT file beside the disc is converted whatever -t says.
    r = Run({"-t", "2", "-o", "out", Sample(), cue});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ((std::vector<std::string>{"avseq01.mpg", "vcd"}), testfix::NamesIn(dir_ / "out"));
    fs::remove(dir_ / "out" / "avseq01.mpg");
    EXPECT_EQ(datfix::ReadFileBytes((Images() / "avseq02.mpg").string()),
              datfix::ReadFileBytes((dir_ / "out" / "vcd" / "AVSEQ02.mpg").string()));
    fs::remove_all(dir_ / "out" / "vcd");

    // What the disc does not have, and lists that are no lists: bad usage,
    // its reason, nothing written; a list that is none whatever the
    // sources, a DAT file alone too.
    const std::string missing = "vcd.cue: no MPEG track or item ", bad = "bad track list '";
    struct Refused {
        const char* tracks;
        std::string says;
        std::string source;
    } refused[] = {{"3", missing + "3", cue},
                   {"1,4", missing + "4", cue},
                   {"x", missing + "x", cue},
                   {"TRACK01", missing + "TRACK01", cue},
                   {"AVSEQ09", missing + "AVSEQ09", cue},
                   {"100", missing + "100", cue},
                   {"99999999999999999999", missing + "99999999999999999999", cue},
                   {"2,", bad + "2,'", cue},
                   {"0", bad + "0'", cue},
                   {"00", bad + "00'", cue},
                   {"-1", bad + "-1'", cue},
                   {"AVSEQ.01", bad + "AVSEQ.01'", cue},
                   {"0", bad + "0'", Sample()}};
    for (const Refused& c : refused) {
        SCOPED_TRACE(std::string(c.tracks) + " " + c.source);
        r = Run({"-t", c.tracks, "-o", "out", c.source});
        EXPECT_EQ(2, r.status);
        EXPECT_TRUE(Has(r.err, c.says)) << r.err;
        EXPECT_TRUE(Has(r.err, "Usage:")) << r.err;
        EXPECT_TRUE(fs::is_empty(dir_ / "out"));
    }

    // A CUE whose BIN is missing: its reason, the file named as the sheet
    // spells it; the other sources convert.
    {
        std::ofstream lone(dir_ / "lone.cue");
        lone << "FILE \"Movie (Track 1).bin\" BINARY\n  TRACK 01 MODE2/2352\n"
                "    INDEX 01 00:00:00\n";
    }
    r = Run({"-o", "out", Sample(), (dir_ / "lone.cue").string(), "-t", "2"});
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(Has(r.err, "\"Movie (Track 1).bin\", which is missing")) << r.err;
    EXPECT_EQ(std::vector<std::string>{"avseq01.mpg"}, testfix::NamesIn(dir_ / "out"));
    r = Run({"--list", (dir_ / "lone.cue").string()});
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(Has(r.err, "lone.cue")) << r.err;
}

// Every file under dir, by its path below dir.
std::vector<std::string> FilesUnder(const fs::path& dir) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), dir).string());
    std::sort(files.begin(), files.end());
    return files;
}

// Crafted file systems: track 2 named TRACK03 by its file while track 3's
// file has an escape in its name (once two entries of one name, the second
// of which converted track 2); a file name that breaks lines. Each track
// converts to its own stream under a name of its own, the one -t picks
// too, and no byte of a name reaches the terminal or a file name raw.
TEST_F(Cli, NamesFromACraftedDiscAreSafeAndEachEntryConvertsItsOwnTrack) {
    ASSERT_TRUE(Images().made) << "ffmpeg or vcdimager failed: scripts/setup";
    struct Case {
        const char* stem;
        std::vector<std::pair<std::string, std::string>> renames;
        std::vector<std::string> names; // of tracks 2 and 3
        std::string note;               // of the file a TRACKnn stands for
    };
    const Case cases[] = {
        {"later",
         {{"AVSEQ01.DAT;1", "TRACK03.DAT;1"},
          {"AVSEQ02.DAT;1", "AV\x1b"
                            "EQ02.DAT;1"}},
         {"TRACK02", "TRACK03"},
         "Note: TRACK03 is track 3, whose file on the disc is \"AV\\x1bEQ02.DAT\"\n"},
        {"lines",
         {{"AVSEQ01.DAT;1", "A\nFAKE\rB.DAT;1"}},
         {"TRACK02", "AVSEQ02"},
         "Note: TRACK02 is track 2, whose file on the disc is \"A\\x0aFAKE\\x0dB.DAT\"\n"},
        // AVSEQ02.DAT starts in track 2 as well: neither file names it.
        {"two",
         {{"AVSEQ02.DAT;1", "AV\x1b"
                            "EQ02.DAT;1"}},
         {"TRACK02", "TRACK03"},
         "Note: TRACK02 is track 2, in which the disc's files \"AVSEQ01.DAT\" and "
         "\"AV\\x1bEQ02.DAT\" start\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        datfix::Bytes bin = datfix::ReadFileBytes((Images() / "vcd.bin").string());
        for (const auto& [from, to] : c.renames)
            ASSERT_TRUE(isopatch::Rename(bin, from, to)) << from;
        if (std::string(c.stem) == "two") {
            ASSERT_TRUE(isopatch::SetExtent(bin,
                                            "AV\x1b"
                                            "EQ02.DAT;1",
                                            460));
        }
        ASSERT_TRUE(isopatch::WriteImage(dir_.string(), c.stem, bin,
                                         (Images() / "vcd.cue").string(), "vcd.bin"));
        const std::string cue = (dir_ / (std::string(c.stem) + ".cue")).string();

        Result r = Run({"--list", cue});
        EXPECT_EQ(0, r.status) << r.err;
        for (const std::string& text : {r.out, r.err})
            for (char raw : {'\x1b', '\r'})
                EXPECT_EQ(std::string::npos, text.find(raw)) << text;
        // The name the disc gives, which no file is named after, still shown.
        EXPECT_TRUE(Has(r.out, c.note)) << r.out;
        r = Run({"--list", "--json", cue});
        const std::vector<ListedTrack> tracks = ListedTracks(dir_, r.out);
        ASSERT_EQ(2u, tracks.size()) << r.out;
        EXPECT_EQ(c.names[0], tracks[0].name);
        EXPECT_EQ(c.names[1], tracks[1].name);

        // -t with the number the list shows (2: the second MPEG track)
        // converts that track alone.
        const fs::path one = dir_ / "one" / c.stem;
        fs::create_directories(one);
        r = Run({"-t", "2", "-o", one.string(), cue});
        EXPECT_EQ(0, r.status) << r.err;
        const std::vector<std::string> alone = FilesUnder(one);
        ASSERT_EQ(1u, alone.size());
        EXPECT_EQ(c.names[1] + ".mpg", fs::path(alone[0]).filename().string());
        EXPECT_EQ(datfix::ReadFileBytes((Images() / "avseq02.mpg").string()),
                  datfix::ReadFileBytes((one / alone[0]).string()));

        const fs::path out = dir_ / "out" / c.stem;
        fs::create_directories(out);
        r = Run({"-o", out.string(), cue});
        EXPECT_EQ(0, r.status) << r.err;
        const std::vector<std::string> files = FilesUnder(out);
        ASSERT_EQ(2u, files.size());
        for (std::size_t i = 0; i < 2; ++i) {
            const auto file = std::find_if(files.begin(), files.end(), [&](const std::string& f) {
                return fs::path(f).filename() == c.names[i] + ".mpg";
            });
            ASSERT_NE(files.end(), file) << c.names[i];
            EXPECT_EQ(datfix::ReadFileBytes(
                          (Images() / (i == 0 ? "avseq01.mpg" : "avseq02.mpg")).string()),
                      datfix::ReadFileBytes((out / *file).string()))
                << *file;
        }
    }
}

namespace {

// A copy of a whole disc in dir, its sectors edited: the cue of the copy.
fs::path EditedWholeDisc(const fs::path& dir, const std::string& stem,
                         const std::function<void(datfix::Bytes&)>& edit) {
    fs::create_directories(dir);
    fs::copy_file(TheWholeDiscs() / (stem + ".cue"), dir / (stem + ".cue"));
    datfix::Bytes bin = datfix::ReadFileBytes((TheWholeDiscs() / (stem + ".bin")).string());
    edit(bin);
    std::ofstream(dir / (stem + ".bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bin.data()), std::streamsize(bin.size()));
    return dir / (stem + ".cue");
}

} // namespace

// --check reads the segment items as it reads the tracks, and names them: a
// byte changed in the data of ITEM0002's fifth sector (disc 379) is found.
TEST_F(Cli, CheckReadsTheSegmentItemsToo) {
    ASSERT_TRUE(TheWholeDiscs().made) << "ffmpeg or vcdxbuild failed: scripts/setup";
    Result r = Run({"--check", (TheWholeDiscs() / "vcd20.cue").string()});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    for (const char* line : {"ITEM0001: 13 sectors read, 13 EDCs compared, 0 unreadable, 0 wrong",
                             "ITEM0002: 17 sectors read, 17 EDCs compared, 0 unreadable, 0 wrong",
                             "ITEM0003: 148 sectors read, 148 EDCs compared, 0 unreadable, 0 wrong",
                             "AVSEQ02: 373 sectors read"})
        EXPECT_TRUE(Has(r.out, line)) << line << "\n" << r.out;

    const fs::path cue = EditedWholeDisc(dir_ / "bad", "vcd20", [](datfix::Bytes& bin) {
        bin[379 * datfix::kSectorSize + 1000] ^= 0x40;
    });
    r = Run({"--check", cue.string()});
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_TRUE(Has(r.out, "vcd20.cue \u00b7 ITEM0002: track 1, sector 4 (disc 379, at 0:00.05): "
                           "EDC does not match\n"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "ITEM0002: 17 sectors read, 17 EDCs compared, 0 unreadable, 1 wrong"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "ITEM0001: 13 sectors read, 13 EDCs compared, 0 unreadable, 0 wrong"))
        << r.out;
}

// Discs mastered with vcdxbuild: their tracks and their segment items
// (stills, high-resolution stills, clips) all convert, each to what went in.
TEST_F(Cli, ADiscsSegmentItemsConvertWithItsTracks) {
    ASSERT_TRUE(TheWholeDiscs().made) << "ffmpeg or vcdxbuild failed: scripts/setup";
    using Files = std::vector<std::pair<const char*, const char*>>;
    const std::pair<const char*, Files> discs[] = {
        {"svcd.cue",
         {{"AVSEQ01.mpg", "svcd01.mpg"},
          {"ITEM0001.mpg", "sstill.mpg"},
          {"ITEM0002.mpg", "sclip.mpg"}}},
        {"vcd20.cue",
         {{"AVSEQ01.mpg", "avseq01.mpg"},
          {"AVSEQ02.mpg", "avseq02.mpg"},
          {"ITEM0001.mpg", "still.mpg"},
          {"ITEM0002.mpg", "hires.mpg"},
          {"ITEM0003.mpg", "clip.mpg"}}},
        // The item ends with the first track's last sector.
        {"pregap/edge.toc", {{"AVSEQ01.mpg", "long.mpg"}, {"ITEM0001.mpg", "edgeclip.mpg"}}},
    };
    for (const auto& [image, expected] : discs) {
        SCOPED_TRACE(image);
        const fs::path out = dir_ / "out" / fs::path(image).stem();
        fs::create_directories(out);
        Result r = Run({"-o", out.string(), (TheWholeDiscs() / image).string()});
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_TRUE(Has(r.out, "Converted files : " + std::to_string(expected.size()))) << r.out;
        const std::vector<std::string> files = FilesUnder(out);
        ASSERT_EQ(expected.size(), files.size());
        for (const auto& [name, mastered] : expected) {
            const auto file = std::find_if(files.begin(), files.end(), [&](const std::string& f) {
                return fs::path(f).filename() == name;
            });
            ASSERT_NE(files.end(), file) << name;
            EXPECT_EQ(datfix::ReadFileBytes((TheWholeDiscs() / mastered).string()),
                      datfix::ReadFileBytes((out / *file).string()))
                << name;
        }
    }
}

// --join: the discs of a set as one film in their volumes' order, named
// after the first; a repeated opening and discs of two sets are noted; the
// run's rules hold (a kept film, a format that is no film).
TEST_F(Cli, JoinWritesTheDiscsAsOneFilm) {
    ASSERT_TRUE(TheWholeDiscs().made) << "ffmpeg or vcdxbuild failed: scripts/setup";
    const fs::path out = dir_ / "out";
    const std::string first = (TheWholeDiscs() / "saga1.cue").string();
    const std::string second = (TheWholeDiscs() / "saga2.cue").string();
    Result r = Run({"-y", "--join", "-o", out.string(), second, first});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(Has(r.err, " s of pictures dropped at the start of a disc")) << r.err;
    EXPECT_TRUE(Has(r.out, "Converted files : 1")) << r.out;
    EXPECT_EQ(std::vector<std::string>{"saga1/saga1.mkv"}, FilesUnder(out));

    r = Run({"-n", "--join", "-f", "mp4", "-o", out.string(), first,
             (TheWholeDiscs() / "vcdch.cue").string()});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(Has(r.err, "note: the discs are not one set")) << r.err;
    EXPECT_TRUE(fs::exists(out / "saga1" / "saga1.mp4"));

    r = Run({"-n", "--join", "-o", out.string(), first});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(Has(r.err, "saga1.mkv")) << "kept: " << r.err;

    r = Run({"--join", "-f", "both", first});
    EXPECT_EQ(2, r.status);
    EXPECT_TRUE(Has(r.err, "--join writes a film")) << r.err;
    // What a joined film cannot honour is refused, never ignored.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"-t", "1"}, {"--chapters"}, {"--split"}}) {
        std::vector<std::string> args = {"-y", "--join", "-o", out.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(first);
        r = Run(args);
        EXPECT_EQ(2, r.status) << extra.front();
        EXPECT_TRUE(Has(r.err, "no -t, --chapters or --split")) << r.err;
    }
}

// A still has video and no audio: with -f audio it is named after the
// summary, and the run passes with the tracks' and clip's audio written.
TEST_F(Cli, AudioOfADiscWithStillsPasses) {
    ASSERT_TRUE(TheWholeDiscs().made) << "ffmpeg or vcdxbuild failed: scripts/setup";
    const fs::path out = dir_ / "out";
    Result r = Run({"-f", "audio", "-o", out.string(), (TheWholeDiscs() / "vcd20.cue").string()});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_EQ("Converted files : 3\nDelay : 0 s.\nConversion passed.\nNo audio stream, nothing "
              "written: vcd20.cue \u00b7 ITEM0001, vcd20.cue \u00b7 ITEM0002.\n",
              r.out);
    EXPECT_EQ(
        (std::vector<std::string>{"vcd20/AVSEQ01.abs", "vcd20/AVSEQ02.abs", "vcd20/ITEM0003.abs"}),
        FilesUnder(out));
}

// A segment item none of whose sectors is an MPEG one (here data sectors)
// converts to nothing, which is a failure as for a track.
TEST_F(Cli, ASegmentItemWithoutMpegSectorsFails) {
    ASSERT_TRUE(TheWholeDiscs().made) << "ffmpeg or vcdxbuild failed: scripts/setup";
    // Both copies of the subheader of each of ITEM0001's sectors made data.
    const fs::path cue = EditedWholeDisc(dir_ / "bad", "vcd20", [](datfix::Bytes& bin) {
        for (std::size_t lsn = 225; lsn < 225 + 13; ++lsn)
            for (std::size_t at : {16u, 20u})
                for (std::uint8_t byte : {0x01, 0x00, 0x08, 0x00})
                    bin[lsn * datfix::kSectorSize + at++] = byte;
    });
    const fs::path out = dir_ / "out";
    Result r = Run({"-o", out.string(), cue.string()});
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_TRUE(Has(r.err, "ITEM0001: no MPEG sectors found, nothing written")) << r.err;
    EXPECT_FALSE(Has(r.out, "Conversion passed.")) << r.out;
    const std::vector<std::string> files = FilesUnder(out);
    EXPECT_EQ(4u, files.size());
    EXPECT_FALSE(fs::exists(out / "vcd20" / "ITEM0001.mpg"));
}

// The destination is a 1 MiB file system of the test's own (a tmpfs in a
// private mount namespace). The two Video CD tracks' system streams (about
// 410 KB) would fit, but their raw sectors (1.5 MB) do not: nothing is
// converted. The first track alone (877 KB of sectors) is.
TEST_F(Cli, TheSpaceChecksTakeATracksRawSectors) {
    ASSERT_TRUE(Images().made) << "ffmpeg or vcdimager failed: scripts/setup";
    const fs::path small = dir_ / "small";
    fs::create_directories(small);
    constexpr int kCannotMount = 77;
    auto runOnSmall = [&](const std::vector<std::string>& args) {
        pid_t pid = ::fork();
        if (pid == 0) {
            if (!MountPrivateDisc(small, "1m"))
                ::_exit(kCannotMount);
            int o = ::open((dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int e = ::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(o, 1);
            ::dup2(e, 2);
            // What was written is listed before the file system goes.
            std::vector<std::string> shell = {
                "/bin/sh", "-c",
                "\"$0\" \"$@\"; s=$?; (cd small && find . -type f) >listing; exit $s", RAVELIN_CLI};
            shell.insert(shell.end(), args.begin(), args.end());
            ::chdir(dir_.c_str());
            std::vector<char*> argv;
            for (std::string& a : shell)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv("/bin/sh", argv.data());
            ::_exit(127);
        }
        int wait = 0;
        ::waitpid(pid, &wait, 0);
        return Result{StatusOf(wait), ReadText(dir_ / "stdout"), ReadText(dir_ / "stderr")};
    };
    const std::string cue = (Images() / "vcd.cue").string();
    Result r = runOnSmall({"-o", "small", cue});
    if (r.status == kCannotMount)
        GTEST_SKIP() << "no private tmpfs can be mounted here";
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_TRUE(Has(r.err, "Disc full: not enough free space in small/.")) << r.err;
    EXPECT_EQ("", ReadText(dir_ / "listing"));
    r = runOnSmall({"-t", "1", "-o", "small", cue});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("./vcd/AVSEQ01.mpg\n", ReadText(dir_ / "listing"));
}

// Each disc's outputs go to a folder named after it in the destination,
// made when missing: two discs with tracks of one name never meet. Two
// entries that would still write one file (one disc by two names, two DAT
// files of one name) are bad usage, said before anything is written.
namespace {

// cd1/movie-cd1.cue and cd2/movie-cd2.cue: the test disc twice, each
// sheet with a BIN of its own name beside it, as discs come.
void MakeTwoDiscs(const fs::path& dir) {
    for (const std::string cd : {"1", "2"}) {
        const fs::path folder = dir / ("cd" + cd);
        fs::create_directories(folder);
        const std::string sheet = ReadText(Images() / "vcd.cue");
        std::ofstream(folder / ("movie-cd" + cd + ".cue"))
            << sheet.substr(0, sheet.find("vcd.bin")) + "movie-cd" + cd + ".bin" +
                   sheet.substr(sheet.find("vcd.bin") + 7);
        fs::create_symlink(Images() / "vcd.bin", folder / ("movie-cd" + cd + ".bin"));
    }
}

} // namespace

TEST_F(Cli, TwoDiscsNeverMeet) {
    ASSERT_TRUE(Images().made) << "ffmpeg or vcdimager failed: scripts/setup";
    MakeTwoDiscs(dir_);
    fs::create_directories(dir_ / "out" / "movie-cd2"); // already there: used as it is
    Result r = Run({"-o", "out", "cd1/movie-cd1.cue", "cd2/movie-cd2.cue", Sample()});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(Has(r.out, "Converted files : 5\n")) << r.out;
    EXPECT_EQ((std::vector<std::string>{"avseq01.mpg", "movie-cd1", "movie-cd2"}),
              testfix::NamesIn(dir_ / "out"));
    for (const char* folder : {"movie-cd1", "movie-cd2"}) {
        EXPECT_EQ((std::vector<std::string>{"AVSEQ01.mpg", "AVSEQ02.mpg"}),
                  testfix::NamesIn(dir_ / "out" / folder));
        EXPECT_EQ(datfix::ReadFileBytes((Images() / "avseq02.mpg").string()),
                  datfix::ReadFileBytes((dir_ / "out" / folder / "AVSEQ02.mpg").string()));
    }
    // The question is about the output in the disc's folder.
    r = Run({"-n", "-t", "1", "-o", "out", "cd2/movie-cd2.cue"});
    EXPECT_EQ("ravelin-cli: out/movie-cd2/AVSEQ01.mpg: exists, kept\n", r.err);
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");

    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
    fs::copy_file(Sample(), dir_ / "a" / "AVSEQ01.DAT");
    fs::copy_file(Sample(), dir_ / "b" / "AVSEQ01.DAT");
    const std::string cue = (Images() / "vcd.cue").string(), bin = (Images() / "vcd.bin").string();
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{cue, bin},
         "ravelin-cli: out/vcd/AVSEQ01.mpg: would be written by both " + cue +
             " \u00b7 AVSEQ01 and " + bin + " \u00b7 AVSEQ01; nothing converted\n"},
        {{"-y", "a/AVSEQ01.DAT", "b/AVSEQ01.DAT"},
         "ravelin-cli: out/AVSEQ01.mpg: would be written by both a/AVSEQ01.DAT and b/AVSEQ01.DAT; "
         "nothing converted\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> args = {"-o", "out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        r = Run(args);
        EXPECT_EQ(2, r.status);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ("", r.out);
        EXPECT_TRUE(fs::is_empty(dir_ / "out"));
    }

    // A file where the disc's folder would be: that disc fails and says why.
    std::ofstream(dir_ / "out" / "vcd") << "in the way";
    r = Run({"-o", "out", cue});
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(Has(r.err, "ravelin-cli: " + cue + " \u00b7 AVSEQ01: cannot create vcd: "))
        << r.err;
    EXPECT_EQ("in the way", ReadText(dir_ / "out" / "vcd"));
}

// The disc goes away while the run waits at a question, as a drive's disc
// that is taken out: the BIN is cut inside the track about to be read, or
// before it. A track with a stretch that cannot be read gives an output
// with gaps, and the summary says so; a track of which not one sector can
// be read fails with that reason. Both end with 1.
TEST_F(Cli, SectorsThatCannotBeReadLeaveGapsOrFailTheTrack) {
    ASSERT_TRUE(Images().made) << "ffmpeg or vcdimager failed: scripts/setup";
    // Track 3 (AVSEQ02) starts at sector 823 and is the last.
    constexpr std::uintmax_t kTrack3 = 823 * datfix::kSectorSize;
    struct Cut {
        std::uintmax_t at;
        const char* says;
    } cuts[] = {
        {kTrack3 + 100 * datfix::kSectorSize,
         "Conversion incomplete.\nOutputs with gaps: AVSEQ02.mpg, where 199 unreadable sectors are "
         "missing.\n"},
        {kTrack3, "movie.cue \u00b7 AVSEQ02: not one sector of the track could be read (error "
                  "514)"},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.at);
        WriteCueFor(dir_ / "movie.cue", "movie.bin");
        fs::copy_file(Images() / "vcd.bin", dir_ / "movie.bin",
                      fs::copy_options::overwrite_existing);
        fs::create_directories(dir_ / "out" / "movie");
        std::ofstream(dir_ / "out" / "movie" / "AVSEQ02.mpg") << "old";
        Result r = RunOnTerminal({"-t", "2", "-o", "out", "movie.cue"}, "y\n", "(y/N) ",
                                 [&] { fs::resize_file(dir_ / "movie.bin", cut.at); });
        EXPECT_EQ(1, r.status) << r.err << r.out;
        EXPECT_TRUE(Has(r.err + r.out, cut.says)) << r.err << r.out;
        EXPECT_FALSE(Has(r.err, "cannot read the file")) << r.err;
        // Where the stretch falls, on the disc and in the track's play.
        if (cut.at > kTrack3) {
            EXPECT_TRUE(Has(r.err, "AVSEQ02: 199 unreadable sectors passed over, track 3, sectors "
                                   "100-298 (disc 923-1121, at 0:01.33)"))
                << r.err;
        }
    }
}

// The gaps line names the files written that lack sectors: both streams of
// a track, and of its parts only the one that holds the stretch.
TEST_F(Cli, OutputsWithGapsAreTheFilesWrittenThatLackSectors) {
    ASSERT_TRUE(TheWholeDiscs().made) << "ffmpeg, vcdimager or vcdxbuild failed: scripts/setup";
    fs::copy_file(TheWholeDiscs() / "vcdch.cue", dir_ / "vcdch.cue");
    fs::copy_file(TheWholeDiscs() / "vcdch.bin", dir_ / "vcdch.bin");
    const std::vector<ListedTrack> tracks =
        ListedTracks(dir_, Run({"--list", "--json", "vcdch.cue"}).out);
    ASSERT_EQ(1u, tracks.size());
    // Entries at 0, 114, 158 and 248: the cut lies in the fourth part.
    fs::resize_file(dir_ / "vcdch.bin", (tracks[0].first + 300) * datfix::kSectorSize);
    Result r = Run({"-f", "both", "--split", "-o", "out", "vcdch.cue"});
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_TRUE(Has(r.out, "Conversion incomplete.\nOutputs with gaps: AVSEQ01.abs, AVSEQ01.vbs, "
                           "AVSEQ01-04.mpg, where "))
        << r.out;
    EXPECT_TRUE(fs::exists(dir_ / "out" / "vcdch" / "AVSEQ01-03.mpg"));
}

// A BIN cut inside its last track: its table runs to the data file's end,
// but the track's file on the disc says how far the track goes, so the
// sectors the BIN lacks are passed over and the run ends with 1, through
// the sheet and for the BIN alone.
TEST_F(Cli, ABinCutInsideItsLastTrackConvertsWithGaps) {
    ASSERT_TRUE(Images().made) << "ffmpeg or vcdimager failed: scripts/setup";
    // AVSEQ02.DAT's extent: sectors 823-971 of the disc; cut at 900.
    constexpr std::uintmax_t kCut = 900 * datfix::kSectorSize;
    WriteCueFor(dir_ / "movie.cue", "movie.bin");
    fs::create_directories(dir_ / "alone");
    for (const fs::path& bin : {dir_ / "movie.bin", dir_ / "alone" / "lone.bin"}) {
        fs::copy_file(Images() / "vcd.bin", bin, fs::copy_options::overwrite_existing);
        fs::resize_file(bin, kCut);
    }
    for (const char* source : {"movie.cue", "alone/lone.bin"}) {
        SCOPED_TRACE(source);
        Result r = Run({"--list", source});
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_TRUE(Has(r.out, "\n2  AVSEQ02      3  Video CD      149")) << r.out;
        r = Run({"-o", "out", source});
        EXPECT_EQ(1, r.status) << r.err << r.out;
        EXPECT_TRUE(Has(r.out, "Conversion incomplete.\nOutputs with gaps: AVSEQ02.mpg, where 72 "
                               "unreadable sectors are missing.\n"))
            << r.out;
        EXPECT_TRUE(Has(r.err, "AVSEQ02: 72 unreadable sectors passed over, track 3, sectors "
                               "77-148 (disc 900-971"))
            << r.err;
    }
}

// --check reads every sector of the MPEG tracks and writes nothing; one
// byte changed in a Form 2 sector is named by track, sector, disc address
// and play time, and ends it with 1.
TEST_F(Cli, CheckNamesTheSectorsWhoseEdcDoesNotMatch) {
    ASSERT_TRUE(Images().made) << "ffmpeg or vcdimager failed: scripts/setup";
    Result r = Run({"--check", (Images() / "vcd.cue").string(), "-o", "no-such-folder"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(Has(r.out, "vcd.cue \u00b7 AVSEQ01: 373 sectors read, 373 EDCs compared, 0 "
                           "unreadable, 0 wrong EDCs\n"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "AVSEQ02: 299 sectors read")) << r.out;
    r = Run({"--check", "-t", "2", (Images() / "vcd.cue").string()});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_FALSE(Has(r.out, "AVSEQ01")) << r.out;
    EXPECT_TRUE(Has(r.out, "AVSEQ02: 299 sectors read")) << r.out;

    WriteCueFor(dir_ / "movie.cue", "movie.bin");
    datfix::Bytes bin = datfix::ReadFileBytes((Images() / "vcd.bin").string());
    bin[600 * datfix::kSectorSize + 500] ^= 0x01;
    std::ofstream(dir_ / "movie.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bin.data()), std::streamsize(bin.size()));
    r = Run({"--check", "movie.cue"});
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_TRUE(Has(r.out, "movie.cue \u00b7 AVSEQ01: track 2, sector 150 (disc 600, at 0:02.00): "
                           "EDC does not match\n"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "AVSEQ01: 373 sectors read, 373 EDCs compared, 0 unreadable, 1 wrong "
                           "EDCs"))
        << r.out;
    EXPECT_TRUE(fs::is_empty(dir_ / "out"));
    // The conversion takes the sector as it is.
    EXPECT_EQ(0, Run({"-t", "2", "-o", "out", "movie.cue"}).status);

    // A DAT file has no disc to check; a bad time is bad usage.
    r = Run({"--check", Sample()});
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(Has(r.err, "not a disc image or a CD drive")) << r.err;
    r = Run({"--retry-time", "-3", "movie.cue"});
    EXPECT_EQ(2, r.status);
    EXPECT_TRUE(Has(r.err, "bad retry time '-3'")) << r.err;
}

// A damaged header in the middle of a track: one its EDC mends converts
// whole and passes, the check names it mended and ends with 1; one nothing
// mends is passed over as an unreadable sector is.
TEST_F(Cli, DamagedHeadersAreMendedOrPassedOverAndNamedByTheCheck) {
    ASSERT_TRUE(Images().made) << "ffmpeg or vcdimager failed: scripts/setup";
    WriteCueFor(dir_ / "movie.cue", "movie.bin");
    const auto damage = [&](const std::function<void(std::uint8_t*)>& change) {
        datfix::Bytes bin = datfix::ReadFileBytes((Images() / "vcd.bin").string());
        change(bin.data() + 600 * datfix::kSectorSize);
        std::ofstream(dir_ / "movie.bin", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bin.data()), std::streamsize(bin.size()));
    };
    const std::string at = "movie.cue \u00b7 AVSEQ01: track 2, sector 150 (disc 600, at 0:02.00): ";

    damage([](std::uint8_t* sector) { sector[19] = 0; });
    Result r = Run({"-t", "AVSEQ01", "-f", "system", "-y", "-o", "out", "movie.cue"});
    EXPECT_EQ(0, r.status) << r.err << r.out;
    EXPECT_TRUE(Has(r.out, "Conversion passed.")) << r.out;
    EXPECT_EQ(datfix::ReadFileBytes((Images() / "avseq01.mpg").string()),
              datfix::ReadFileBytes((dir_ / "out/movie/AVSEQ01.mpg").string()));
    r = Run({"--check", "-t", "AVSEQ01", "movie.cue"});
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_TRUE(Has(r.out, at + "subheader copies disagree, mended by the EDC\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "AVSEQ01: 373 sectors read, 373 EDCs compared, 0 unreadable, 0 wrong "
                           "EDCs, 1 damaged headers (1 mended)\n"))
        << r.out;

    damage([](std::uint8_t* sector) {
        sector[18] &= ~0x20;
        sector[22] &= ~0x20;
    });
    r = Run({"-t", "AVSEQ01", "-f", "system", "-y", "-o", "out", "movie.cue"});
    EXPECT_EQ(1, r.status) << r.err << r.out;
    EXPECT_TRUE(Has(r.out, "Outputs with gaps: AVSEQ01.mpg, where 1 unreadable sectors are "
                           "missing.\n"))
        << r.out;
    EXPECT_TRUE(Has(r.err, "AVSEQ01: 1 unreadable sectors passed over, track 2, sectors 150 (disc "
                           "600, at 0:02.00)"))
        << r.err;
    r = Run({"--check", "-t", "AVSEQ01", "movie.cue"});
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_TRUE(Has(r.out, at + "header says not Form 2, nothing proves it mended, sector passed "
                                "over\n"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "372 EDCs compared, 0 unreadable, 0 wrong EDCs, 1 damaged headers (0 "
                           "mended)\n"))
        << r.out;
}

namespace {

// The START values of a chapter file, in seconds.
std::vector<double> ChapterStarts(const std::string& metadata) {
    std::vector<double> starts;
    for (std::size_t at = metadata.find("\nSTART="); at != std::string::npos;
         at = metadata.find("\nSTART=", at + 1))
        starts.push_back(std::atof(metadata.c_str() + at + 7) / 90000.0);
    return starts;
}

} // namespace

// --chapters and --split beside a converted track: the chapter file gives
// ffmpeg a film with the chapters at the entry points, the parts decode and
// join into the track's .mpg. Existing ones follow -y and -n; one that
// cannot be written fails the track.
TEST_F(Cli, ChaptersAndPartsOfATrackWorkWithFfmpeg) {
    ASSERT_TRUE(TheWholeDiscs().made) << "ffmpeg, vcdimager or vcdxbuild failed: scripts/setup";
    const std::string cue = (TheWholeDiscs() / "vcdch.cue").string();
    // In the disc's folder, beside the track.
    const fs::path out = dir_ / "out" / "vcdch";
    Result r = Run({"-y", "--chapters", "--split", "-o", "out", cue});
    ASSERT_EQ(0, r.status) << r.err;
    const datfix::Bytes whole = datfix::ReadFileBytes((out / "AVSEQ01.mpg").string());
    EXPECT_TRUE(whole == datfix::ReadFileBytes((TheWholeDiscs() / "vcdch.mpg").string()));

    const std::string metadata = ReadText(out / "AVSEQ01.ffmeta");
    EXPECT_EQ(0u, metadata.find(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/90000\nSTART=")) << metadata;
    EXPECT_TRUE(Has(metadata, "title=Chapter 4\n")) << metadata;
    const std::vector<double> starts = ChapterStarts(metadata);
    ASSERT_EQ(4u, starts.size());
    // The first picture, shown a frame at most after the first sound.
    EXPECT_LT(starts[0], 0.04);
    ASSERT_EQ(0, std::system(("cd '" + out.string() + "' && " +
                              Ffmpeg("-fflags +genpts -i AVSEQ01.mpg -i AVSEQ01.ffmeta -map 0 "
                                     "-map_metadata 1 -map_chapters 1 -c copy movie.mkv"))
                                 .c_str()));
    ASSERT_EQ(
        0, std::system(("ffprobe -v error -show_entries chapter=start_time -of "
                        "default=noprint_wrappers=1:nokey=1 '" +
                        (out / "movie.mkv").string() + "' >'" + (dir_ / "chapters").string() + "'")
                           .c_str()));
    std::istringstream probed(ReadText(dir_ / "chapters"));
    std::vector<double> chapters;
    for (double start; probed >> start;)
        chapters.push_back(start);
    ASSERT_EQ(starts.size(), chapters.size());
    for (std::size_t i = 0; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i], chapters[i], 1e-6) << "chapter " << i + 1;

    datfix::Bytes joined;
    for (const char* part :
         {"AVSEQ01-01.mpg", "AVSEQ01-02.mpg", "AVSEQ01-03.mpg", "AVSEQ01-04.mpg"}) {
        const datfix::Bytes bytes = datfix::ReadFileBytes((out / part).string());
        ASSERT_FALSE(bytes.empty()) << part;
        joined.insert(joined.end(), bytes.begin(), bytes.end());
        EXPECT_EQ(0, std::system(Ffmpeg("-i '" + (out / part).string() + "' -f null -").c_str()))
            << part;
    }
    EXPECT_FALSE(fs::exists(out / "AVSEQ01-05.mpg"));
    EXPECT_TRUE(joined == whole);

    // Kept with -n, every one of them.
    fs::remove(out / "AVSEQ01.mpg");
    fs::resize_file(out / "AVSEQ01-02.mpg", 10);
    r = Run({"-n", "--chapters", "--split", "-o", "out", cue});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(Has(r.err, "ravelin-cli: out/vcdch/AVSEQ01.ffmeta: exists, kept\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "ravelin-cli: out/vcdch/AVSEQ01-01.mpg: exists, kept\n")) << r.err;
    EXPECT_EQ(10u, fs::file_size(out / "AVSEQ01-02.mpg"));
    EXPECT_EQ(metadata, ReadText(out / "AVSEQ01.ffmeta"));
    // Kept for want of a terminal: said once, as the track's own outputs are.
    fs::remove(out / "AVSEQ01.mpg");
    fs::remove(out / "AVSEQ01.ffmeta");
    r = Run({"--split", "-o", "out", cue});
    EXPECT_EQ("ravelin-cli: out/vcdch/AVSEQ01-01.mpg: exists, kept (no terminal to ask; use -y "
              "or -n)\n",
              r.err);

    // A chapter file that cannot be written fails the track.
    fs::remove(out / "AVSEQ01.ffmeta");
    fs::create_directory(out / "AVSEQ01.ffmeta");
    r = Run({"-y", "--chapters", "-o", "out", cue});
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_TRUE(Has(r.err, "AVSEQ01.ffmeta")) << r.err;
    EXPECT_TRUE(Has(r.out, "Process failed.")) << r.out;
}

// A cdrdao TOC without START puts the pregap into the track, so its first
// entry point is 150 sectors in: the parts are still numbered from -01,
// none is empty, and together they are the track's .mpg.
TEST_F(Cli, PartsOfATrackHoldingItsPregapAreNumberedFromOne) {
    ASSERT_TRUE(TheWholeDiscs().made) << "ffmpeg, vcdimager or vcdxbuild failed: scripts/setup";
    Result r = Run({"--split", "-o", "out", (TheWholeDiscs() / "pregap" / "vcdch.toc").string()});
    ASSERT_EQ(0, r.status) << r.err;
    const fs::path out = dir_ / "out" / "vcdch";
    const datfix::Bytes whole = datfix::ReadFileBytes((out / "AVSEQ01.mpg").string());
    EXPECT_TRUE(whole == datfix::ReadFileBytes((TheWholeDiscs() / "vcdch.mpg").string()));
    EXPECT_EQ((std::vector<std::string>{"AVSEQ01-01.mpg", "AVSEQ01-02.mpg", "AVSEQ01-03.mpg",
                                        "AVSEQ01-04.mpg", "AVSEQ01.mpg"}),
              FilesUnder(out));
    datfix::Bytes joined;
    for (int part = 1; part <= 4; ++part) {
        const datfix::Bytes bytes =
            datfix::ReadFileBytes((out / ("AVSEQ01-0" + std::to_string(part) + ".mpg")).string());
        ASSERT_GE(bytes.size(), 4u) << part;
        EXPECT_EQ(0xBA, bytes[3]) << "part " << part << " begins with a pack";
        joined.insert(joined.end(), bytes.begin(), bytes.end());
    }
    EXPECT_TRUE(joined == whole);
}

// A track that the entry table leaves out (ENTRIES.VCD cut to the entries
// of AVSEQ01) still has its entry at its first sector: a row under "Entry
// points", and one chapter, which ends with the track's play time.
TEST_F(Cli, ATrackTheEntryTableLeavesOutHasItsEntryAtSector0) {
    ASSERT_TRUE(TheWholeDiscs().made) << "ffmpeg or vcdxbuild failed: scripts/setup";
    // The count of entries, in the data field of ENTRIES.VCD at sector 151.
    constexpr std::size_t kEntryCountAt = 151 * datfix::kSectorSize + 24 + 10;
    const fs::path cue = EditedWholeDisc(dir_ / "cut", "vcd20", [](datfix::Bytes& bin) {
        ASSERT_EQ(5, bin[kEntryCountAt + 1]);
        bin[kEntryCountAt + 1] = 3;
    });
    Result r = Run({"--list", cue.string()});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(Has(r.out, "\nAVSEQ01  3     158  ")) << r.out;
    EXPECT_TRUE(Has(r.out, "\nAVSEQ02  1       0  ")) << r.out;
    EXPECT_FALSE(Has(r.out, "\nAVSEQ02  2")) << r.out;

    r = Run({"--chapters", "-t", "AVSEQ02", "-o", "out", cue.string()});
    ASSERT_EQ(0, r.status) << r.err;
    const std::string metadata = ReadText(dir_ / "out" / "vcd20" / "AVSEQ02.ffmeta");
    const std::vector<double> starts = ChapterStarts(metadata);
    ASSERT_EQ(1u, starts.size()) << metadata;
    const std::size_t end = metadata.find("\nEND=");
    ASSERT_NE(std::string::npos, end) << metadata;
    // AVSEQ02 plays 2 s.
    EXPECT_NEAR(2.0, std::atof(metadata.c_str() + end + 5) / 90000.0 - starts[0], 0.1) << metadata;
}

// A second audio stream has a file of its own, with -f audio as with both.
TEST_F(Cli, EveryAudioStreamOfATrackIsWritten) {
    ASSERT_TRUE(TheWholeDiscs().made) << "ffmpeg, vcdimager or vcdxbuild failed: scripts/setup";
    const std::string cue = (TheWholeDiscs() / "svcd2a.cue").string();
    const std::string mastered = (TheWholeDiscs() / "svcd2a.mpg").string();
    for (const char* format : {"audio", "both"}) {
        SCOPED_TRACE(format);
        fs::remove_all(dir_ / "out");
        fs::create_directory(dir_ / "out");
        Result r = Run({"-f", format, "-o", "out", cue});
        ASSERT_EQ(0, r.status) << r.err;
        for (int n : {0, 1}) {
            const fs::path reference = dir_ / "reference.abs";
            ASSERT_EQ(0, std::system(Ffmpeg("-i '" + mastered + "' -map 0:a:" + std::to_string(n) +
                                            " -c copy -f mp2 '" + reference.string() + "'")
                                         .c_str()));
            const fs::path ours =
                dir_ / "out" / "svcd2a" / (n == 0 ? "AVSEQ01.abs" : "AVSEQ01-2.abs");
            EXPECT_TRUE(datfix::ReadFileBytes(ours.string()) ==
                        datfix::ReadFileBytes(reference.string()))
                << ours;
        }
        EXPECT_EQ(std::string(format) == "both",
                  fs::exists(dir_ / "out" / "svcd2a" / "AVSEQ01.vbs"));
        // Asked about, as the first stream's file is.
        r = Run({"-n", "-f", format, "-o", "out", cue});
        EXPECT_EQ(0, r.status);
        fs::remove(dir_ / "out" / "svcd2a" / "AVSEQ01.abs");
        fs::remove(dir_ / "out" / "svcd2a" / "AVSEQ01.vbs");
        r = Run({"-n", "-f", format, "-o", "out", cue});
        EXPECT_TRUE(Has(r.err, "out/svcd2a/AVSEQ01-2.abs: exists, kept")) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "out" / "svcd2a" / "AVSEQ01.abs"));
    }
}

// --list gives each track's play time from its own time stamps (what
// ffprobe says of the stream that was mastered, within 0.1 s) and its entry
// points with their times, as a table and in JSON.
TEST_F(Cli, ListShowsPlayTimesAndEntryPoints) {
    ASSERT_TRUE(TheWholeDiscs().made) << "ffmpeg, vcdimager or vcdxbuild failed: scripts/setup";
    const std::string cue = (TheWholeDiscs() / "vcdch.cue").string();
    Result r = Run({"--list", "--json", cue});
    ASSERT_EQ(0, r.status) << r.err;
    const std::string read = OverJson(dir_, r.out,
                                      "t = d['sources'][0]['tracks'][0]\n"
                                      "print(t['playSeconds'])\n"
                                      "for e in t['entryPoints']:\n"
                                      "    print(e['number'], e['sector'], e['seconds'])");
    std::istringstream lines(read);
    double play = 0;
    ASSERT_TRUE(lines >> play) << read;
    const fs::path probed = dir_ / "duration";
    ASSERT_EQ(
        0, std::system(("ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
                        (TheWholeDiscs() / "vcdch.mpg").string() + "' >'" + probed.string() + "'")
                           .c_str()));
    EXPECT_NEAR(std::atof(ReadText(probed).c_str()), play, 0.1);
    std::vector<double> times;
    int number = 0, expected = 0;
    std::int64_t sector = 0, previous = -1;
    for (double seconds; lines >> number >> sector >> seconds;) {
        EXPECT_EQ(++expected, number);
        EXPECT_GT(sector, previous);
        previous = sector;
        times.push_back(seconds);
    }
    // Four entry points, the first at the first picture, in order of time.
    ASSERT_EQ(4u, times.size()) << read;
    EXPECT_LT(times[0], 0.04);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));

    // The table shows the same, the times as M:SS.hh.
    r = Run({"--list", cue});
    EXPECT_TRUE(
        Has(r.out, "\nEntry points\nTrack    #  Sector     Time\nAVSEQ01  1       0  0:00.01\n"))
        << r.out;
    char shown[16];
    std::snprintf(shown, sizeof shown, "0:%05.2f", std::floor(play * 100) / 100);
    EXPECT_TRUE(Has(r.out, std::string("Video CD      523    ") + shown + "\n")) << r.out << shown;

    // A track whose stamps jump on by 64 s plays as long as its film.
    const std::string edge = (TheWholeDiscs() / "edge.cue").string();
    r = Run({"--list", "--json", edge});
    ASSERT_EQ(0, r.status) << r.err;
    const double jumping = std::atof(
        OverJson(dir_, r.out, "print(d['sources'][0]['tracks'][0]['playSeconds'])").c_str());
    ASSERT_EQ(0, Run({"-f", "mkv", "-t", "AVSEQ01", "-o", "out", edge}).status);
    ASSERT_EQ(0, std::system(("ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
                              (dir_ / "out" / "edge" / "AVSEQ01.mkv").string() + "' >'" +
                              probed.string() + "'")
                                 .c_str()));
    EXPECT_NEAR(std::atof(ReadText(probed).c_str()), jumping, 0.05);

    // Past a minute, the seconds keep two digits: a DAT of a 61 s stream.
    ASSERT_EQ(0, std::system(Ffmpeg("-f lavfi -i testsrc=duration=61:size=352x288:rate=25 -an "
                                    "-target pal-vcd '" +
                                    (dir_ / "long.mpg").string() + "'")
                                 .c_str()));
    datfix::DatWriter dat;
    ASSERT_TRUE(dat.LayPacks(datfix::ReadFileBytes((dir_ / "long.mpg").string()))
                    .WriteTo((dir_ / "long.dat").string()));
    r = Run({"--list", "long.dat"});
    ASSERT_EQ(0, r.status) << r.err;
    // It plays to the end of its last picture: 1525 pictures of 40 ms.
    EXPECT_TRUE(Has(r.out, "    1:01.00\n")) << r.out;
}

// The tables of --list keep their columns in French, whose headings and
// kinds hold letters of two bytes: each table's last column is aligned to
// the right, so its lines are as wide in characters. A source without
// entry points shows no table of them.
TEST_F(Cli, ListTablesAlignWithNonAsciiTextAndShowNoEmptyTable) {
    const MasteredDiscs& discs = TheWholeDiscs();
    ASSERT_TRUE(discs.made) << "ffmpeg or vcdxbuild failed: scripts/setup";
    env_["LANG"] = "fr_FR.UTF-8";
    Result r = Run({"--list", (discs.folder.Path() / "vcd20.cue").string()});
    ASSERT_EQ(0, r.status) << r.err;
    ASSERT_TRUE(Has(r.out, "Durée") && Has(r.out, "image haute résolution")) << r.out;
    // The tables of tracks, items and entry points, blank lines apart, the
    // last two under a title.
    std::vector<std::string> tables;
    for (std::size_t at = r.out.find('\n') + 1, end; tables.size() < 3; at = end + 2) {
        end = r.out.find("\n\n", at);
        tables.push_back(r.out.substr(at, end == std::string::npos ? end : end - at));
        if (end == std::string::npos)
            break;
    }
    ASSERT_EQ(3u, tables.size()) << r.out;
    EXPECT_EQ(0u, tables[2].find("Points d'entrée\n")) << r.out;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        std::istringstream lines(tables[t]);
        std::string line;
        if (t > 0)
            std::getline(lines, line); // the title
        std::vector<std::size_t> widths;
        while (std::getline(lines, line))
            widths.push_back(std::size_t(std::count_if(line.begin(), line.end(), [](char c) {
                return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            })));
        EXPECT_GT(widths.size(), 2u) << tables[t];
        EXPECT_EQ(std::set<std::size_t>{widths.front()},
                  std::set<std::size_t>(widths.begin(), widths.end()))
            << tables[t];
    }

    env_["LANG"] = "C";
    MakeDat("a.dat");
    r = Run({"--list", "a.dat"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_FALSE(Has(r.out, "Entry points")) << r.out;
    EXPECT_FALSE(Has(r.out, "\n\n")) << r.out;
}

// --list starts with what the disc says of itself and lists its segment
// items (kind from INFO's table, sectors, the play time of a clip), as a
// table and in JSON.
TEST_F(Cli, ListShowsTheDiscAndItsSegmentItems) {
    const MasteredDiscs& discs = TheWholeDiscs();
    ASSERT_TRUE(discs.made) << "ffmpeg or vcdxbuild failed: scripts/setup";
    const std::string vcd = (discs.folder.Path() / "vcd20.cue").string();
    const std::string svcd = (discs.folder.Path() / "svcd.cue").string();
    Result r = Run({"--list", vcd});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(0u, r.out.find("Video CD 2.0, album \"MOVIE\", volume 1 of 2, PAL and NTSC\n"))
        << r.out;
    EXPECT_TRUE(Has(r.out,
                    "\nSegment items\n#  Name      Kind                   Sectors  Play time\n"
                    "1  ITEM0001  still                       13          -\n"
                    "2  ITEM0002  high-resolution still       17          -\n"
                    "3  ITEM0003  motion                     148"))
        << r.out;

    r = Run({"--list", "--json", vcd, svcd});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ("Video CD 2.0 MOVIE 1 2 PAL and NTSC | 1 ITEM0001 still 13 None | "
              "2 ITEM0002 high-resolution-still 17 None | 3 ITEM0003 motion 148 clip | \n"
              "Super Video CD SHOW 2 2 PAL | 1 ITEM0001 still 11 None | "
              "2 ITEM0002 motion 104 clip | \n",
              OverJson(dir_, r.out,
                       "for s in d['sources']:\n"
                       "    c = s['disc']\n"
                       "    print(c['kind'], c['albumId'], c['volume'], c['volumes'], c['norm'],\n"
                       "          end=' | ')\n"
                       "    for i in s['segmentItems']:\n"
                       "        p = i['playSeconds']\n"
                       "        print(i['number'], i['name'], i['kind'], i['sectors'],\n"
                       "              'clip' if p and abs(p - 2.01) < 0.1 else p, end=' | ')\n"
                       "    print()"));
    // A DAT file says nothing of a disc.
    r = Run({"--list", "--json", Sample()});
    EXPECT_EQ(
        "None []\n",
        OverJson(dir_, r.out, "print(d['sources'][0]['disc'], d['sources'][0]['segmentItems'])"));
    // -t takes an item by its name; numbers count the tracks only: one past
    // the last track is none, whatever items follow.
    r = Run({"-t", "3", "-o", "out", vcd});
    EXPECT_EQ(2, r.status);
    EXPECT_TRUE(Has(r.err, "vcd20.cue: no MPEG track or item 3\n")) << r.err;
    EXPECT_TRUE(fs::is_empty(dir_ / "out"));
    r = Run({"-t", "item0003,1", "-o", "out", vcd});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ((std::vector<std::string>{"AVSEQ01.mpg", "ITEM0003.mpg"}),
              testfix::NamesIn(dir_ / "out" / "vcd20"));
    EXPECT_EQ(datfix::ReadFileBytes((discs.folder.Path() / "clip.mpg").string()),
              datfix::ReadFileBytes((dir_ / "out" / "vcd20" / "ITEM0003.mpg").string()));
}

// --list --json reads the playback control as vcd-info does: every list of
// PSD and EXT/PSD_X at its offset, with its id, buttons, items, times,
// choices and their areas, timeout and end, on a Video CD and a Super
// Video CD with menus and on both of a single play list. The same fields
// are taken from vcd-info's text and from the JSON, and compared.
TEST_F(Cli, ListReadsPlaybackControlAsVcdInfoDoes) {
    ASSERT_TRUE(TheWholeDiscs().made) << "ffmpeg, vcdimager or vcdxbuild failed: scripts/setup";
    // One line a list: offset, kind, id, rejected, then by kind.
    const std::string ours =
        "def link(l):\n"
        "    if l is None: return 'none'\n"
        "    return {'list': str(l.get('offset')), 'entry-choice': 'multi',\n"
        "            'entry-choice-no-numbers': 'multi-no-num'}.get(l['kind'], 'broken')\n"
        "def item(i):\n"
        "    if i is None: return 0\n"
        "    return i['number'] + {'track': 0, 'entry': 99, 'segment': 999}.get(i['kind'], 0)\n"
        "def wait(w): return -1 if w == 'forever' else w\n"
        "def area(a): return ','.join(map(str, a)) if a else 'none'\n"
        "def lists(p):\n"
        "    for l in p['lists']:\n"
        "        k = l['kind']\n"
        "        out = [l['offset'], k]\n"
        "        if k == 'play':\n"
        "            t = l['playSeconds']\n"
        "            out += [l['list'], l['rejected'], link(l['previous']), link(l['next']),\n"
        "                    link(l['return']), round(t * 15) if t else 0, wait(l['wait']),\n"
        "                    wait(l['autoWait'])] + [item(i) for i in l['items']]\n"
        "        elif k in ('selection', 'extended-selection'):\n"
        "            c = l['choices']\n"
        "            out += [l['list'], l['rejected'], c[0]['number'] if c else '-',\n"
        "                    link(l['previous']), link(l['next']), link(l['return']),\n"
        "                    link(l['default']), link(l['timeout']['to']),\n"
        "                    wait(l['timeout']['seconds']), l['loops'], l['jumpAtEnd'],\n"
        "                    item(l['item'])] + [link(x['to']) for x in c]\n"
        "            a = l['areas']\n"
        "            if a:\n"
        "                out += [area(a[b]) for b in ('previous', 'next', 'return', 'default')]\n"
        "                out += [area(x) for x in a['choices']]\n"
        "        else:\n"
        "            out += [l['nextDisc'] or 0, item(l['changeDiscItem'])]\n"
        "        print(*out)\n"
        "p = d['sources'][0]['playback']\n"
        "print(p['file'])\n"
        "lists(p)\n"
        "if p['extended']:\n"
        "    print(p['extended']['file'])\n"
        "    lists(p['extended'])\n";
    const std::string theirs =
        "import re\n"
        "def link(t):\n"
        "    if t == 'disabled': return 'none'\n"
        "    if t.startswith('multi_def_no_num'): return 'multi-no-num'\n"
        "    if t.startswith('multi_def'): return 'multi'\n"
        "    return str(int(re.search(r'@0x([0-9a-f]+)', t).group(1), 16))\n"
        "def fields(line):\n"
        "    return dict(f.strip().split(': ', 1) for f in line.split(' | '))\n"
        "def area(t):\n"
        "    if t == 'disabled': return 'none'\n"
        "    return ','.join(re.findall(r'\\d+', t))\n"
        "def item(t): return int(re.search(r'\\(0x([0-9a-f]+)\\)', t).group(1), 16)\n"
        "kinds = {'play list': 'play', 'selection list': 'selection',\n"
        "         'extended selection list': 'extended-selection', 'end list': 'end'}\n"
        "out = None\n"
        "def flush():\n"
        "    if out: print(*out)\n"
        "for line in open(sys.argv[1]).read().split('\\n'):\n"
        "    s = line.strip()\n"
        "    m = re.match(r'PSD\\[\\d+\\] \\(LID\\[\\d+\\] @0x([0-9a-f]+)\\): (.*) descriptor', "
        "s)\n"
        "    if re.match(r'^(VCD|SVCD|EXT)/PSD', s):\n"
        "        flush(); out = None; print(s)\n"
        "    elif m:\n"
        "        flush(); kind = kinds[m.group(2)]\n"
        "        out = [int(m.group(1), 16), kind]; items = []\n"
        "        if kind == 'end': out += [0, 0]\n"
        "    elif s.startswith('NOI:') or s.startswith('Flags:'):\n"
        "        f = fields(s); lid = f.get('LID#') or f['LID']\n"
        "        out += [int(lid.split()[0]), 'yes' in lid]\n"
        "        if 'BSN' in f: out.append(int(f['BSN']) if int(f['NOS']) else '-')\n"
        "    elif s.startswith('prev:') or s.startswith('default:'):\n"
        "        out += [link(v) for v in fields(s).values()]\n"
        "    elif s.startswith('playtime:'):\n"
        "        f = fields(s)\n"
        "        out += [int(f['playtime'].split('/')[0]), int(f['wait'].rstrip('s')),\n"
        "                int(f['autowait'].rstrip('s'))]\n"
        "    elif s.startswith('wait:'):\n"
        "        f = fields(s); loop = f['loop'].split()\n"
        "        out += [int(f['wait'].split()[0]), int(loop[0]) or 'forever', 'yes' in "
        "f['loop']]\n"
        "    elif s.startswith('play-item'):\n"
        "        out.append(item(s))\n"
        "    elif 'area' in s.split(':')[0]:\n"
        "        out += [area(v) for v in fields(s).values()]\n"
        "    elif s.startswith('ofs['):\n"
        "        out.append(link(s.split(': ', 1)[1]))\n"
        "    elif s.startswith('next disc number:'):\n"
        "        out[2] = int(s.split()[3])\n"
        "    elif s.startswith('change picture item:'):\n"
        "        out[3] = item(s)\n"
        "flush()\n";
    for (const char* disc : {"menu", "smenu", "vcd20", "svcd"}) {
        SCOPED_TRACE(disc);
        const std::string cue = (TheWholeDiscs() / (std::string(disc) + ".cue")).string();
        const Result r = Run({"--list", "--json", cue});
        ASSERT_EQ(0, r.status) << r.err;
        const fs::path printed = dir_ / "vcd-info.txt";
        ASSERT_EQ(0, std::system(("vcd-info -B -q -c '" + cue + "' -p >'" + printed.string() +
                                  "' 2>/dev/null")
                                     .c_str()));
        const std::string read = OverJson(dir_, r.out, ours);
        std::ofstream(dir_ / "theirs.py") << "import sys\n" << theirs;
        const fs::path out = dir_ / "theirs.out";
        ASSERT_EQ(0, std::system(("python3 '" + (dir_ / "theirs.py").string() + "' '" +
                                  printed.string() + "' >'" + out.string() + "' 2>&1")
                                     .c_str()))
            << ReadText(out);
        EXPECT_EQ(ReadText(out), read) << ReadText(printed);
        EXPECT_NE(std::string::npos, read.find(" play ")) << read;
    }
}

// The table shows the menus below the entry points, a few lines a list;
// the extended lists that say the same take one line. A disc without a
// PSD shows nothing of it, and has null in JSON.
TEST_F(Cli, ListShowsTheMenusOfADisc) {
    ASSERT_TRUE(TheWholeDiscs().made) << "ffmpeg, vcdimager or vcdxbuild failed: scripts/setup";
    Result r = Run({"--list", (TheWholeDiscs() / "menu.cue").string()});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(Has(r.out, "AVSEQ02  1       0  0:00.01\n\n"
                           "Playback control (VCD/PSD.VCD)\n"
                           "List 1: selection over ITEM0001, 3 times; a choice waits for its end\n"
                           "  1: list 2, 2: list 3, 3: list 1\n"
                           "  previous: list 3, next: list 2, return: list 4, default: list 3\n"
                           "  after 5 s: list 2\n"
                           "List 2: play AVSEQ01, AVSEQ01 entry 2; play time 4.53 s; then "
                           "wait 70 s; pause 260 s where marked\n"
                           "  previous: list 1, next: list 3, return: list 1\n"
                           "List 3 (not a start): play AVSEQ02; then wait for ever\n"
                           "  next: list 4, return: list 1\n"
                           "List 4: end\n"
                           "EXT/PSD_X.VCD: the same lists\n"))
        << r.out;
    r = Run({"--list", (TheWholeDiscs() / "smenu.cue").string()});
    EXPECT_TRUE(Has(r.out, "  previous: list 3, next: list 2, return: list 4, default: the choice "
                           "of the entry playing, no number keys\n  after 120 s: list 2\n"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "\nList 4: end; next disc 2, showing ITEM0001\n")) << r.out;
    // An end list LOT does not name is shown by its offset.
    r = Run({"--list", (TheWholeDiscs() / "vcd20.cue").string()});
    EXPECT_TRUE(Has(r.out, "  next: list @3\nList @3: end\n")) << r.out;
    env_["LANG"] = "fr_FR.UTF-8";
    r = Run({"--list", (TheWholeDiscs() / "menu.cue").string()});
    EXPECT_TRUE(Has(r.out, "\nCommande de lecture (VCD/PSD.VCD)\nListe 1 : sélection sur ITEM0001"))
        << r.out;
    env_.erase("LANG");

    const std::string plain = (TheWholeDiscs() / "svcd2a.cue").string();
    r = Run({"--list", plain});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_FALSE(Has(r.out, "layback")) << r.out;
    r = Run({"--list", "--json", plain, Sample()});
    EXPECT_EQ("None None\n",
              OverJson(dir_, r.out, "print(*[s['playback'] for s in d['sources']])"));
}

// -j: several sources at once.
namespace {

// The lines of a text, sorted: what was said, whatever the order.
std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The summary without its time, which may differ from run to run.
std::string WithoutDelay(const std::string& summary) {
    std::string kept;
    std::istringstream in(summary);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Delay : ", 0) != 0)
            kept += line + "\n";
    return kept;
}

// Every file under the folder with its bytes.
std::map<std::string, datfix::Bytes> TreeOf(const fs::path& folder) {
    std::map<std::string, datfix::Bytes> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        tree[fs::relative(entry.path(), folder).string()] =
            entry.is_regular_file() ? datfix::ReadFileBytes(entry.path().string())
                                    : datfix::Bytes{};
    return tree;
}

} // namespace

TEST_F(Cli, ManySourcesAtOnceWriteSayAndCountWhatOneAtATimeDoes) {
    ASSERT_TRUE(Images().made) << "ffmpeg or vcdimager failed: scripts/setup";
    MakeTwoDiscs(dir_);
    MakeDat("a.dat", 40);
    MakeDat("b.dat", 7);
    MakeDat("empty.dat", 0); // no MPEG sector: nothing written, a failure
    std::ofstream(dir_ / "notes.txt") << "not a DAT file";
    const std::vector<std::string> sources = {
        "cd1/movie-cd1.cue", "a.dat", "empty.dat", "notes.txt", Sample(),
        "cd2/movie-cd2.cue", "b.dat"};
    struct Case {
        std::vector<std::string> options;
        int status;
    } cases[] = {{{"-f", "system"}, 1}, {{"-f", "both"}, 1}, {{"-f", "mkv", "-t", "2"}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[1]);
        std::vector<Result> results;
        std::vector<std::map<std::string, datfix::Bytes>> trees;
        for (const char* jobs : {"1", "4", "0"}) {
            fs::remove_all(dir_ / "out");
            fs::create_directories(dir_ / "out");
            std::vector<std::string> args = c.options;
            args.insert(args.end(), {"-j", jobs, "-o", "out"});
            args.insert(args.end(), sources.begin(), sources.end());
            results.push_back(Run(args));
            trees.push_back(TreeOf(dir_ / "out"));
            EXPECT_EQ(c.status, results.back().status) << jobs << results.back().err;
            // Whole lines, each of the program and naming its source.
            for (const std::string& line : SortedLines(results.back().err))
                EXPECT_EQ(0u, line.rfind("ravelin-cli: ", 0)) << jobs << ": " << line;
        }
        EXPECT_FALSE(trees[0].empty());
        for (std::size_t i : {1u, 2u}) {
            EXPECT_EQ(trees[0], trees[i]) << i;
            EXPECT_EQ(SortedLines(results[0].err), SortedLines(results[i].err)) << results[i].err;
            EXPECT_EQ(WithoutDelay(results[0].out), WithoutDelay(results[i].out)) << results[i].out;
        }
        EXPECT_TRUE(Has(results[0].err, "ravelin-cli: notes.txt: not a DAT file, passed over"))
            << results[0].err;
        EXPECT_TRUE(Has(results[0].err, "empty.dat")) << results[0].err;
    }
    // The summary counts every source's conversions: two tracks of each
    // disc and three DAT files.
    EXPECT_TRUE(Has(Run({"-y", "-j", "3", "-o", "out", "cd1/movie-cd1.cue", "a.dat", Sample(),
                         "cd2/movie-cd2.cue", "b.dat"})
                        .out,
                    "Converted files : 7\nDelay : "));
}

TEST_F(Cli, BadNumbersOfConversionsAreBadUsage) {
    MakeDat("a.dat");
    for (const char* jobs : {"x", "-1", "257", "", "1x", " 4", "4 ", "1000", "+2"}) {
        SCOPED_TRACE(std::string("'") + jobs + "'");
        Result r = Run({"-j", jobs, "-o", "out", "a.dat"});
        EXPECT_EQ(2, r.status);
        EXPECT_EQ(0u, r.err.find(std::string("ravelin-cli: bad number of conversions '") + jobs +
                                 "' (0 to 256; 0: one per core)\nUsage: "))
            << r.err;
        EXPECT_TRUE(testfix::NamesIn(dir_ / "out").empty());
    }
    Result r = Run({"-o", "out", "a.dat", "-j"});
    EXPECT_EQ(2, r.status);
    EXPECT_TRUE(Has(r.err, "-j")) << r.err;
    for (const char* jobs : {"256", "0", "1"}) {
        EXPECT_EQ(0, Run({"-y", "-j", jobs, "-o", "out", "a.dat"}).status) << jobs;
        EXPECT_TRUE(fs::exists(dir_ / "out" / "a.mpg"));
    }
}

// The question about the last source's output comes before the first
// source is converted: seen in the destination while it waits.
TEST_F(Cli, ManyAtOnceAskEveryQuestionBeforeAnyConversion) {
    for (const char* name : {"a.dat", "b.dat", "c.dat", "d.dat"})
        MakeDat(name);
    for (const char* typed : {"y\n", "n\n"}) {
        SCOPED_TRACE(typed);
        fs::remove_all(dir_ / "out");
        fs::create_directories(dir_ / "out");
        std::ofstream(dir_ / "out" / "d.mpg") << "old";
        std::vector<std::string> whileAsked;
        Result r =
            RunOnTerminal({"-j", "4", "-o", "out", "a.dat", "b.dat", "c.dat", "d.dat"}, typed,
                          "(y/N) ", [&] { whileAsked = testfix::NamesIn(dir_ / "out"); });
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(std::vector<std::string>{"d.mpg"}, whileAsked);
        EXPECT_EQ((std::vector<std::string>{"a.mpg", "b.mpg", "c.mpg", "d.mpg"}),
                  testfix::NamesIn(dir_ / "out"));
        EXPECT_EQ(typed[0] == 'y', ReadText(dir_ / "out" / "d.mpg") != "old");
        EXPECT_TRUE(Has(r.out, "Converted files : 3\n") == (typed[0] == 'n') &&
                    Has(r.out, "Converted files : 4\n") == (typed[0] == 'y'))
            << r.out;
        // Asked once, the answer said no more.
        EXPECT_EQ(std::string::npos, r.err.find("(y/N)", r.err.find("(y/N)") + 1)) << r.err;
    }
}

// Two sources that fit alone but not together in a small file system of
// the test's own: nothing is converted, at -j 2 as at -j 1.
TEST_F(Cli, ManyAtOnceCheckTheSpaceForAllSources) {
    MakeDat("a.dat", 300); // about 0.7 MB each
    MakeDat("b.dat", 300);
    const fs::path disc = dir_ / "disc";
    fs::create_directories(disc);
    constexpr int kCannotMount = 77;
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        pid_t pid = ::fork();
        if (pid == 0) {
            if (!MountPrivateDisc(disc, "1m"))
                ::_exit(kCannotMount);
            // Alone, each fits.
            pid_t alone = ::fork();
            if (alone == 0)
                Exec({"-y", "-j", jobs, "-o", "disc", "a.dat"});
            int status = 0;
            ::waitpid(alone, &status, 0);
            if (StatusOf(status) != 0 || !fs::exists(disc / "a.mpg") || !fs::remove(disc / "a.mpg"))
                ::_exit(3);
            int e = ::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(e, 2);
            ::dup2(e, 1);
            Exec({"-y", "-j", jobs, "-o", "disc", "a.dat", "b.dat"});
        }
        int wait = 0;
        ::waitpid(pid, &wait, 0);
        if (StatusOf(wait) == kCannotMount)
            GTEST_SKIP() << "no private tmpfs can be mounted here";
        const std::string err = ReadText(dir_ / "stderr");
        EXPECT_EQ(1, StatusOf(wait)) << err;
        EXPECT_EQ("ravelin-cli: Disc full: not enough free space in disc/.\n", err);
    }
}

// SIGINT, SIGTERM or SIGHUP while three sources are each being converted
// stops all three at once, leaves nothing under a final name and takes no
// further source. Each source is a disc whose track holds a long run of
// empty sectors, so that the test can see all three under way (their data
// read, their outputs open unnamed) and how much was read after the signal.
TEST_F(Cli, ACancelStopsEverySourceBeingConverted) {
    constexpr std::uintmax_t kHole = std::uintmax_t(1) << 31;
    const std::vector<std::string> big = {"b1", "b2", "b3"};
    for (const std::string& name : big) {
        const fs::path dat = MakeDat(name + ".dat", 30);
        const datfix::Bytes bytes = datfix::ReadFileBytes(dat.string());
        const std::size_t riff = datfix::kRiffHeaderSize;
        std::ofstream(dir_ / (name + ".bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data() + riff),
                   std::streamsize(bytes.size() - riff));
        fs::resize_file(dir_ / (name + ".bin"), bytes.size() - riff + kHole / 2352 * 2352);
        std::ofstream(dir_ / (name + ".cue"))
            << "FILE \"" + name +
                   ".bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                   "  TRACK 02 MODE2/2352\n    INDEX 01 00:00:02\n";
    }
    MakeDat("small.dat");
    const std::string folder = (dir_ / "out").string() + "/";
    // Whether the big sources are all read and their outputs open, each
    // source with more than half its hole ahead.
    auto underWay = [&](pid_t pid) {
        std::set<std::string> reading;
        int writing = 0;
        std::error_code ignored;
        for (const auto& fd :
             fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
            const std::string target = fs::read_symlink(fd.path(), ignored).string();
            for (const std::string& name : big)
                if (target == fs::canonical(dir_ / (name + ".bin")).string())
                    reading.insert(name);
            writing += target.rfind(folder, 0) == 0 && Has(target, "(deleted)");
        }
        return reading.size() == big.size() && writing >= int(big.size()) &&
               BytesReadBy(pid) < kHole / 2;
    };
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        fs::remove_all(dir_ / "out");
        fs::create_directories(dir_ / "out");
        const pid_t pid = StartAndStopAt(
            {"-j", "3", "-y", "-o", "out", "b1.cue", "b2.cue", "b3.cue", "small.dat"}, underWay,
            [&] {
                fs::remove_all(dir_ / "out");
                fs::create_directories(dir_ / "out");
            });
        ASSERT_NE(-1, pid);
        const std::uintmax_t before = BytesReadBy(pid);
        ::kill(pid, signal);
        ::kill(pid, SIGCONT);
        // Each conversion stopped in its hole: far less read since than
        // what is left of any one of them.
        siginfo_t ended{};
        ::waitid(P_PID, id_t(pid), &ended, WEXITED | WNOWAIT);
        EXPECT_LT(BytesReadBy(pid) - before, kHole / 2);
        int wait = 0;
        ::waitpid(pid, &wait, 0);
        EXPECT_EQ(130, StatusOf(wait));
        EXPECT_TRUE(testfix::NamesIn(dir_ / "out").empty());
        const std::string summary = ReadText(dir_ / "stdout");
        EXPECT_EQ(0u, summary.find("Converted files : 0\nDelay : ")) << summary;
        EXPECT_TRUE(Has(summary, " s.\nProcess canceled.\n")) << summary;
    }
}
