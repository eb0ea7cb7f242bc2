// Both conversion calls against the plain model of their walks: random DAT
// files with damage of every kind, large enough for several refills of the
// reader, must give the same outputs, the same error code and the same
// number of passes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DatWriter.h"
#include "TestSupport.h"
#include "WalkModel.h"
#include "platform/Messages.h"
#include "sevrin/Sevrin.h"

using namespace sevtest;
using datfix::Bytes;
using datfix::DatWriter;
using walkmodel::kField;
using walkmodel::kMaxPacket;
using walkmodel::kSector;
using walkmodel::Model;
using walkmodel::Result;

namespace {

// A xorshift generator: the same starting state repeats the same draws, so a failing seed can be
// run again. The state must not be zero, since the shifts would keep it zero, and n must not be
// zero because of the remainder.
struct Random {
    std::uint32_t state;
    std::uint32_t operator()(std::uint32_t n) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state % n;
    }
};

// Builds a packet header of the shape that Model accepts: up to 29 stuffing bytes, at times a
// two-byte field starting with 0x60, then 0x0F alone, 5 bytes from 0x21 or 10 bytes from 0x31. It
// has 1 to 41 bytes and is never empty.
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
    // The first four fail walkmodel::Kept by channel, submode or coding. The last two pass it,
    // because the file number is not looked at and further submode bits are allowed: 0x66 & 0x62
    // is 0x62.
    const datfix::Subheader others[] = {{1, 0, 0x62, 0x0F}, {1, 2, 0x64, 0x7F}, {1, 1, 0x42, 0x0F},
                                        {1, 1, 0x62, 0x7F}, {3, 1, 0x66, 0x0F}, {0, 1, 0x7E, 0x7F}};
    // Only the first two codes have an output; packets with the other three must be passed over.
    const std::uint32_t codes[] = {0x000001C0, 0x000001E0, 0x000001BB, 0x000001BE, 0x000001C1};
    // Contents() builds the whole file: check the size now and then only.
    for (int items = 0; items % 64 != 0 || dat.Contents().size() < size; ++items) {
        const std::uint32_t kind = rnd(100);
        // With rare at 0 no number is drawn here.
        if (rare && rnd(rare) == 0) {
            datfix::SectorParts bad;
            switch (rnd(3)) {
            case 0:
                // Differs from the sector's first subheader, which ends the walk in either call.
                bad.subheaderCopy = datfix::Subheader{1, 1, 0x62, 0x0E};
                break;
            case 1: {
                // Neither header can be parsed: 0x80 is no known marker, and a run of 0xFF never
                // reaches one. The length field is either above the 2306 limit or at most 19.
                Bytes header = rnd(2) ? Bytes{0x80} : Bytes(std::size_t(rnd(40)), 0xFF);
                bad.data = datfix::MakePack(0x000001E0, header, Filled(rnd(500), 1),
                                            std::uint16_t(rnd(2) ? 2307 + rnd(60000) : rnd(20)));
                break;
            }
            default: {
                // A length field that ends inside the header.
                Bytes header = PacketHeader(rnd);
                // A 5-byte header gets a length of 4 or 3, so its end lies past the packet's. For
                // a 1-byte header the length is 0 or wraps to 65535, and both are refused.
                bad.data = datfix::MakePack(0x000001E0, header, {},
                                            std::uint16_t(header.size() - 1 - rnd(2)));
            }
            }
            dat.Sector(bad);
        } else if (kind < 55) {
            bool audio = rnd(3) == 0;
            Bytes header = PacketHeader(rnd);
            // Header and payload share the 2306 bytes of a packet; one payload in five fills the
            // room to the last byte.
            std::size_t room = kMaxPacket - header.size();
            Bytes payload =
                Filled(rnd(5) == 0 ? room : rnd(std::uint32_t(room) + 1), std::uint8_t(rnd(256)));
            std::uint32_t code = rnd(6) == 0 ? codes[rnd(5)] : (audio ? 0x000001C0 : 0x000001E0);
            Bytes pack = datfix::MakePack(code, header, payload);
            // The demultiplexer passes over such a sector, while the system stream still copies
            // it.
            if (rnd(20) == 0)
                pack[3] = 0xBB; // no pack start code
            dat.Form2(audio ? datfix::kAudioSubheader : datfix::kVideoSubheader, pack);
        } else if (kind < 65) {
            dat.Form2(others[rnd(6)], Filled(kField, std::uint8_t(rnd(256))));
        } else if (kind < 72) {
            dat.EmptySectors(1 + int(rnd(3)));
        } else if (kind < 76) {
            dat.Mode1(Filled(2048, std::uint8_t(rnd(256))));
        } else if (kind < 84) {
            datfix::SectorParts cut;
            cut.data = Filled(kField, std::uint8_t(rnd(256)));
            // Between 1 and 2351 bytes of a sector, so the next one does not start where the walk
            // expects it and must be searched for.
            dat.ShortSector(cut, 1 + rnd(std::uint32_t(kSector - 1)));
        } else if (kind < 92) {
            Bytes junk(rnd(5000));
            // About a third of the bytes are 0xFF and a sixth 0x00, which makes beginnings of a
            // sync frequent.
            for (std::uint8_t& x : junk)
                x = rnd(3) == 0 ? 0xFF : rnd(4) == 0 ? 0x00 : std::uint8_t(rnd(256));
            dat.Garbage(junk);
        } else {
            // Near-syncs: a zero, nine to eleven ones, a zero.
            Bytes near = {0x00};
            // Ten ones make a complete sync, so the search stops there and takes whatever follows
            // for a sector.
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

// Counts the calls of the message pump, which are compared with the passes of the model.
struct Passes {
    int count = 0;
    static void Count(void* self) { ++static_cast<Passes*>(self)->count; }
};

// No value stands for a file that was never created, which must differ from one created and left
// empty.
std::optional<Bytes> Output(const std::string& path) {
    if (!std::filesystem::exists(path))
        return std::nullopt;
    return datfix::ReadFileBytes(path);
}

void Compare(const Bytes& dat) {
    TempDir dir;
    const std::string source = dir / "in.dat";
    FILE* f = std::fopen(source.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(dat.data(), 1, dat.size(), f);
    std::fclose(f);
    Passes passes;
    platform::InstallMessagePump(&Passes::Count, &passes);
    // -1 extracts the system stream; 0 demultiplexes both streams, 1 audio alone and 2 video
    // alone.
    for (int selector : {-1, 0, 1, 2}) {
        SCOPED_TRACE(selector);
        Result want = Model(dat, selector);
        passes.count = 0;
        int ok = selector < 0 ? MCDDLL_MPEG1VCDSysExtractFromFile(source.c_str(),
                                                                  (dir / "o.mpg").c_str(), nullptr)
                              : MCDDLL_MPEG1VCDDemuxFromFile(source.c_str(), (dir / "o").c_str(),
                                                             nullptr, selector);
        EXPECT_EQ(want.code == 0 ? 1 : 0, ok);
        EXPECT_EQ(want.code, MCDDLL_GetMPEGErrorCode());
        EXPECT_EQ(want.passes, passes.count);
        // All three outputs are compared each time, so a file that the call should not have made
        // is an error too.
        EXPECT_EQ(want.system, Output(dir / "o.mpg"));
        EXPECT_EQ(want.audio, Output(dir / "o.abs"));
        EXPECT_EQ(want.video, Output(dir / "o.vbs"));
        for (const char* name : {"o.mpg", "o.abs", "o.vbs"})
            std::filesystem::remove(dir / name);
    }
    // The pump holds a pointer to the local counter, so it is taken out before the counter goes.
    platform::InstallMessagePump(nullptr, nullptr);
}

} // namespace

TEST(Model, BothCallsMatchAPlainWalkOnDamagedFilesAcrossRefills) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        const Bytes dat = RandomDat(seed, 800000, 0);
        // Makes sure that the file has video to compare.
        ASSERT_NE(Model(dat, 0).video, std::nullopt);
        Compare(dat);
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
    // More than half of the 12 files must really end on damage, or the test would say little about
    // that path.
    EXPECT_GT(stopped, 6);
}
