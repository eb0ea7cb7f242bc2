// Writes that fail part-way (the file size limit stands in for a full
// disk): the outputs hold every piece before the failing one, part of that
// one, and nothing after, as if each piece had been written at once.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DatWriter.h"
#include "FileSizeLimit.h"
#include "PassCounter.h"
#include "TestSupport.h"
#include "platform/Files.h"
#include "platform/Messages.h"
#include "sevrin/Sevrin.h"

using namespace sevtest;
using datfix::Bytes;

TEST(WriteFailure, SystemStreamStopsAtTheLimitWith769) {
    TempDir dir;
    datfix::DatWriter dat;
    Bytes all;
    for (int i = 0; i < 40; ++i) {
        Bytes field = Filled(datfix::kDataFieldSize, std::uint8_t(i));
        dat.Form2(datfix::kVideoSubheader, field);
        all.insert(all.end(), field.begin(), field.end());
    }
    ASSERT_TRUE(dat.WriteTo(dir / "in.dat"));
    constexpr std::size_t kLimit = 5 * datfix::kDataFieldSize + 100;
    {
        FileSizeLimit limit(kLimit);
        EXPECT_EQ(0, MCDDLL_MPEG1VCDSysExtractFromFile((dir / "in.dat").c_str(),
                                                       (dir / "out.mpg").c_str(), nullptr));
    }
    EXPECT_EQ(MPEGERR_STREAM, MCDDLL_GetMPEGErrorCode());
    all.resize(kLimit);
    EXPECT_EQ(all, datfix::ReadFileBytes(dir / "out.mpg"));
}

TEST(WriteFailure, TheOtherStreamHoldsOnlyWhatCameBeforeTheFailingPacket) {
    TempDir dir;
    datfix::DatWriter dat;
    std::vector<std::pair<bool, Bytes>> packets; // audio?, payload
    for (int i = 0; i < 40; ++i) {
        packets.push_back({false, Filled(300, std::uint8_t(i))});
        packets.push_back({true, Filled(2300, std::uint8_t(100 + i))});
    }
    for (const auto& [audio, payload] : packets)
        dat.Form2(audio ? datfix::kAudioSubheader : datfix::kVideoSubheader,
                  datfix::MakePack(audio ? 0x000001C0 : 0x000001E0, Bytes{0x0F}, payload));
    ASSERT_TRUE(dat.WriteTo(dir / "in.dat"));
    constexpr std::size_t kLimit = 10000;
    // Each packet written at once: the 5th audio packet crosses the limit.
    Bytes audio, video;
    for (const auto& [isAudio, payload] : packets) {
        Bytes& out = isAudio ? audio : video;
        if (out.size() + payload.size() > kLimit) {
            out.insert(out.end(), payload.begin(),
                       payload.begin() + std::ptrdiff_t(kLimit - out.size()));
            break;
        }
        out.insert(out.end(), payload.begin(), payload.end());
    }
    ASSERT_EQ(kLimit, audio.size());
    ASSERT_EQ(5 * 300u, video.size());
    {
        FileSizeLimit limit(kLimit);
        EXPECT_EQ(0, MCDDLL_MPEG1VCDDemuxFromFile((dir / "in.dat").c_str(), (dir / "out").c_str(),
                                                  nullptr, 0));
    }
    EXPECT_EQ(MPEGERR_STREAM, MCDDLL_GetMPEGErrorCode());
    EXPECT_EQ(audio, datfix::ReadFileBytes(dir / "out.abs"));
    EXPECT_EQ(video, datfix::ReadFileBytes(dir / "out.vbs"));
}

// The writes of the kept sectors are made when the reader's buffer moves,
// here inside the skip of a later empty sector; the next pass must end the
// walk with 769 at its start, not walk on through the rest of the buffer.
// The pump runs early in every pass, so it must never see the failure.
TEST(WriteFailure, AFailedWriteFoundInsideASkipEndsTheWalkAtTheNextPass) {
    constexpr int kKept = 40;
    TempDir dir;
    datfix::DatWriter dat;
    for (int i = 0; i < kKept; ++i)
        dat.Form2(datfix::kVideoSubheader,
                  datfix::MakePack(0x000001E0, Bytes{0x0F}, Filled(2000, std::uint8_t(i))));
    dat.EmptySectors(400);
    ASSERT_TRUE(dat.WriteTo(dir / "in.dat"));
    struct Pump {
        int passes = 0;
        int failureSeenAt = 0; // a pass that went on after the failure
        static void Run(void* self) {
            auto* p = static_cast<Pump*>(self);
            ++p->passes;
            if (!p->failureSeenAt &&
                platform::LastFileFailure().op == platform::FileFailure::Op::kWrite)
                p->failureSeenAt = p->passes;
        }
    };
    for (bool demux : {false, true}) {
        SCOPED_TRACE(demux ? "demux" : "system");
        Pump pump;
        platform::InstallMessagePump(&Pump::Run, &pump);
        int ok = 0;
        {
            FileSizeLimit limit(10000);
            ok = demux ? MCDDLL_MPEG1VCDDemuxFromFile((dir / "in.dat").c_str(),
                                                      (dir / "out").c_str(), nullptr, 0)
                       : MCDDLL_MPEG1VCDSysExtractFromFile((dir / "in.dat").c_str(),
                                                           (dir / "out.mpg").c_str(), nullptr);
        }
        platform::InstallMessagePump(nullptr, nullptr);
        EXPECT_EQ(0, ok);
        EXPECT_EQ(MPEGERR_STREAM, MCDDLL_GetMPEGErrorCode());
        EXPECT_EQ(platform::FileFailure::Op::kWrite, platform::LastFileFailure().op);
        // Found after the last kept sector, while empty ones were skipped.
        EXPECT_GT(pump.passes, kKept + 1);
        EXPECT_EQ(0, pump.failureSeenAt);
        EXPECT_EQ(10000u, std::filesystem::file_size(dir / (demux ? "out.vbs" : "out.mpg")));
    }
}

// Room is allocated ahead of the writes; none of it stays once a call has
// ended, whether it succeeded, was cancelled or stopped on damage.
TEST(WriteFailure, NoRoomStaysAllocatedPastTheEndOfAnOutput) {
    TempDir dir;
    datfix::DatWriter dat;
    for (int i = 0; i < 30; ++i)
        dat.Form2(i % 3 ? datfix::kVideoSubheader : datfix::kAudioSubheader,
                  datfix::MakePack(i % 3 ? 0x000001E0 : 0x000001C0, Bytes{0x0F},
                                   Filled(2000, std::uint8_t(i))));
    datfix::SectorParts damaged;
    damaged.subheaderCopy = datfix::Subheader{1, 1, 0x62, 0x0E};
    datfix::DatWriter stops = dat;
    stops.Sector(damaged);
    ASSERT_TRUE(dat.WriteTo(dir / "in.dat"));
    ASSERT_TRUE(stops.WriteTo(dir / "stops.dat"));
    struct Case {
        const char* name;
        const char* source;
        int cancelAt; // 0: no cancel
        int result;
    };
    for (Case c : {Case{"whole", "in.dat", 0, 1}, Case{"cancelled", "in.dat", 20, 1},
                   Case{"damaged", "stops.dat", 0, 0}}) {
        for (bool demux : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (demux ? " demux" : ""));
            sevtest::PassCounter pump;
            pump.cancelAt = c.cancelAt;
            platform::InstallMessagePump(&sevtest::PassCounter::Pump, &pump);
            const std::string source = dir / c.source;
            int ok = demux ? MCDDLL_MPEG1VCDDemuxFromFile(source.c_str(), (dir / "out").c_str(),
                                                          nullptr, 0)
                           : MCDDLL_MPEG1VCDSysExtractFromFile(source.c_str(),
                                                               (dir / "out.mpg").c_str(), nullptr);
            platform::InstallMessagePump(nullptr, nullptr);
            EXPECT_EQ(c.result, ok);
            MCDDLL_GetMPEGErrorCode();
            for (const char* name : {"out.mpg", "out.abs", "out.vbs"}) {
                struct stat st {};
                if (::stat((dir / name).c_str(), &st) != 0)
                    continue;
                EXPECT_GT(st.st_size, 0) << name;
                // Whole blocks of what was written, no more.
                EXPECT_LE(std::int64_t(st.st_blocks) * 512, st.st_size + 65536) << name;
                std::filesystem::remove(dir / name);
            }
        }
    }
}

// On a disc with room for both streams but not for the room reserved ahead
// of them, the reservation gives way: the call succeeds as it would without
// one. Needs a small file system of its own (a tmpfs in a private mount
// namespace), so it runs only where the test may mount one.
TEST(WriteFailure, RoomReservedAheadNeverMakesAFullDiscOfFittingStreams) {
    constexpr int kSectors = 1600;
    constexpr std::size_t kPayload = 2300;
    TempDir dir;
    datfix::DatWriter dat;
    Bytes audio, video;
    for (int i = 0; i < kSectors; ++i) {
        // Audio first: it reserves first, and takes most of the disc.
        bool isAudio = i % 8 == 0;
        Bytes payload = Filled(kPayload, std::uint8_t(i));
        Bytes& out = isAudio ? audio : video;
        out.insert(out.end(), payload.begin(), payload.end());
        dat.Form2(isAudio ? datfix::kAudioSubheader : datfix::kVideoSubheader,
                  datfix::MakePack(isAudio ? 0x000001C0 : 0x000001E0, Bytes{0x0F}, payload));
    }
    ASSERT_TRUE(dat.WriteTo(dir / "in.dat"));
    const std::string disc = dir / "disc";
    std::filesystem::create_directory(disc);
    constexpr int kCannotMount = 77;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 10 MiB: the streams take 3.7 MB, but the audio output reserves
        // 8 MiB ahead and leaves the video too little.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", disc.c_str(), "tmpfs", 0, "size=10m") != 0)
            _exit(kCannotMount);
        const std::string base = disc + "/out";
        int ok = MCDDLL_MPEG1VCDDemuxFromFile((dir / "in.dat").c_str(), base.c_str(), nullptr, 0);
        bool same = datfix::ReadFileBytes(base + ".abs") == audio &&
                    datfix::ReadFileBytes(base + ".vbs") == video;
        _exit(ok == 1 && same ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotMount)
        GTEST_SKIP() << "no private tmpfs can be mounted here";
    EXPECT_EQ(0, WEXITSTATUS(status));
}
