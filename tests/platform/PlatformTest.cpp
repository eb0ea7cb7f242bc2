#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ScratchFolder.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/MemoryBlock.h"
#include "platform/MessageSink.h"
#include "platform/Messages.h"

using namespace platform;

TEST(Messages, NamesGetStableIdsFromC000) {
    MessageId a = RegisterWindowMessage("PLATFORM_TEST_A");
    MessageId b = RegisterWindowMessage("PLATFORM_TEST_B");
    EXPECT_GE(a, kFirstRegisteredMessage);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, RegisterWindowMessage(std::string("PLATFORM_TEST_A")));
    EXPECT_EQ(0u, RegisterWindowMessage(""));
}

struct Recorder : Window {
    std::vector<std::uintptr_t> seen;
    std::intptr_t OnMessage(MessageId, std::uintptr_t w, std::intptr_t) override {
        seen.push_back(w);
        return 7;
    }
};

TEST(Messages, SendIsSynchronousAndNullReceivesNothing) {
    Recorder r;
    EXPECT_EQ(7, SendMessage(r.Handle(), 0xC123, 42, 0));
    EXPECT_EQ(std::vector<std::uintptr_t>{42}, r.seen);
    EXPECT_EQ(0, SendMessage(nullptr, 0xC123, 1, 0));
}

TEST(Messages, DrainRunsTheInstalledPumpOnly) {
    int runs = 0;
    DrainMessageQueue(); // none installed: nothing happens
    InstallMessagePump([](void* c) { ++*static_cast<int*>(c); }, &runs);
    DrainMessageQueue();
    DrainMessageQueue();
    InstallMessagePump(nullptr, nullptr);
    DrainMessageQueue();
    EXPECT_EQ(2, runs);
}

TEST(MemoryBlock, ZeroFilledAndLocksNest) {
    MemoryBlock block;
    EXPECT_EQ(nullptr, block.Lock());
    ASSERT_TRUE(block.Allocate(64));
    auto* p = static_cast<unsigned char*>(block.Lock());
    ASSERT_NE(nullptr, p);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(0, p[i]);
    EXPECT_EQ(p, block.Lock());
    EXPECT_TRUE(block.Unlock());
    EXPECT_FALSE(block.Unlock());
    EXPECT_FALSE(block.Unlock()); // not below zero
    EXPECT_EQ(0u, block.LockCount());
}

class FilesTest : public ::testing::Test {
protected:
    testfix::ScratchFolder scratch_{"platform-files"};
    const std::filesystem::path& dir = scratch_.Path();
    std::string Read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(FilesTest, WritesPiecesInOrderAndReadsAtOffsets) {
    std::string path = dir / "out.bin";
    File out = File::Create(path);
    ASSERT_TRUE(out.IsOpen());
    std::string a = "hello ", b = "", c = "world";
    iovec pieces[] = {{a.data(), a.size()}, {b.data(), 0}, {c.data(), c.size()}};
    ASSERT_TRUE(out.WriteAll(pieces, 3));
    out.Close();
    EXPECT_EQ("hello world", Read(path));
    EXPECT_EQ(11, FileSize(path).value_or(-1));

    File in = File::OpenForReading(path);
    char buf[8] = {};
    EXPECT_EQ(5, in.ReadAt(6, buf, 8));
    EXPECT_EQ("world", std::string(buf, 5));
    EXPECT_EQ(11, in.Size());
}

TEST_F(FilesTest, ManyPiecesBeyondOneSystemCall) {
    std::string path = dir / "many.bin";
    std::vector<char> bytes(3000);
    std::vector<iovec> pieces;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = char('a' + i % 26);
        pieces.push_back({&bytes[i], 1});
    }
    File out = File::Create(path);
    ASSERT_TRUE(out.WriteAll(pieces.data(), int(pieces.size())));
    out.Close();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), Read(path));
}

TEST_F(FilesTest, ExistenceDeletionFoldersAndFreeSpace) {
    std::string path = dir / "x.dat";
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(File::OpenForReading(path).IsOpen());
    File::Create(path);
    EXPECT_TRUE(FileExists(path));
    EXPECT_TRUE(DeleteFile(path));
    EXPECT_FALSE(DeleteFile(path));
    EXPECT_EQ(dir.string(), FolderOf(path));
    EXPECT_EQ("/", FolderOf("/x"));
    EXPECT_EQ(".", FolderOf("x"));
    // A file that does not exist yet is measured by its folder; other
    // processes may write meanwhile, so the two readings are only close.
    auto free = FreeBytes(path);
    auto ofFolder = FreeBytes(dir);
    ASSERT_TRUE(free.has_value() && ofFolder.has_value());
    EXPECT_GT(*free, 0u);
    EXPECT_LT(*free > *ofFolder ? *free - *ofFolder : *ofFolder - *free, 256ull << 20);
    EXPECT_FALSE(FreeBytes("/no/such/folder/file").has_value());
}

TEST(MessageSink, DefaultAndInstalledSinks) {
    std::vector<MessageBoxRequest> seen;
    SetMessageSink(
        [](void* c, const MessageBoxRequest& r) {
            static_cast<std::vector<MessageBoxRequest>*>(c)->push_back(r);
            return kIdOk;
        },
        &seen);
    EXPECT_EQ(kIdOk, ShowMessageBox("Title", "Text", kMbIconExclamation));
    SetMessageSink(nullptr, nullptr);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("Title", seen[0].title);
    EXPECT_EQ("Text", seen[0].text);
    EXPECT_EQ(unsigned(kMbIconExclamation), seen[0].flags);
}

namespace {

struct CountingClock : Clock {
    std::uint32_t ticks = 7;
    std::uint64_t waited = 0;
    std::uint32_t TickCount() override { return ticks; }
    void WaitMicroseconds(std::uint32_t us) override { waited += us; }
};

} // namespace

TEST(Clock, RealWaitsLastAtLeastTheirLengthAndAnInstalledClockTakesOver) {
    for (std::uint32_t us : {1u, 50u, 3000u}) {
        auto start = std::chrono::steady_clock::now();
        WaitMicroseconds(us);
        auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_GE(elapsed, std::chrono::microseconds(us)) << us;
    }
    std::uint32_t t0 = GetTickCount();
    WaitMicroseconds(2000);
    EXPECT_GE(GetTickCount() - t0, 1u);

    CountingClock clock;
    SetClock(&clock);
    WaitMicroseconds(1000000);
    EXPECT_EQ(7u, GetTickCount());
    SetClock(nullptr);
    EXPECT_EQ(1000000u, clock.waited);
}

namespace {
std::atomic<int> gInterrupts{0};
extern "C" void CountInterrupt(int) {
    ++gInterrupts;
}
} // namespace

// A write that a signal interrupts part-way (no SA_RESTART) goes on where
// it stopped: the reader gets every byte once, in order.
TEST_F(FilesTest, WritesInterruptedPartWayGoOnWhereTheyStopped) {
    int ends[2];
    ASSERT_EQ(0, ::pipe(ends));
    ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
    File writer = File::OpenForReadWrite("/proc/self/fd/" + std::to_string(ends[1]));
    ASSERT_TRUE(writer.IsOpen());
    ::close(ends[1]);

    std::vector<char> bytes;
    std::vector<iovec> pieces;
    std::vector<std::size_t> sizes;
    for (int i = 0; i < 300; ++i)
        sizes.push_back(std::size_t(1 + (i * 7919) % 1500));
    for (std::size_t size : sizes)
        for (std::size_t k = 0; k < size; ++k)
            bytes.push_back(char(bytes.size() * 31 % 251));
    std::size_t at = 0;
    for (std::size_t size : sizes) {
        pieces.push_back({bytes.data() + at, size});
        at += size;
    }

    struct sigaction action {
    }, previous{};
    action.sa_handler = CountInterrupt;
    ::sigemptyset(&action.sa_mask);
    ASSERT_EQ(0, ::sigaction(SIGUSR1, &action, &previous));
    gInterrupts = 0;
    const pthread_t writing = ::pthread_self();
    std::vector<char> received;
    std::thread reader([&] {
        char chunk[1000];
        // The writer fills the small pipe and blocks; the signal cuts its
        // write short. Then everything is read to the end.
        for (int i = 0; i < 20; ++i) {
            ::usleep(2000);
            ::pthread_kill(writing, SIGUSR1);
            ::usleep(500);
            ssize_t n = ::read(ends[0], chunk, sizeof chunk);
            if (n <= 0)
                return;
            received.insert(received.end(), chunk, chunk + n);
        }
        for (;;) {
            ssize_t n = ::read(ends[0], chunk, sizeof chunk);
            if (n <= 0)
                return;
            received.insert(received.end(), chunk, chunk + n);
        }
    });
    const bool written = writer.WriteAll(pieces.data(), int(pieces.size()));
    writer.Close();
    reader.join();
    ::close(ends[0]);
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_TRUE(written);
    // Two signals that arrive before the handler runs count as one.
    EXPECT_GE(gInterrupts.load(), 1);
    EXPECT_EQ(bytes.size(), received.size());
    EXPECT_TRUE(bytes == received);
}
