// The ISO 9660 reader on file systems written here byte by byte: what a
// well-formed one gives, and that no crafted length, count, address or
// loop makes it read without bound, crash or name what is not there.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>

#include "IsoFileSystem.h"

using namespace sevrin::disc;
using sevrin::kUserDataSize;

namespace {

using Block = std::array<std::uint8_t, kUserDataSize>;

// Sectors of user data by address; a missing one cannot be read.
struct Sectors {
    std::map<int, Block> blocks;
    int reads = 0;

    Block& At(int lsn) { return blocks[lsn]; }
    UserDataRead Reader() {
        return [this](int lsn, std::uint8_t* out) {
            ++reads;
            const auto it = blocks.find(lsn);
            if (it == blocks.end())
                return false;
            std::memcpy(out, it->second.data(), kUserDataSize);
            return true;
        };
    }
};

void Both32(std::uint8_t* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        p[i] = std::uint8_t(value >> (8 * i));
        p[7 - i] = std::uint8_t(value >> (8 * i));
    }
}

// Writes a directory record at `at` of block; returns its length.
std::size_t Record(Block& block, std::size_t at, const std::string& name, std::uint32_t lsn,
                   std::uint32_t size, bool folder) {
    const std::size_t length = (33 + name.size() + 1) / 2 * 2;
    std::uint8_t* r = block.data() + at;
    r[0] = std::uint8_t(length);
    Both32(r + 2, lsn);
    Both32(r + 10, size);
    r[25] = folder ? 2 : 0;
    r[32] = std::uint8_t(name.size());
    std::memcpy(r + 33, name.data(), name.size());
    return length;
}

// A folder's first sector: ".", "..", then the records given.
struct Rec {
    std::string name;
    std::uint32_t lsn;
    std::uint32_t size;
    bool folder;
};

void Folder(Sectors& s, int lsn, const std::vector<Rec>& records, int self = -1) {
    Block& block = s.At(lsn);
    std::size_t at = 0;
    at += Record(block, at, std::string(1, '\0'), std::uint32_t(self < 0 ? lsn : self), 2048, true);
    at += Record(block, at, std::string(1, '\1'), 18, 2048, true);
    for (const Rec& r : records)
        at += Record(block, at, r.name, r.lsn, r.size, r.folder);
}

// A primary descriptor at 16 whose root is at 18, a terminator at 17.
void Volume(Sectors& s, std::uint32_t rootSize = 2048) {
    Block& pvd = s.At(16);
    pvd[0] = 1;
    std::memcpy(pvd.data() + 1, "CD001", 5);
    pvd[6] = 1;
    std::memcpy(pvd.data() + 40, "VIDEOCD                         ", 32);
    Both32(pvd.data() + 80, 600);
    pvd[128] = 0x00, pvd[129] = 0x08, pvd[130] = 0x08, pvd[131] = 0x00;
    Record(pvd, 156, std::string(1, '\0'), 18, rootSize, true);
    Block& end = s.At(17);
    end[0] = 255;
    std::memcpy(end.data() + 1, "CD001", 5);
}

// A Video CD's root and MPEGAV folder.
Sectors VideoCd() {
    Sectors s;
    Volume(s);
    Folder(s, 18, {{"MPEGAV", 19, 2048, true}, {"VCD", 20, 2048, true}, {"OTHER", 21, 2048, true}});
    Folder(s, 19, {{"AVSEQ01.DAT;1", 450, 373 * 2048, false}, {"AVSEQ02.DAT;1", 823, 100, false}});
    Folder(s, 20, {{"INFO.VCD;1", 150, 2048, false}, {"README.;1", 151, 10, false}});
    Folder(s, 21, {{"HIDDEN.DAT;1", 900, 2048, false}});
    return s;
}

} // namespace

TEST(IsoFileSystem, ReadsTheVolumeAndTheVideoCdFolders) {
    Sectors s = VideoCd();
    IsoVolume volume;
    ASSERT_EQ(IsoStatus::kOk, ReadIsoVolume(s.Reader(), volume));
    EXPECT_EQ("VIDEOCD", volume.volumeId);
    EXPECT_EQ(600u, volume.blocks);
    ASSERT_EQ(3u, volume.root.size());
    EXPECT_EQ("MPEGAV", volume.root[0].name);
    EXPECT_TRUE(volume.root[0].folder);
    // Folders other than a Video CD's are not read.
    EXPECT_EQ(nullptr, volume.Folder("OTHER"));
    const IsoFile* first = volume.Find("MPEGAV", "AVSEQ01.DAT");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(450, first->lsn);
    EXPECT_EQ(373, first->Sectors());
    const IsoFile* second = volume.Find("MPEGAV", "AVSEQ02.DAT");
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(1, second->Sectors());
    ASSERT_NE(nullptr, volume.Find("VCD", "README"));
    EXPECT_EQ(nullptr, volume.Find("VCD", "MPEGAV"));
    EXPECT_EQ(nullptr, volume.Find("MPEGAV", "AVSEQ01.DAT;1"));
}

TEST(IsoFileSystem, ReadsAFileOfForm1Sectors) {
    Sectors s = VideoCd();
    s.At(150).fill(0x11);
    s.At(151).fill(0x22);
    IsoVolume volume;
    ASSERT_EQ(IsoStatus::kOk, ReadIsoVolume(s.Reader(), volume));
    std::vector<std::uint8_t> bytes;
    IsoFile file{"F", false, 150, 3000};
    ASSERT_TRUE(ReadIsoFile(s.Reader(), file, 1 << 20, bytes));
    ASSERT_EQ(3000u, bytes.size());
    EXPECT_EQ(0x11, bytes[2047]);
    EXPECT_EQ(0x22, bytes[2048]);
    ASSERT_TRUE(ReadIsoFile(s.Reader(), file, 100, bytes));
    EXPECT_EQ(100u, bytes.size());
    // A sector that cannot be read fails the file.
    file.size = 3 * 2048;
    EXPECT_FALSE(ReadIsoFile(s.Reader(), file, 1 << 20, bytes));
}

// Records that make no sense are passed over; the good ones around them
// are read, but for what a wrong record length hides.
TEST(IsoFileSystem, SkipsRecordsThatMakeNoSense) {
    struct Case {
        const char* name;
        void (*spoil)(Block&, std::size_t at); // at: the record to spoil
        bool nextRead;                         // the record after it is read
        bool badRead = false;                  // the spoilt record itself
    };
    const Case cases[] = {
        {"name_of_no_bytes", [](Block& b, std::size_t at) { b[at + 32] = 0; }, true},
        {"name_past_the_record", [](Block& b, std::size_t at) { b[at + 32] = 200; }, true},
        {"extent_past_any_cd",
         [](Block& b, std::size_t at) { Both32(b.data() + at + 2, 0xFFFFFFF0u); }, true},
        {"size_past_any_cd",
         [](Block& b, std::size_t at) { Both32(b.data() + at + 10, 0xFFFFFFFFu); }, true},
        {"record_shorter_than_its_fields", [](Block& b, std::size_t at) { b[at] = 20; }, false},
        // It takes the next record for its own system use bytes.
        {"record_swallowing_the_next", [](Block& b, std::size_t at) { b[at] = 120; }, false, true},
        {"length_zero_pads_the_sector", [](Block& b, std::size_t at) { b[at] = 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sectors s;
        Volume(s);
        Folder(s, 18, {{"MPEGAV", 19, 2 * 2048, true}});
        Folder(s, 19, {{"BAD.DAT;1", 500, 2048, false}, {"GOOD.DAT;1", 600, 2048, false}});
        Folder(s, 20, {{"NEXT.DAT;1", 700, 2048, false}});
        const std::size_t bad = 34 + 34; // after "." and ".."
        c.spoil(s.At(19), bad);
        IsoVolume volume;
        ASSERT_EQ(IsoStatus::kOk, ReadIsoVolume(s.Reader(), volume));
        const IsoFolder* folder = volume.Folder("MPEGAV");
        ASSERT_NE(nullptr, folder);
        EXPECT_EQ(c.badRead, volume.Find("MPEGAV", "BAD.DAT") != nullptr);
        EXPECT_EQ(c.nextRead, volume.Find("MPEGAV", "GOOD.DAT") != nullptr);
        // The folder's next sector is read whatever the first holds.
        EXPECT_NE(nullptr, volume.Find("MPEGAV", "NEXT.DAT"));
        for (const IsoFile& file : folder->files)
            EXPECT_FALSE(file.name.empty());
    }
}

// A record never crosses the end of its sector: one that says it does is
// not read (nor anything past the sector), and the next sector is; one that
// ends exactly at the sector's end, the last of a full sector, is read.
TEST(IsoFileSystem, ARecordPastItsSectorIsNotRead) {
    for (const int past : {10, 0}) {
        SCOPED_TRACE(past);
        Sectors s;
        Volume(s);
        Folder(s, 18, {{"MPEGAV", 19, 2 * 2048, true}});
        Folder(s, 19, {});
        Folder(s, 20, {{"NEXT.DAT;1", 700, 2048, false}});
        // Records up to the end of the sector, the last one as long as what
        // is left (its system use bytes), or longer.
        Block& first = s.At(19);
        std::size_t at = 68;
        while (at + 2 * 48 <= kUserDataSize)
            at += Record(first, at, "FILL.DAT;1", 600, 2048, false);
        Record(first, at, "LAST.DAT;1", 600, 2048, false);
        first[at] = std::uint8_t(kUserDataSize - at + std::size_t(past)); // its name fits
        IsoVolume volume;
        ASSERT_EQ(IsoStatus::kOk, ReadIsoVolume(s.Reader(), volume));
        EXPECT_NE(nullptr, volume.Find("MPEGAV", "FILL.DAT"));
        EXPECT_EQ(past == 0, volume.Find("MPEGAV", "LAST.DAT") != nullptr);
        EXPECT_NE(nullptr, volume.Find("MPEGAV", "NEXT.DAT"));
    }
}

// However large a folder says it is, however many entries it holds and
// wherever its records point, the reads stay bounded and no folder is read
// twice.
TEST(IsoFileSystem, ReadsAreBoundedWhateverTheRecordsSay) {
    Sectors s;
    constexpr std::uint32_t kHuge = 2'000'000'000;
    Volume(s, kHuge);
    // The root's MPEGAV is the root itself, twice; VCD is a 2 GB folder of
    // full sectors of entries.
    Folder(s, 18,
           {{"MPEGAV", 18, 2048, true}, {"MPEGAV", 18, 2048, true}, {"VCD", 100, kHuge, true}});
    for (int lsn = 100; lsn < 100 + 1000; ++lsn) {
        Block& block = s.At(lsn);
        for (std::size_t at = 0; at + 48 <= kUserDataSize;)
            at += Record(block, at, "ITEM0001.DAT;1", 300, 2048, false);
    }
    IsoVolume volume;
    ASSERT_EQ(IsoStatus::kOk, ReadIsoVolume(s.Reader(), volume));
    // The root's huge size reads at most the bound, the missing sectors
    // after it end it.
    EXPECT_LE(s.reads, 2 + 2 * int(kMaxFolderBytes / kUserDataSize) + 2);
    ASSERT_NE(nullptr, volume.Folder("VCD"));
    EXPECT_EQ(kMaxFolderEntries, volume.Folder("VCD")->files.size());
    int mpegav = 0;
    for (const IsoFolder& folder : volume.folders)
        mpegav += folder.name == "MPEGAV";
    EXPECT_EQ(1, mpegav);
}

TEST(IsoFileSystem, VolumesThatCannotBeRead) {
    struct Case {
        const char* name;
        void (*make)(Sectors&);
        IsoStatus status;
    };
    const Case cases[] = {
        {"nothing_readable", [](Sectors&) {}, IsoStatus::kNoVolume},
        {"zeros", [](Sectors& s) { s.At(16); }, IsoStatus::kNoVolume},
        {"terminator_first",
         [](Sectors& s) {
             Volume(s);
             s.At(16) = s.At(17);
         },
         IsoStatus::kNoVolume},
        // Supplementary descriptors without end: a bounded search.
        {"no_terminator",
         [](Sectors& s) {
             for (int lsn = 16; lsn < 16 + 100; ++lsn) {
                 s.At(lsn)[0] = 2;
                 std::memcpy(s.At(lsn).data() + 1, "CD001", 5);
             }
         },
         IsoStatus::kNoVolume},
        {"blocks_of_512",
         [](Sectors& s) {
             Volume(s);
             s.At(16)[128] = 0x00, s.At(16)[129] = 0x02;
         },
         IsoStatus::kNoVolume},
        {"root_is_a_file",
         [](Sectors& s) {
             Volume(s);
             s.At(16)[156 + 25] = 0;
             Folder(s, 18, {});
         },
         IsoStatus::kUnreadableRoot},
        {"root_record_too_short",
         [](Sectors& s) {
             Volume(s);
             s.At(16)[156] = 1;
             Folder(s, 18, {});
         },
         IsoStatus::kUnreadableRoot},
        {"root_unreadable", [](Sectors& s) { Volume(s); }, IsoStatus::kUnreadableRoot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sectors s;
        c.make(s);
        IsoVolume volume;
        EXPECT_EQ(c.status, ReadIsoVolume(s.Reader(), volume));
        EXPECT_LE(s.reads, 40);
        EXPECT_TRUE(volume.root.empty());
    }
}

TEST(IsoFileSystem, UserDataOfMode1AndMode2Form1SectorsOnly) {
    std::array<std::uint8_t, 2352> raw{};
    std::array<std::uint8_t, kUserDataSize> out{};
    raw[0] = 0;
    for (int i = 1; i < 11; ++i)
        raw[std::size_t(i)] = 0xFF;
    raw[16] = 0xA1, raw[24] = 0xB2;
    raw[15] = 1;
    ASSERT_TRUE(UserDataOfRawSector(raw.data(), out.data()));
    EXPECT_EQ(0xA1, out[0]);
    raw[15] = 2;
    ASSERT_TRUE(UserDataOfRawSector(raw.data(), out.data()));
    EXPECT_EQ(0xB2, out[0]);
    raw[18] = 0x20; // Form 2
    EXPECT_FALSE(UserDataOfRawSector(raw.data(), out.data()));
    raw[18] = 0, raw[15] = 0;
    EXPECT_FALSE(UserDataOfRawSector(raw.data(), out.data()));
    raw[15] = 1, raw[3] = 0;
    EXPECT_FALSE(UserDataOfRawSector(raw.data(), out.data()));
}
