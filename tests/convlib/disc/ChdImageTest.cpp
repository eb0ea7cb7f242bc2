// CHD images: the version 5 map coding from its published description, the
// maps, hunks and checksums of files chdman wrote, and what a damaged,
// cut or delta file gives.
#include <gtest/gtest.h>
#include <zstd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "DatWriter.h"
#include "DiscImage.h"
#include "SectorCheck.h"
#include "SectorEcc.h"
#include "Sha1.h"
#include "TestSupport.h"
#include "images/ChdData.h"
#include "images/ChdFile.h"

using namespace sevrin::disc;
using namespace sevrin::disc::images;
using datfix::Bytes;
using sevtest::TempDir;

namespace {

// Bits most significant first, as the map codes them.
class BitWriter {
public:
    void Put(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (used_ % 8 == 0)
                bytes_.push_back(0);
            bytes_.back() |= std::uint8_t(((value >> i) & 1) << (7 - used_ % 8));
            ++used_;
        }
    }
    void Code(const char* bits) {
        for (const char* c = bits; *c; ++c)
            Put(*c == '1', 1);
    }
    const Bytes& Bytes_() const { return bytes_; }

private:
    Bytes bytes_;
    std::size_t used_ = 0;
};

void PutBe(Bytes& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

std::string_view View(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

using MemoryBytes = CChdMemoryBytes;

class ChdImages : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        const std::string where = " '" + dir_->Path().string() + "' >/dev/null 2>&1";
        made_ = std::system((std::string(MAKE_DISC_IMAGES) + where).c_str()) == 0 &&
                std::system((std::string(MAKE_CHD_IMAGES) + where).c_str()) == 0;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(made_) << "ffmpeg, vcdimager or chdman failed"; }
    static std::string At(const std::string& name) { return *dir_ / name; }
    static bool ReadLayout(const std::string& name, ChdLayout& layout, sevrin::Failure& error) {
        MemoryBytes bytes(datfix::ReadFileBytes(At(name)));
        ImageTable table;
        return ReadChdFile(bytes, name, layout, table, error);
    }

    static TempDir* dir_;
    static bool made_;
};
TempDir* ChdImages::dir_ = nullptr;
bool ChdImages::made_ = false;

} // namespace

// The check value every CRC-16 with polynomial 0x1021 and initial value
// 0xFFFF (CCITT-FALSE) gives of "123456789".
TEST(ChdMap, Crc16IsTheCcittOneWithInitialOnes) {
    const std::string check = "123456789";
    EXPECT_EQ(0x29B1, Crc16(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()));
}

// A map written bit by bit after the published coding: a Huffman code of
// the hunks' kinds given by its code lengths (RLE-coded, 4 bits each), the
// kinds with runs, then each hunk's fields; its CRC-16 over the 12-byte
// entries it decodes to.
TEST(ChdMap, AHandWrittenMapDecodesToItsHunks) {
    constexpr std::uint32_t kHunkBytes = 2 * 2448;
    constexpr std::uint64_t kFirst = 1000;
    // Lengths: kinds 0 (codec 0) and 4 (stored) 2 bits; 5 (self), 7 (short
    // run), 8 (long run) 3 bits; 9 (self as the last), 10 (self after the
    // last) 4 bits. Codes go to the longest first, counting up: 9 0000,
    // 10 0001, 5 001, 7 010, 8 011, 0 10, 4 11.
    BitWriter bits;
    for (int length : {2, 0, 0, 0, 2, 3, 0, 3, 3, 4, 4})
        bits.Put(std::uint32_t(length), 4);
    bits.Put(1, 4); // escape: a run of five 0 lengths
    bits.Put(0, 4);
    bits.Put(5 - 3, 4);
    // Hunk 0 codec 0, 1 stored, 2-4 a short run of stored (2 + 0 more),
    // 5 self (field), 6 self after the last, 7 self as the last, 8-30 a long
    // run of it (2 + 16 + 0 * 16 + 4 more), 31 codec 0.
    for (const char* code :
         {"10", "11", "010", "10", "001", "0001", "0000", "011", "10", "11", "10"})
        bits.Code(code);
    bits.Put(100, 8); // hunk 0: length, CRC
    bits.Put(0x1234, 16);
    for (std::uint32_t crc : {0x1111, 0x2222, 0x3333, 0x4444}) // hunks 1 to 4
        bits.Put(crc, 16);
    bits.Put(0, 5); // hunk 5 repeats hunk 0
    bits.Put(200, 8);
    bits.Put(0xBEEF, 16);

    struct Want {
        std::uint8_t kind; // as the CRC covers it
        std::uint32_t length;
        std::uint64_t offset;
        std::uint16_t crc;
    };
    std::vector<Want> want = {{0, 100, kFirst, 0x1234}};
    for (int i = 0; i < 4; ++i)
        want.push_back(
            {4, kHunkBytes, kFirst + 100 + i * kHunkBytes, std::uint16_t(0x1111 * (i + 1))});
    want.push_back({5, 0, 0, 0});
    for (int i = 6; i <= 30; ++i)
        want.push_back({5, 0, 1, 0});
    want.push_back({0, 200, kFirst + 100 + 4 * kHunkBytes, 0xBEEF});
    Bytes entries;
    for (const Want& w : want) {
        entries.push_back(w.kind);
        PutBe(entries, w.length, 3);
        PutBe(entries, w.offset, 6);
        PutBe(entries, w.crc, 2);
    }
    const std::uint16_t crc = Crc16(entries.data(), entries.size());

    auto mapOf = [&](std::uint16_t mapCrc, std::size_t cut) {
        Bytes map;
        PutBe(map, bits.Bytes_().size() - cut, 4);
        PutBe(map, kFirst, 6);
        PutBe(map, mapCrc, 2);
        map.insert(map.end(), {8, 5, 0, 0}); // field widths: length, self, parent
        map.insert(map.end(), bits.Bytes_().begin(), bits.Bytes_().end() - std::ptrdiff_t(cut));
        return map;
    };
    std::vector<ChdHunk> hunks;
    std::string error;
    ASSERT_TRUE(DecodeV5Map(View(mapOf(crc, 0)), 32, kHunkBytes, 2448, hunks, error)) << error;
    ASSERT_EQ(32u, hunks.size());
    for (std::size_t i = 0; i < hunks.size(); ++i) {
        SCOPED_TRACE(i);
        const HunkKind kind = want[i].kind == 0   ? HunkKind::kCompressed
                              : want[i].kind == 4 ? HunkKind::kStored
                                                  : HunkKind::kSelf;
        EXPECT_EQ(kind, hunks[i].kind);
        EXPECT_EQ(want[i].offset, hunks[i].offset);
        EXPECT_EQ(want[i].length, hunks[i].length);
        EXPECT_EQ(want[i].crc, hunks[i].crc);
    }
    // Another CRC, or the map cut short, is refused.
    EXPECT_FALSE(DecodeV5Map(View(mapOf(crc ^ 1, 0)), 32, kHunkBytes, 2448, hunks, error));
    EXPECT_EQ("its hunk map does not match its CRC-16", error);
    EXPECT_FALSE(DecodeV5Map(View(mapOf(crc, 3)), 32, kHunkBytes, 2448, hunks, error));
}

// chdman's own account of each file's hunks (chdman info -v) against the
// map we decode: as many hunks of each codec, copies and stored ones.
TEST_F(ChdImages, TheMapsOfChdmansFilesCountTheHunksChdmanCounts) {
    const std::map<std::string, std::uint32_t> codecs = {
        {"CD LZMA", kCodecCdLzma}, {"CD Deflate", kCodecCdZlib}, {"CD FLAC", kCodecCdFlac}};
    for (const char* name : {"chd/vcd.chd", "chd/vcd-hs2448.chd", "chd/vcd-cdfl.chd",
                             "chd/vcd-none.chd", "chd/vcd-hs97920.chd"}) {
        SCOPED_TRACE(name);
        ChdLayout layout;
        sevrin::Failure error;
        ASSERT_TRUE(ReadLayout(name, layout, error)) << error.message;
        std::map<std::string, int> ours;
        for (const ChdHunk& hunk : layout.hunks) {
            if (hunk.kind == HunkKind::kSelf)
                ++ours["Copy from self"];
            else if (hunk.kind == HunkKind::kStored)
                ++ours["Uncompressed"];
            else if (hunk.kind == HunkKind::kCompressed)
                for (const auto& [text, tag] : codecs)
                    if (layout.codecs[hunk.codec] == tag)
                        ++ours[text];
        }
        const std::string out = At("info.txt");
        ASSERT_EQ(0, std::system(("chdman info -v -i '" + At(name) + "' >'" + out + "'").c_str()));
        std::ifstream info(out);
        std::map<std::string, int> theirs;
        const std::regex line(R"(^\s*(\d+)\s+[\d.]+%\s+(.*\S)\s*$)");
        for (std::string text; std::getline(info, text);)
            if (std::smatch m; std::regex_match(text, m, line))
                theirs[m[2]] = std::stoi(m[1]);
        EXPECT_FALSE(theirs.empty());
        EXPECT_EQ(theirs, ours);
    }
}

// Every hunk decodes to bytes whose SHA-1 is the one chdman recorded, in
// each codec; a changed byte of a coded hunk fails its CRC: the SHA-1
// check names one bad hunk, and reading the track rescues the rest of it,
// its sectors reported unreadable.
TEST_F(ChdImages, HunksGiveTheRecordedSha1AndADamagedOneIsAnUnreadableStretch) {
    for (const char* name :
         {"chd/vcd.chd", "chd/vcd-cdzl.chd", "chd/vcd-cdlz.chd", "chd/vcd-cdfl.chd",
          "chd/vcd-none.chd", "chd/vcd-hs2448.chd", "chd/vcd2336.chd", "chd/toc.chd",
          "chd/vcd-v4.chd", "chd/vcd-v3.chd"}) {
        SCOPED_TRACE(name);
        ChdLayout layout;
        sevrin::Failure error;
        ASSERT_TRUE(ReadLayout(name, layout, error)) << error.message;
        CChdData data(std::make_unique<MemoryBytes>(datfix::ReadFileBytes(At(name))), layout, {});
        // chdman records no SHA-1 in a file it leaves uncompressed.
        const bool none = std::string(name) == "chd/vcd-none.chd";
        const ImageSumCheck check = data.CheckSum();
        EXPECT_EQ(none ? ImageSumCheck::Result::kNone : ImageSumCheck::Result::kMatches,
                  check.result);
        EXPECT_EQ(0, check.unreadable);
    }
    // Hunk 60 (sectors 480 to 487, in track 2) of the deflated file.
    Bytes bytes = datfix::ReadFileBytes(At("chd/vcd-cdzl.chd"));
    ChdLayout layout;
    sevrin::Failure error;
    ASSERT_TRUE(ReadLayout("chd/vcd-cdzl.chd", layout, error));
    const ChdHunk& hunk = layout.hunks[60];
    ASSERT_EQ(HunkKind::kCompressed, hunk.kind);
    bytes[hunk.offset + hunk.length / 2] ^= 0x5A;
    std::ofstream(At("damaged.chd"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    CChdData data(std::make_unique<MemoryBytes>(bytes), layout, {});
    const ImageSumCheck sum = data.CheckSum();
    EXPECT_EQ(ImageSumCheck::Result::kDiffers, sum.result);
    EXPECT_EQ(1, sum.unreadable);

    auto opened = CDiscImage::Open(At("damaged.chd"));
    ASSERT_TRUE(opened) << opened.Error().message;
    auto referenceOpened = CDiscImage::Open(At("vcd.cue"));
    ASSERT_TRUE(referenceOpened) << referenceOpened.Error().message;
    const auto& disc = *opened;
    const auto& reference = *referenceOpened;
    ASSERT_TRUE(disc->FindTrack(2));
    const DiscTrack& track = *disc->FindTrack(2);
    RetryPolicy policy;
    policy.sleep = [](std::chrono::milliseconds) {};
    const TrackCheck check = CheckTrack(disc->Reader(), track, policy);
    std::vector<int> unreadable;
    for (const SectorFault& fault : check.faults)
        if (fault.kind == SectorFault::Kind::kUnreadable)
            unreadable.push_back(fault.lsn);
    EXPECT_EQ((std::vector<int>{480, 481, 482, 483, 484, 485, 486, 487}), unreadable);
    // The sectors around the stretch read as the BIN/CUE's.
    Bytes got(2352 * 2), want(2352 * 2);
    ASSERT_TRUE(disc->Reader().ReadRaw(478, 2, got.data()));
    ASSERT_TRUE(reference->Reader().ReadRaw(478, 2, want.data()));
    EXPECT_TRUE(got == want);
    ASSERT_TRUE(disc->Reader().ReadRaw(488, 2, got.data()));
    ASSERT_TRUE(reference->Reader().ReadRaw(488, 2, want.data()));
    EXPECT_TRUE(got == want);
}

// An audio track (its samples kept big-endian, in FLAC hunks) behind a
// pregap the BIN does not store: the CHD gives the BIN/CUE's tracks and
// every sector of its disc, the pregap's zeros and the samples' byte order.
TEST_F(ChdImages, AnAudioTrackBehindAnUnstoredPregapReadsAsItsBinCue) {
    const std::string pcm = At("sine.pcm");
    ASSERT_EQ(0, std::system(("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                              "sine=frequency=440:duration=1:sample_rate=44100 -ac 2 -f s16le '" +
                              pcm + "'")
                                 .c_str()));
    Bytes bin = datfix::ReadFileBytes(At("vcd.bin"));
    const Bytes samples = datfix::ReadFileBytes(pcm);
    ASSERT_GE(samples.size(), 75 * 2352u);
    bin.insert(bin.end(), samples.begin(), samples.begin() + 75 * 2352);
    std::ofstream(At("audio.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bin.data()), std::streamsize(bin.size()));
    std::ifstream in(At("vcd.cue"));
    std::string cue((std::istreambuf_iterator<char>(in)), {});
    cue.replace(cue.find("vcd.bin"), 7, "audio.bin");
    const std::int64_t at = std::int64_t(bin.size() / 2352 - 75);
    char index[16];
    std::snprintf(index, sizeof index, "%02d:%02d:%02d", int(at / 4500), int(at / 75 % 60),
                  int(at % 75));
    std::ofstream(At("audio.cue"))
        << cue << "  TRACK 04 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 " << index << "\n";
    ASSERT_EQ(0, std::system(("chdman createcd -f -i '" + At("audio.cue") + "' -o '" +
                              At("audio.chd") + "' >/dev/null 2>&1")
                                 .c_str()));
    auto referenceOpened = CDiscImage::Open(At("audio.cue"));
    auto chdOpened = CDiscImage::Open(At("audio.chd"));
    ASSERT_TRUE(referenceOpened) << referenceOpened.Error().message;
    ASSERT_TRUE(chdOpened) << chdOpened.Error().message;
    const auto& reference = *referenceOpened;
    const auto& chd = *chdOpened;
    ASSERT_EQ(reference->Tracks().size(), chd->Tracks().size());
    const DiscTrack& audio = reference->Tracks().back();
    EXPECT_EQ(at + 150, audio.firstLsn);
    for (std::size_t i = 0; i < chd->Tracks().size(); ++i) {
        EXPECT_EQ(reference->Tracks()[i].firstLsn, chd->Tracks()[i].firstLsn);
        EXPECT_EQ(reference->Tracks()[i].lastLsn, chd->Tracks()[i].lastLsn);
    }
    Bytes want(2352), got(2352);
    for (int lsn = 0; lsn <= audio.lastLsn; ++lsn) {
        ASSERT_TRUE(reference->Reader().ReadRaw(lsn, 1, want.data())) << lsn;
        ASSERT_TRUE(chd->Reader().ReadRaw(lsn, 1, got.data())) << lsn;
        ASSERT_TRUE(want == got) << lsn;
    }
    // The samples as ffmpeg wrote them, little-endian.
    ASSERT_TRUE(chd->Reader().ReadRaw(audio.firstLsn, 1, got.data()));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), samples.begin()));
}

// Files no reader should take: each refused with what is wrong.
TEST_F(ChdImages, CutDeltaAndForeignFilesAreRefusedWithTheReason) {
    const Bytes whole = datfix::ReadFileBytes(At("chd/vcd.chd"));
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
        const char* says;
    };
    const Case cases[] = {
        {"cut inside its map", [](Bytes& b) { b.resize(b.size() - 100); }, "is cut short"},
        {"cut inside its header", [](Bytes& b) { b.resize(60); }, "is cut short"},
        {"a parent's SHA-1", [](Bytes& b) { b[104] = 1; }, "a delta of a parent CHD file"},
        {"version 6", [](Bytes& b) { b[15] = 6; }, "version 6"},
        {"another magic", [](Bytes& b) { b[0] = 'X'; }, "not a CHD file"},
        {"a codec of hard disks", [](Bytes& b) { std::copy_n("lzma", 4, b.begin() + 16); },
         "\"lzma\""},
        {"metadata past the end", [](Bytes& b) { b[48] = 0x7F; }, "runs past the file's end"},
        {"a map with another CRC",
         [](Bytes& b) {
             std::size_t map = 0;
             for (int i = 40; i < 48; ++i)
                 map = map << 8 | b[std::size_t(i)];
             b[map + 11] ^= 1;
         },
         "CRC-16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = whole;
        c.change(bytes);
        MemoryBytes file(bytes);
        ChdLayout layout;
        ImageTable table;
        sevrin::Failure error;
        EXPECT_FALSE(ReadChdFile(file, "vcd.chd", layout, table, error));
        EXPECT_NE(std::string::npos, error.message.find(c.says)) << error.message;
    }
    // chdman's own delta of the same disc: every hunk from its parent.
    const auto delta = CDiscImage::Open(At("chd/delta.chd"));
    EXPECT_FALSE(delta);
    EXPECT_EQ(At("chd/delta.chd") +
                  ": is a delta of a parent CHD file, which it needs for its data: not read; "
                  "\"chdman copy\" with the parent (-ip) makes a whole one",
              delta.Error().message);
}

// The parity chdman's cdzl and cdlz drop and we rebuild, against the
// parity vcdimager recorded in the Form 1 sectors of its image.
TEST_F(ChdImages, RebuiltParityIsTheRecordedOneOfForm1Sectors) {
    const Bytes bin = datfix::ReadFileBytes(At("vcd.bin"));
    int form1 = 0;
    for (std::size_t lsn = 16; lsn < 300; ++lsn) {
        const std::uint8_t* sector = bin.data() + lsn * 2352;
        if (sector[15] != 2 || (sector[18] & 0x20) != 0)
            continue; // Form 2
        Bytes copy(sector, sector + 2352);
        std::fill(copy.begin() + 2076, copy.end(), 0);
        WriteSectorEcc(copy.data());
        EXPECT_TRUE(std::equal(copy.begin(), copy.end(), sector)) << lsn;
        ++form1;
    }
    EXPECT_GT(form1, 10);
}

// chdman 0.251 writes no cdzs hunk: one laid out as its codec family's
// published layout has it (a bit a sector whose sync and parity were taken
// out, the sectors' part's length in 2 bytes, the sectors zstd-coded, then
// the subcodes), of vcd.bin's first 8 sectors, its Form 1 ones without sync
// and parity.
TEST_F(ChdImages, AZstdHunkDecodesToItsSectorsWithSyncAndParityRebuilt) {
    constexpr std::size_t kFrames = 8, kHunk = kFrames * 2448;
    const Bytes bin = datfix::ReadFileBytes(At("vcd.bin"));
    ASSERT_GE(bin.size(), 24 * 2352u);
    Bytes sectors(bin.begin() + 16 * 2352, bin.begin() + 24 * 2352), want;
    std::uint8_t flags = 0;
    for (std::size_t i = 0; i < kFrames; ++i) {
        std::uint8_t* sector = sectors.data() + i * 2352;
        want.insert(want.end(), sector, sector + 2352);
        want.resize(want.size() + 96, 0);
        if ((sector[18] & 0x20) == 0) { // Form 1
            flags |= std::uint8_t(1 << i);
            std::fill(sector, sector + 12, 0);
            std::fill(sector + 2076, sector + 2352, 0);
        }
    }
    ASSERT_NE(0, flags);
    const Bytes subcodes(kFrames * 96, 0);
    auto zstd = [](const Bytes& in) {
        Bytes out(ZSTD_compressBound(in.size()));
        out.resize(ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 3));
        return out;
    };
    const Bytes base = zstd(sectors), sub = zstd(subcodes);
    Bytes hunk = {flags, std::uint8_t(base.size() >> 8), std::uint8_t(base.size())};
    hunk.insert(hunk.end(), base.begin(), base.end());
    hunk.insert(hunk.end(), sub.begin(), sub.end());
    CChdCodecs codecs;
    Bytes got(kHunk);
    ASSERT_TRUE(codecs.Decompress(kCodecCdZstd, hunk.data(), hunk.size(), got.data(), kHunk));
    EXPECT_TRUE(got == want);
    // The sectors' part said one byte longer than it is: refused.
    hunk[2] = std::uint8_t(hunk[2] + 1);
    EXPECT_FALSE(codecs.Decompress(kCodecCdZstd, hunk.data(), hunk.size(), got.data(), kHunk));
}

// The published test vectors of SHA-1, whole and fed in pieces.
TEST(Sha1, GivesThePublishedDigests) {
    auto hex = [](const std::array<std::uint8_t, 20>& digest) {
        std::string text;
        for (std::uint8_t b : digest) {
            static const char* digits = "0123456789abcdef";
            text += digits[b >> 4];
            text += digits[b & 15];
        }
        return text;
    };
    auto sha1 = [&](const std::string& text, std::size_t piece) {
        CSha1 sum;
        for (std::size_t at = 0; at < text.size(); at += piece)
            sum.Add(reinterpret_cast<const std::uint8_t*>(text.data()) + at,
                    std::min(piece, text.size() - at));
        return hex(sum.Finish());
    };
    const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    for (std::size_t piece : {1u, 7u, 64u, 1000u}) {
        EXPECT_EQ("da39a3ee5e6b4b0d3255bfef95601890afd80709", sha1("", piece));
        EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", sha1("abc", piece));
        EXPECT_EQ("84983e441c3bd26ebaae4aa1f95129e5e54670f1", sha1(two, piece));
        EXPECT_EQ("34aa973cd4c4daa4f61eeb2bdbad27316534016f",
                  sha1(std::string(1000000, 'a'), piece));
    }
}
