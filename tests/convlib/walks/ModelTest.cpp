// Both conversion calls against the plain model of their walks: random DAT
// files with damage of every kind, large enough for several refills of the
// reader, must give the same outputs, the same error code and the same
// number of passes; also as tracks, and with reads that fail, writes that
// fail, outputs that cannot be created and cancel requests at chosen
// sectors.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DatWriter.h"
#include "ModelCheck.h"
#include "TestSupport.h"
#include "WalkModel.h"
#include "sevrin/Sevrin.h"

using namespace sevtest;
using datfix::Bytes;
using datfix::DatWriter;
using walkmodel::Faults;
using walkmodel::kField;
using walkmodel::kMaxPacket;
using walkmodel::kSector;
using walkmodel::Model;
using walkmodel::Result;

namespace {

struct Random {
    std::uint32_t state;
    std::uint32_t operator()(std::uint32_t n) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state % n;
    }
};

Bytes PacketHeader(Random& rnd) {
    Bytes h(rnd(4) == 0 ? rnd(30) : 0, 0xFF);
    if (rnd(3) == 0) {
        h.push_back(0x60);
        h.push_back(std::uint8_t(rnd(256)));
    }
    switch (rnd(4)) {
    case 0:
        h.push_back(0x0F);
        break;
    case 1:
        for (int i = 0; i < 5; ++i)
            h.push_back(std::uint8_t(i == 0 ? 0x21 : rnd(256)));
        break;
    default:
        for (int i = 0; i < 10; ++i)
            h.push_back(std::uint8_t(i == 0 ? 0x31 : i == 5 ? 0x11 : rnd(256)));
    }
    return h;
}

// A DAT of about `size` bytes. rare > 0 puts in, about once in `rare`
// sectors, damage that ends a walk with 769.
Bytes RandomDat(std::uint32_t seed, std::size_t size, std::uint32_t rare) {
    Random rnd{seed * 2654435761u + 7};
    DatWriter dat;
    const datfix::Subheader others[] = {{1, 0, 0x62, 0x0F}, {1, 2, 0x64, 0x7F}, {1, 1, 0x42, 0x0F},
                                        {1, 1, 0x62, 0x7F}, {3, 1, 0x66, 0x0F}, {0, 1, 0x7E, 0x7F}};
    const std::uint32_t codes[] = {0x000001C0, 0x000001E0, 0x000001BB, 0x000001BE, 0x000001C1};
    // Contents() builds the whole file: check the size now and then only.
    for (int items = 0; items % 64 != 0 || dat.Contents().size() < size; ++items) {
        const std::uint32_t kind = rnd(100);
        if (rare && rnd(rare) == 0) {
            datfix::SectorParts bad;
            switch (rnd(3)) {
            case 0:
                bad.subheaderCopy = datfix::Subheader{1, 1, 0x62, 0x0E};
                break;
            case 1: {
                Bytes header = rnd(2) ? Bytes{0x80} : Bytes(std::size_t(rnd(40)), 0xFF);
                bad.data = datfix::MakePack(0x000001E0, header, Filled(rnd(500), 1),
                                            std::uint16_t(rnd(2) ? 2307 + rnd(60000) : rnd(20)));
                break;
            }
            default: {
                // A length field that ends inside the header.
                Bytes header = PacketHeader(rnd);
                bad.data = datfix::MakePack(0x000001E0, header, {},
                                            std::uint16_t(header.size() - 1 - rnd(2)));
            }
            }
            dat.Sector(bad);
        } else if (kind < 55) {
            bool audio = rnd(3) == 0;
            Bytes header = PacketHeader(rnd);
            std::size_t room = kMaxPacket - header.size();
            Bytes payload =
                Filled(rnd(5) == 0 ? room : rnd(std::uint32_t(room) + 1), std::uint8_t(rnd(256)));
            std::uint32_t code = rnd(6) == 0 ? codes[rnd(5)] : (audio ? 0x000001C0 : 0x000001E0);
            Bytes pack = datfix::MakePack(code, header, payload);
            if (rnd(20) == 0)
                pack[3] = 0xBB; // no pack start code
            dat.Form2(audio ? datfix::kAudioSubheader : datfix::kVideoSubheader, pack);
        } else if (kind < 62) {
            // Super Video CD: MPEG-2 packs, some after a system header.
            bool audio = rnd(3) == 0;
            Bytes headerData(rnd(3) == 0 ? 0 : rnd(2) ? 5 : 10);
            for (std::uint8_t& x : headerData)
                x = std::uint8_t(rnd(256));
            int stuffing = int(rnd(8));
            std::optional<std::uint16_t> system;
            if (rnd(4) == 0)
                system = std::uint16_t(rnd(40));
            std::size_t room = kField - 14 - std::size_t(stuffing) - 9 - headerData.size() -
                               (system ? 6 + *system : 0);
            Bytes payload = Filled(rnd(std::uint32_t(room) + 1), std::uint8_t(rnd(256)));
            std::uint32_t code = rnd(8) == 0 ? codes[rnd(5)] : (audio ? 0x000001C0 : 0x000001E0);
            Bytes pack = datfix::MakeMpeg2Pack(code, headerData, payload, stuffing, system);
            if (rare && rnd(rare) == 0)
                pack[14 + std::size_t(stuffing) + (system ? 6 + *system : 0) + 6] = 0x0F;
            dat.Form2(audio ? datfix::kSvcdAudioSubheader : datfix::kSvcdVideoSubheader, pack);
        } else if (kind < 65) {
            dat.Form2(others[rnd(6)], Filled(kField, std::uint8_t(rnd(256))));
        } else if (kind < 72) {
            dat.EmptySectors(1 + int(rnd(3)));
        } else if (kind < 76) {
            dat.Mode1(Filled(2048, std::uint8_t(rnd(256))));
        } else if (kind < 84) {
            datfix::SectorParts cut;
            cut.data = Filled(kField, std::uint8_t(rnd(256)));
            dat.ShortSector(cut, 1 + rnd(std::uint32_t(kSector - 1)));
        } else if (kind < 92) {
            Bytes junk(rnd(5000));
            for (std::uint8_t& x : junk)
                x = rnd(3) == 0 ? 0xFF : rnd(4) == 0 ? 0x00 : std::uint8_t(rnd(256));
            dat.Garbage(junk);
        } else {
            // Near-syncs: a zero, nine to eleven ones, a zero.
            Bytes near = {0x00};
            near.insert(near.end(), 9 + rnd(3), 0xFF);
            near.push_back(0x00);
            dat.Garbage(near);
        }
    }
    Bytes all = dat.Contents();
    // Sometimes cut inside the last sector.
    if (rnd(2) == 0)
        all.resize(all.size() - 1 - rnd(2000));
    return all;
}

// The sectors of a DAT file as a track holds them.
Bytes WithoutRiffHeader(const Bytes& dat) {
    return Bytes(dat.begin() + std::ptrdiff_t(datfix::kRiffHeaderSize), dat.end());
}

// Both calls with every selector against the model.
int Compare(const Bytes& bytes, const Faults& faults) {
    TempDir dir;
    int failed = 0;
    for (int selector : {-1, 0, 1, 2}) {
        SCOPED_TRACE(selector);
        modelcheck::Run run = modelcheck::RunCall(bytes, selector, faults, dir.Path().string());
        walkmodel::Result want = modelcheck::Expected(bytes, selector, faults, run);
        EXPECT_EQ("", modelcheck::Mismatch(run, want));
        failed += want.code != 0;
    }
    return failed;
}

void Compare(const Bytes& dat) {
    Compare(dat, Faults{});
}

} // namespace

TEST(Model, BothCallsMatchAPlainWalkOnDamagedFilesAcrossRefills) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        const Bytes dat = RandomDat(seed, 800000, 0);
        ASSERT_NE(Model(dat, 0).video, std::nullopt);
        Compare(dat);
        // The same sectors as a track: no RIFF header.
        Faults track;
        track.track = true;
        Compare(WithoutRiffHeader(dat), track);
    }
}

TEST(Model, WalksEndingOnADamagedSectorOrPacketMatchToo) {
    int stopped = 0;
    for (std::uint32_t seed = 100; seed < 112; ++seed) {
        SCOPED_TRACE(seed);
        const Bytes dat = RandomDat(seed, 400000, 150);
        stopped += Model(dat, 0).code == MPEGERR_STREAM;
        Compare(dat);
    }
    EXPECT_GT(stopped, 6);
}

namespace {

// The bytes the model writes to its outputs for the whole file.
std::size_t Written(const Result& r) {
    return (r.system ? r.system->size() : 0) +
           std::max(r.audio ? r.audio->size() : 0, r.video ? r.video->size() : 0);
}

} // namespace

// The walk ends where a fault is found, with its code, and nothing is
// written or created after it; a cancel after the fault leaves the call
// failed.
TEST(Model, FaultsAtChosenSectorsEndTheWalkThere) {
    int failures = 0, cases = 0;
    for (std::uint32_t seed = 200; seed < 206; ++seed) {
        SCOPED_TRACE(seed);
        const Bytes dat = RandomDat(seed, 700000, 0);
        Random rnd{seed};
        const std::size_t largest = std::max(Written(Model(dat, -1)), Written(Model(dat, 0)));
        ASSERT_GT(largest, 0u);
        std::vector<std::pair<std::string, Faults>> faults;
        for (int output : {walkmodel::kSystem, walkmodel::kAudio, walkmodel::kVideo}) {
            Faults f;
            f.cannotCreate = output;
            faults.push_back({"cannot create " + std::to_string(output), f});
        }
        for (int i = 0; i < 3; ++i) {
            Faults f;
            f.writeLimit = std::int64_t(rnd(std::uint32_t(largest)));
            faults.push_back({"write limit " + std::to_string(f.writeLimit), f});
            // A cancel after the failed write: still a failure.
            f.cancelAtPass = 120 + int(rnd(100));
            faults.push_back({"write limit and cancel at " + std::to_string(f.cancelAtPass), f});
        }
        for (int i = 0; i < 3; ++i) {
            Faults f;
            f.readsFailFrom =
                std::int64_t(walkmodel::kReaderCapacity +
                             rnd(std::uint32_t(dat.size() - walkmodel::kReaderCapacity)));
            faults.push_back({"reads fail from " + std::to_string(f.readsFailFrom), f});
            f.track = true;
            faults.push_back({"track, reads fail from " + std::to_string(f.readsFailFrom), f});
        }
        Faults cancel;
        cancel.cancelAtPass = 1 + int(rnd(250));
        cancel.writeLimit = std::int64_t(largest); // no write fails
        faults.push_back({"cancel at " + std::to_string(cancel.cancelAtPass), cancel});
        for (const auto& [name, f] : faults) {
            SCOPED_TRACE(name);
            failures += Compare(f.track ? WithoutRiffHeader(dat) : dat, f);
            cases += 4;
        }
    }
    // Most of the runs met their fault.
    EXPECT_GT(failures, cases / 2);
}

// Beyond the reader's block, which its buffer slides along and then starts
// again at the front of: the writes still gathered when the buffer moves
// are made first, and a failed one ends the walk where it would have.
TEST(Model, FaultsFarIntoALargeFileEndTheWalkThere) {
    const Bytes dat = RandomDat(300, 5000000, 0);
    Random rnd{300};
    const std::size_t largest = std::max(Written(Model(dat, -1)), Written(Model(dat, 0)));
    ASSERT_GT(dat.size(), 4000000u);
    ASSERT_GT(largest, 0u);
    int failures = 0;
    for (int i = 0; i < 4; ++i) {
        Faults f;
        f.writeLimit = std::int64_t(largest / 2 + rnd(std::uint32_t(largest / 2)));
        SCOPED_TRACE(f.writeLimit);
        failures += Compare(dat, f);
    }
    Faults reads;
    reads.readsFailFrom = std::int64_t(dat.size() / 2 + rnd(std::uint32_t(dat.size() / 2)));
    SCOPED_TRACE(reads.readsFailFrom);
    failures += Compare(dat, reads);
    EXPECT_GT(failures, 10);
}

TEST(Model, AFailedWriteFollowedByACancelIsAFailure) {
    const Bytes dat = RandomDat(7, 500000, 0);
    Faults f;
    f.writeLimit = 10000;
    const Result clean = Model(dat, -1);
    f.cancelAtPass = clean.passes - 1;
    const Result want = Model(dat, -1, f);
    ASSERT_EQ(MPEGERR_STREAM, want.code);
    ASSERT_LT(want.passes, f.cancelAtPass);
    TempDir dir;
    modelcheck::Run run = modelcheck::RunCall(dat, -1, f, dir.Path().string());
    EXPECT_EQ(0, run.result);
    EXPECT_EQ(MPEGERR_STREAM, run.code);
    EXPECT_EQ("", modelcheck::Mismatch(run, want));
}

// The video output fails before the first audio packet comes: the audio
// output must not appear, as it would not had each write been made at once.
TEST(Model, NoOutputAppearsAfterAFailedWrite) {
    DatWriter dat;
    for (int i = 0; i < 60; ++i) {
        bool audio = i >= 40 && i % 2 == 0;
        dat.Form2(audio ? datfix::kAudioSubheader : datfix::kVideoSubheader,
                  datfix::MakePack(audio ? 0x000001C0 : 0x000001E0, Bytes{0x0F},
                                   Filled(2000, std::uint8_t(i))));
    }
    const Bytes bytes = dat.Contents();
    for (int cancelAt : {0, 50, 58}) {
        SCOPED_TRACE(cancelAt);
        Faults f;
        f.writeLimit = 10000;
        f.cancelAtPass = cancelAt;
        const Result want = Model(bytes, 0, f);
        ASSERT_EQ(MPEGERR_STREAM, want.code);
        ASSERT_EQ(std::nullopt, want.audio);
        TempDir dir;
        modelcheck::Run run = modelcheck::RunCall(bytes, 0, f, dir.Path().string());
        EXPECT_EQ("", modelcheck::Mismatch(run, want));
        EXPECT_EQ(std::nullopt, run.audio);
    }
}
