// Both conversion calls against a plain model of their walks over the whole
// file held in memory: one byte at a time, no buffer, no refills, every
// output written at once. Random DAT files with damage of every kind, large
// enough for several refills of the reader, must give the same outputs, the
// same error code and the same number of passes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DatWriter.h"
#include "TestSupport.h"
#include "platform/Messages.h"
#include "sevrin/Sevrin.h"

using namespace sevtest;
using datfix::Bytes;
using datfix::DatWriter;

namespace {

constexpr std::size_t kSector = 2352;
constexpr std::size_t kAfterSync = 2340;
constexpr std::size_t kField = 2324;
constexpr std::size_t kMaxPacket = 2306;

std::uint32_t Long(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
           std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

struct Result {
    unsigned code = 0;
    int passes = 0;
    std::optional<Bytes> system, audio, video; // empty: never created
};

bool Kept(std::uint32_t sub) {
    std::uint8_t channel = std::uint8_t(sub >> 16), submode = std::uint8_t(sub >> 8),
                 coding = std::uint8_t(sub);
    return channel == 1 && (((submode & 0x62) == 0x62 && coding == 0x0F) ||
                            ((submode & 0x64) == 0x64 && coding == 0x7F));
}

// The sync search from p: the offset of the header after the next sync
// with a whole sector behind it, or none.
std::optional<std::size_t> Search(const Bytes& b, std::size_t p) {
    bool candidate = false;
    int ones = 0;
    for (;;) {
        if (p + 4 > b.size())
            return std::nullopt;
        std::uint8_t x = b[p++];
        if (x == 0x00) {
            if (candidate && ones == 10)
                break;
            candidate = true;
            ones = 0;
        } else if (x == 0xFF && candidate) {
            if (ones == 10)
                candidate = false, ones = 0;
            else
                ++ones;
        } else if (x != 0xFF) {
            candidate = false;
            ones = 0;
        }
    }
    if (p + kAfterSync > b.size())
        return std::nullopt;
    return p;
}

// selector < 0: the system stream; else the demultiplexer's selector.
Result Model(const Bytes& b, int selector) {
    Result r;
    if (b.size() < 4 || Long(b, 0) != 0x52494646) {
        r.code = MPEGERR_NOT_RIFF;
        return r;
    }
    std::size_t pos = 0;
    for (;;) {
        ++r.passes;
        bool found = false;
        if (pos + kSector <= b.size()) {
            if (Long(b, pos) != 0x00FFFFFF) {
            } else if (Long(b, pos + 4) != 0xFFFFFFFF) {
                pos += 4;
            } else if (Long(b, pos + 8) != 0xFFFFFF00) {
                pos += 8;
            } else {
                pos += 12;
                found = true;
            }
        }
        if (!found) {
            std::optional<std::size_t> next = Search(b, pos);
            if (!next)
                return r;
            pos = *next;
        }
        std::size_t sector = pos; // on the header
        pos += kAfterSync;
        if (b[sector + 3] != 2)
            continue;
        std::uint32_t sub = Long(b, sector + 4);
        if (Long(b, sector + 8) != sub) {
            r.code = MPEGERR_STREAM;
            return r;
        }
        if (!Kept(sub))
            continue;
        const std::size_t field = sector + 12;
        if (selector < 0) {
            if (!r.system)
                r.system.emplace();
            r.system->insert(r.system->end(), b.begin() + std::ptrdiff_t(field),
                             b.begin() + std::ptrdiff_t(field + kField));
            continue;
        }
        if (Long(b, field) != 0x000001BA)
            continue;
        std::uint32_t code = Long(b, field + 12);
        std::optional<Bytes>* target = nullptr;
        if (code == 0x000001C0 && selector != 2)
            target = &r.audio;
        else if (code == 0x000001E0 && selector != 1)
            target = &r.video;
        if (!target)
            continue;
        if (!*target)
            target->emplace();
        std::size_t d = std::size_t(b[field + 16]) << 8 | b[field + 17];
        std::size_t q = field + 18, end = q + d;
        bool ok = d <= kMaxPacket;
        while (ok && q < end && b[q] == 0xFF)
            ++q;
        std::uint8_t m = 0;
        if (ok && q < end)
            m = b[q++];
        else
            ok = false;
        if (ok && (m & 0xC0) == 0x40) {
            ok = q + 2 <= end;
            if (ok) {
                m = b[q + 1];
                q += 2;
            }
        }
        if (ok) {
            if (m == 0x0F) {
            } else if ((m & 0xF0) == 0x20)
                q += 4;
            else if ((m & 0xF0) == 0x30)
                q += 9;
            else
                ok = false;
        }
        if (!ok || q > end) {
            r.code = MPEGERR_STREAM;
            return r;
        }
        (*target)->insert((*target)->end(), b.begin() + std::ptrdiff_t(q),
                          b.begin() + std::ptrdiff_t(end));
    }
}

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
            datfix::SectorSpec bad;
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
        } else if (kind < 65) {
            dat.Form2(others[rnd(6)], Filled(kField, std::uint8_t(rnd(256))));
        } else if (kind < 72) {
            dat.EmptySectors(1 + int(rnd(3)));
        } else if (kind < 76) {
            dat.Mode1(Filled(2048, std::uint8_t(rnd(256))));
        } else if (kind < 84) {
            datfix::SectorSpec cut;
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

struct Passes {
    int count = 0;
    static void Count(void* self) { ++static_cast<Passes*>(self)->count; }
};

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
        EXPECT_EQ(want.system, Output(dir / "o.mpg"));
        EXPECT_EQ(want.audio, Output(dir / "o.abs"));
        EXPECT_EQ(want.video, Output(dir / "o.vbs"));
        for (const char* name : {"o.mpg", "o.abs", "o.vbs"})
            std::filesystem::remove(dir / name);
    }
    platform::InstallMessagePump(nullptr, nullptr);
}

} // namespace

TEST(Model, BothCallsMatchAPlainWalkOnDamagedFilesAcrossRefills) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        const Bytes dat = RandomDat(seed, 800000, 0);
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
    EXPECT_GT(stopped, 6);
}
