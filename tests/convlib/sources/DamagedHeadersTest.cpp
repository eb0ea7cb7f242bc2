// Damage to the header of one sector in the middle of an MPEG track: what
// the sector's EDC proves is mended and the track converts whole; what
// nothing proves is passed over and reported as an unreadable sector is,
// every other sector kept; the check names each fault with its sector.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "DiscFixture.h"
#include "DiscTrackSource.h"
#include "SectorCheck.h"
#include "sevrin/Sevrin.h"
#include "sevrin/SourceConversion.h"

using namespace sevrin::disc;
using datfix::Bytes;
using sevrin::sources::ConvertTrack;
using sevrin::sources::OutputKind;
using sevrin::sources::PassedRange;
using sevrin::sources::TrackReport;
using sevtest::TempDir;

namespace {

constexpr std::size_t kSector = datfix::kSectorSize;
constexpr std::size_t kModeAt = 15;
constexpr std::size_t kSubmodeAt = 18, kCodingAt = 19;   // first copy
constexpr std::size_t kSubmode2At = 22, kCoding2At = 23; // second copy
constexpr std::size_t kEdcAt = 2348;
constexpr std::uint8_t kForm2 = 0x20;

using Damage = std::function<void(std::uint8_t*)>;

// The image's sectors, one of them damaged each time it is read, whether
// in a span that cuts it or whole.
class DamagingReader final : public CDiscReader {
public:
    DamagingReader(CDiscReader& image, int lsn, Damage damage)
        : image_(image), lsn_(lsn), damage_(std::move(damage)) {}
    bool ReadRaw(int lsn, int count, std::uint8_t* out) override {
        return ReadBytes(lsn, 0, std::size_t(count) * kSector, out);
    }
    bool ReadBytes(int lsn, std::size_t within, std::size_t count, std::uint8_t* out) override {
        if (!image_.ReadBytes(lsn, within, count, out))
            return false;
        const std::int64_t begin = std::int64_t(lsn) * std::int64_t(kSector) + std::int64_t(within);
        const std::int64_t end = begin + std::int64_t(count);
        const std::int64_t sector = std::int64_t(lsn_) * std::int64_t(kSector);
        if (sector + std::int64_t(kSector) <= begin || end <= sector)
            return true;
        Bytes raw(kSector);
        if (!image_.ReadBytes(lsn_, 0, kSector, raw.data()))
            return false;
        damage_(raw.data());
        const std::int64_t from = std::max(begin, sector);
        const std::int64_t to = std::min(end, sector + std::int64_t(kSector));
        std::memcpy(out + (from - begin), raw.data() + (from - sector), std::size_t(to - from));
        return true;
    }

private:
    CDiscReader& image_;
    int lsn_;
    Damage damage_;
};

// What the walk is to see of the damaged sector.
enum class Seen { kWhole, kPassedOver, kAsDamaged };

struct DamageCase {
    const char* name;
    Damage damage;
    Seen seen;
    SectorFault::Kind fault;
    bool repaired;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

const DamageCase kCases[] = {
    // The four damages the issue measured, and their neighbours.
    {"mode_byte_2_to_3", [](std::uint8_t* s) { s[kModeAt] = 3; }, Seen::kWhole,
     SectorFault::Kind::kNotForm2, true},
    {"form2_bit_off_in_the_first_copy", [](std::uint8_t* s) { s[kSubmodeAt] &= ~kForm2; },
     Seen::kWhole, SectorFault::Kind::kCopiesDisagree, true},
    {"coding_zeroed_in_the_first_copy", [](std::uint8_t* s) { s[kCodingAt] = 0; }, Seen::kWhole,
     SectorFault::Kind::kCopiesDisagree, true},
    {"form2_bit_off_in_both_copies",
     [](std::uint8_t* s) {
         s[kSubmodeAt] &= ~kForm2;
         s[kSubmode2At] &= ~kForm2;
     },
     Seen::kPassedOver, SectorFault::Kind::kNotForm2, false},
    {"coding_zeroed_in_the_second_copy", [](std::uint8_t* s) { s[kCoding2At] = 0; }, Seen::kWhole,
     SectorFault::Kind::kCopiesDisagree, true},
    {"copies_disagree_and_no_edc_recorded",
     [](std::uint8_t* s) {
         s[kCodingAt] = 0;
         std::memset(s + kEdcAt, 0, 4);
     },
     Seen::kPassedOver, SectorFault::Kind::kCopiesDisagree, false},
    {"mode_byte_3_and_a_data_byte_changed",
     [](std::uint8_t* s) {
         s[kModeAt] = 3;
         s[1000] ^= 0x01;
     },
     Seen::kPassedOver, SectorFault::Kind::kNotForm2, false},
    // The sync is no part of the EDC: a damaged one is mended where the EDC
    // proves the rest, never taken for a gap.
    {"a_sync_byte_changed", [](std::uint8_t* s) { s[5] ^= 0x01; }, Seen::kWhole,
     SectorFault::Kind::kNotForm2, true},
    {"sync_zeroed", [](std::uint8_t* s) { std::memset(s, 0, 12); }, Seen::kWhole,
     SectorFault::Kind::kNotForm2, true},
    {"a_sync_byte_and_a_data_byte_changed",
     [](std::uint8_t* s) {
         s[0] = 0xFF;
         s[1000] ^= 0x01;
     },
     Seen::kPassedOver, SectorFault::Kind::kNotForm2, false},
    // A sound header over damaged data: the sector is kept as it stands.
    {"a_data_byte_changed", [](std::uint8_t* s) { s[1000] ^= 0x01; }, Seen::kAsDamaged,
     SectorFault::Kind::kWrongEdc, false},
};

class DamagedHeaders : public sourcetest::DiscFixture,
                       public ::testing::WithParamInterface<DamageCase> {
protected:
    void SetUp() override {
        DiscFixture::SetUp();
        sevtest::ResetLibraryState();
        auto opened = CDiscImage::Open(At("vcd.cue"));
        ASSERT_TRUE(opened) << opened.Error().message;
        disc_ = std::move(*opened);
        for (const DiscTrack& track : disc_->Tracks())
            if (track.name == "AVSEQ01")
                track_ = track;
        ASSERT_EQ("AVSEQ01", track_.name);
        // The middle one of the track's video sectors.
        Bytes raw(kSector);
        std::vector<int> video;
        for (int i = 0; i < track_.Sectors(); ++i) {
            ASSERT_TRUE(disc_->Reader().ReadRaw(track_.firstLsn + i, 1, raw.data()));
            if (raw[kSubmodeAt] == 0x62 && raw[kCodingAt] == 0x0F)
                video.push_back(i);
        }
        ASSERT_FALSE(video.empty());
        damaged_ = video[video.size() / 2];
    }

    // The system stream of the track's sectors as a DAT file, the damaged
    // sector as the walk is to see it.
    Bytes ExpectedStream(const DamageCase& c, const std::string& folder) {
        Bytes dat = TrackAsDat(At("vcd.bin"), track_);
        std::uint8_t* sector = dat.data() + 44 + std::size_t(damaged_) * kSector;
        if (c.seen == Seen::kPassedOver)
            std::memset(sector, 0, kSector);
        if (c.seen == Seen::kAsDamaged)
            c.damage(sector);
        EXPECT_TRUE(sourcetest::WriteBytes(folder + "/expected.dat", dat));
        EXPECT_EQ(1,
                  MCDDLL_MPEG1VCDSysExtractFromFile((folder + "/expected.dat").c_str(),
                                                    (folder + "/expected.mpg").c_str(), nullptr));
        return datfix::ReadFileBytes(folder + "/expected.mpg");
    }

    std::unique_ptr<CDiscImage> disc_;
    DiscTrack track_;
    int damaged_ = 0;
};

} // namespace

TEST_P(DamagedHeaders, ConversionAndCheckOfTheTrack) {
    const DamageCase& c = GetParam();
    DamagingReader reader(disc_->Reader(), track_.firstLsn + damaged_, c.damage);
    TempDir dir;
    TrackReport report;
    sevrin::CallContext call;
    ASSERT_EQ(1, ConvertTrack(reader, track_, dir / "track.mpg", call, OutputKind::kSystemStream,
                              {}, &report));
    EXPECT_EQ(0, call.error);
    const Bytes stream = datfix::ReadFileBytes(dir / "track.mpg");
    EXPECT_TRUE(ExpectedStream(c, dir.Path().string()) == stream);
    if (c.seen == Seen::kWhole) {
        EXPECT_TRUE(datfix::ReadFileBytes(At("avseq01.mpg")) == stream);
    }
    const int lsn = track_.firstLsn + damaged_;
    const std::vector<PassedRange> passed = {{track_.number, damaged_, damaged_, lsn, lsn}};
    EXPECT_EQ(c.seen == Seen::kPassedOver ? passed : std::vector<PassedRange>{}, report.passedOver);

    const TrackCheck check = CheckTrack(reader, track_, {});
    EXPECT_EQ(track_.Sectors(), check.sectors);
    const std::vector<SectorFault> faults = {{c.fault, damaged_, lsn, c.repaired}};
    EXPECT_EQ(faults, check.faults);
    // A sector passed over has no EDC to compare.
    EXPECT_EQ(track_.Sectors() - (c.seen == Seen::kPassedOver), check.edcsCompared);
}

// Spans that cut the damaged sector anywhere, its header in one and its
// EDC in the next, give what whole sectors give.
TEST_P(DamagedHeaders, SpansThatCutTheSectorGiveTheSameBytes) {
    const DamageCase& c = GetParam();
    DamagingReader reader(disc_->Reader(), track_.firstLsn + damaged_, c.damage);
    const auto read = [&](std::size_t chunk) {
        CDiscTrackSource source(reader, track_.number, track_.firstLsn, track_.lastLsn);
        source.JudgeHeaders();
        Bytes out(std::size_t(source.Size()));
        for (std::int64_t at = 0; at < source.Size();) {
            const std::int64_t got = source.ReadAt(
                at, out.data() + at, std::min<std::size_t>(chunk, std::size_t(source.Size() - at)));
            if (got <= 0) {
                ADD_FAILURE() << "read failed at " << at;
                break;
            }
            at += got;
        }
        EXPECT_EQ(std::size_t(c.seen == Seen::kPassedOver), source.PassedOver().size());
        return out;
    };
    const Bytes whole = read(32 * kSector);
    const std::size_t start = std::size_t(damaged_) * kSector;
    for (std::size_t chunk : {std::size_t(7001), start + 10, start + 20, start + 1000}) {
        SCOPED_TRACE(chunk);
        EXPECT_TRUE(whole == read(chunk));
    }
    // A mended sector is the sector as it was recorded.
    Bytes recorded(kSector);
    ASSERT_TRUE(disc_->Reader().ReadRaw(track_.firstLsn + damaged_, 1, recorded.data()));
    const Bytes seen(whole.begin() + std::ptrdiff_t(start),
                     whole.begin() + std::ptrdiff_t(start + kSector));
    if (c.seen == Seen::kWhole) {
        EXPECT_TRUE(recorded == seen);
    }
    if (c.seen == Seen::kPassedOver) {
        EXPECT_TRUE(Bytes(kSector, 0) == seen);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedHeaders, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
