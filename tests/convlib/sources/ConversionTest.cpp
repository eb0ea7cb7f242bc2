// Tracks of the vcdimager images converted as a front end converts them,
// against the DAT files of the same sectors through the library's exports;
// cancel requests reaching the call that runs; sectors a drive cannot read.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "DiscFixture.h"
#include "platform/Files.h"
#include "platform/Messages.h"
#include "sevrin/Sevrin.h"
#include "sevrin/SourceConversion.h"

using namespace sevrin::sources;
using datfix::Bytes;
using sevrin::disc::DiscTrack;
using sevtest::TempDir;
using sourcetest::DiscFixture;

namespace {

std::optional<Bytes> Output(const std::string& path) {
    if (!std::filesystem::exists(path))
        return std::nullopt;
    return datfix::ReadFileBytes(path);
}

// Keeps the reports of the calls, and asks for a cancel when one reaches
// a chosen percentage.
struct CancellingSink : sevrin::CProgressSink {
    unsigned at = 1000;
    std::function<void()> cancel;
    std::vector<unsigned> reports;
    void Report(std::uint8_t percent) override {
        reports.push_back(percent);
        if (percent >= at && cancel) {
            cancel();
            at = 1000;
        }
    }
};

class TrackConversion : public DiscFixture {
protected:
    void SetUp() override {
        DiscFixture::SetUp();
        sevtest::ResetLibraryState();
        platform::InstallMessagePump(nullptr, nullptr);
    }
    void TearDown() override { platform::InstallMessagePump(nullptr, nullptr); }

    // Entry of the named track of an image, through the test's catalog.
    const ConversionEntry& EntryOf(const std::string& image, const std::string& name) {
        auto listing = catalog_.Describe(At(image));
        EXPECT_TRUE(listing) << listing.Error().message;
        const auto entry =
            std::find_if(listing->entries.begin(), listing->entries.end(),
                         [&](const ConversionEntry& candidate) { return candidate.name == name; });
        EXPECT_NE(listing->entries.end(), entry);
        return *entry;
    }
    // The disc's track behind the entry, the disc being open.
    const DiscTrack& TrackOf(const std::string& image, const std::string& name) {
        const ConversionEntry& entry = EntryOf(image, name);
        return *catalog_.OpenDisc(entry.id.source)->FindTrack(entry.id.number);
    }
    // The track's sectors written as a DAT file into dir.
    EntryId DatOf(const std::string& bin, const ConversionEntry& entry, const TempDir& dir) {
        const DiscTrack* track = catalog_.OpenDisc(entry.id.source)->FindTrack(entry.id.number);
        const std::string path = dir / (entry.name + ".DAT");
        EXPECT_TRUE(sourcetest::WriteBytes(path, TrackAsDat(At(bin), *track)));
        return {path};
    }

    CSourceCatalog catalog_;
};

struct Case {
    const char* image;
    const char* bin;
    const char* track;
    const char* stream; // what went into vcdimager
};
const Case kCases[] = {
    {"vcd.cue", "vcd.bin", "AVSEQ01", "avseq01.mpg"},
    {"vcd.cue", "vcd.bin", "AVSEQ02", "avseq02.mpg"},
    {"svcd.cue", "svcd.bin", "AVSEQ01", "svcd01.mpg"},
};

} // namespace

TEST_F(TrackConversion, TracksGiveTheBytesOfTheirDatFiles) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.image) + " " + c.track);
        TempDir dir;
        const ConversionEntry& entry = EntryOf(c.image, c.track);
        const EntryId dat = DatOf(c.bin, entry, dir);
        CancellingSink progress;
        CSourceConverter converter(catalog_, &progress);

        ASSERT_EQ(1, converter.SysExtract(entry.id, dir / "track.mpg"));
        EXPECT_EQ(0, converter.LastErrorCode());
        ASSERT_TRUE(converter.LastTrack());
        EXPECT_EQ(entry.id.number, converter.LastTrack()->track);
        EXPECT_TRUE(converter.LastTrack()->passedOver.empty());
        EXPECT_FALSE(converter.LastTrack()->nothingRead);
        EXPECT_EQ(entry.sectors, converter.LastTrack()->sectorsRead);
        ASSERT_FALSE(progress.reports.empty());
        EXPECT_EQ(100u, progress.reports.back());
        EXPECT_TRUE(std::is_sorted(progress.reports.begin() + 1, progress.reports.end()));

        ASSERT_EQ(1, converter.SysExtract(dat, dir / "dat.mpg"));
        EXPECT_EQ(nullptr, converter.LastTrack());
        const auto stream = Output(dir / "track.mpg");
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream, Output(dir / "dat.mpg"));
        EXPECT_EQ(datfix::ReadFileBytes(At(c.stream)), *stream);

        ASSERT_EQ(1, converter.Convert(entry.id, OutputKind::kAudioVideo, dir / "track"));
        ASSERT_EQ(1, converter.Convert(dat, OutputKind::kAudioVideo, dir / "dat"));
        for (const char* extension : {".abs", ".vbs"}) {
            const auto fromTrack = Output(dir / (std::string("track") + extension));
            ASSERT_TRUE(fromTrack) << extension;
            EXPECT_GT(fromTrack->size(), 1000u);
            EXPECT_EQ(fromTrack, Output(dir / (std::string("dat") + extension))) << extension;
        }
        // One stream alone is the same stream.
        ASSERT_EQ(1, converter.Convert(entry.id, OutputKind::kVideo, dir / "video"));
        EXPECT_EQ(Output(dir / "track.vbs"), Output(dir / "video.vbs"));
        EXPECT_FALSE(Output(dir / "video.abs"));
    }
}

// An output name that leads to the file a track is read from is refused
// like one that leads to a DAT file (260), in every image format: the BIN
// of a CUE, a track's own file of a sheet of several, the NRG itself, the
// IMG of a CloneCD sheet, the MDF of an Alcohol one, a BIN alone. Each
// image is a copy, so that a fault here cannot spoil the shared fixtures.
TEST_F(TrackConversion, AnOutputThatIsTheImageIsRefusedInEveryFormat) {
    namespace fs = std::filesystem;
    std::vector<imgfix::Layout> layouts = sourcetest::TheImages().layouts;
    layouts.push_back({"vcd.cue", true, "vcd.bin"});
    for (const imgfix::Layout& layout : layouts) {
        SCOPED_TRACE(layout.sheet);
        TempDir dir;
        const fs::path sheet(layout.sheet);
        if (sheet.has_parent_path()) {
            fs::copy(At(sheet.parent_path()), dir / sheet.parent_path().string(),
                     fs::copy_options::recursive);
        } else {
            fs::copy_file(At(layout.sheet), dir / layout.sheet);
            fs::copy_file(At(layout.data), dir / layout.data);
        }
        const Bytes data = datfix::ReadFileBytes(dir / layout.data);
        fs::create_symlink(dir / layout.data, dir / "AVSEQ01.mpg");
        CSourceCatalog catalog;
        auto entry = catalog.Find({dir / layout.sheet, EntryKind::kTrack, 2});
        ASSERT_TRUE(entry) << entry.Error().message;
        EXPECT_EQ("AVSEQ01", entry->name);
        CSourceConverter converter(catalog, nullptr);
        EXPECT_EQ(0, converter.SysExtract(entry->id, dir / "AVSEQ01.mpg"));
        EXPECT_EQ(MPEGERR_CREATE, converter.LastErrorCode());
        EXPECT_EQ(platform::FileFailure::Cause::kIsSource, converter.LastFileFailure().cause);
        EXPECT_TRUE(data == datfix::ReadFileBytes(dir / layout.data));
        // The next track's file is no output of this one, nor is it spared.
        EXPECT_EQ(1, converter.SysExtract(entry->id, dir / "other.mpg"));
    }
}

TEST_F(TrackConversion, CancelReachesTheCallThatRunsAndNoOther) {
    TempDir dir;
    const ConversionEntry& entry = EntryOf("vcd.cue", "AVSEQ01");
    const EntryId dat = DatOf("vcd.bin", entry, dir);
    const Bytes whole = datfix::ReadFileBytes(At("avseq01.mpg"));
    CancellingSink progress;
    CSourceConverter converter(catalog_, &progress);
    progress.cancel = [&] { converter.Cancel(); };

    for (bool trackFirst : {true, false}) {
        SCOPED_TRACE(trackFirst ? "track cancelled" : "DAT file cancelled");
        const EntryId first = trackFirst ? entry.id : dat;
        // The stream's sectors lie in the first half of the track (the next
        // track's pregap ends it).
        progress.at = 20;
        ASSERT_EQ(1, converter.SysExtract(first, dir / "cut.mpg"));
        const auto cut = Output(dir / "cut.mpg");
        ASSERT_TRUE(cut);
        EXPECT_LT(cut->size(), whole.size());
        EXPECT_GT(cut->size(), 0u);
        // Neither side keeps a request for later.
        ASSERT_EQ(1, converter.SysExtract(dat, dir / "dat.mpg"));
        EXPECT_EQ(whole, Output(dir / "dat.mpg"));
        ASSERT_EQ(1, converter.SysExtract(entry.id, dir / "track.mpg"));
        EXPECT_EQ(whole, Output(dir / "track.mpg"));
    }
}

// A converter's calls keep their state in their own context: the exports'
// cancel flag and error code are not theirs, nor theirs the exports'.
TEST_F(TrackConversion, TheExportsShareNoStateWithAConverter) {
    TempDir dir;
    const ConversionEntry& entry = EntryOf("vcd.cue", "AVSEQ01");
    const EntryId dat = DatOf("vcd.bin", entry, dir);
    const Bytes whole = datfix::ReadFileBytes(At("avseq01.mpg"));
    CancellingSink progress;
    progress.cancel = DatMpgConvert_Cancel;
    progress.at = 20;
    CSourceConverter converter(catalog_, &progress);
    ASSERT_EQ(1, converter.SysExtract(entry.id, dir / "whole.mpg"));
    EXPECT_EQ(whole, Output(dir / "whole.mpg"));
    // The request the exports were given stops their next call at once.
    ASSERT_EQ(1, MCDDLL_MPEG1VCDSysExtractFromFile(dat.source.c_str(), (dir / "dat.mpg").c_str(),
                                                   nullptr));
    EXPECT_FALSE(Output(dir / "dat.mpg"));

    converter.Cancel();
    ASSERT_EQ(1, MCDDLL_MPEG1VCDSysExtractFromFile(dat.source.c_str(), (dir / "dat.mpg").c_str(),
                                                   nullptr));
    EXPECT_EQ(whole, Output(dir / "dat.mpg"));
    ASSERT_EQ(1, converter.SysExtract(entry.id, dir / "stopped.mpg"));
    EXPECT_FALSE(Output(dir / "stopped.mpg"));

    EXPECT_EQ(0, MCDDLL_MPEG1VCDSysExtractFromFile((dir / "gone.dat").c_str(),
                                                   (dir / "o.mpg").c_str(), nullptr));
    EXPECT_EQ(0, converter.SysExtract(EntryId{dir / "gone.dat"}, dir / "o.mpg"));
    EXPECT_EQ(MPEGERR_OPEN, converter.LastErrorCode());
    ASSERT_EQ(1, converter.SysExtract(dat, dir / "again.mpg"));
    EXPECT_EQ(MPEGERR_OPEN, MCDDLL_GetMPEGErrorCode());
    EXPECT_EQ(0, converter.LastErrorCode());
}

TEST_F(TrackConversion, RequestWithNothingRunningStopsTheNextCallOfEitherSide) {
    TempDir dir;
    const ConversionEntry& entry = EntryOf("vcd.cue", "AVSEQ02");
    const EntryId dat = DatOf("vcd.bin", entry, dir);
    const Bytes whole = datfix::ReadFileBytes(At("avseq02.mpg"));
    CSourceConverter converter(catalog_, nullptr);
    for (const EntryId& next : {entry.id, dat}) {
        SCOPED_TRACE(next.source);
        std::filesystem::remove(dir / "stopped.mpg");
        converter.Cancel();
        // Stopped at its first pass: before the first kept sector.
        ASSERT_EQ(1, converter.SysExtract(next, dir / "stopped.mpg"));
        EXPECT_FALSE(Output(dir / "stopped.mpg"));
        for (const EntryId& after : {entry.id, dat}) {
            ASSERT_EQ(1, converter.SysExtract(after, dir / "after.mpg"));
            EXPECT_EQ(whole, Output(dir / "after.mpg"));
        }
    }
}

TEST_F(TrackConversion, DiscsThatCannotBeOpenedFailAsSourcesThatCannotBe) {
    TempDir dir;
    CopyVideoCd(dir.Path().string(), "movie");
    CSourceConverter converter(catalog_, nullptr);
    const auto track = [&](const char* image, int number) {
        return EntryId{dir / image, EntryKind::kTrack, number};
    };
    const EntryId gone = track("gone.cue", 2);
    const EntryId noSuchTrack = track("movie.cue", 7);
    for (const EntryId& id : {gone, noSuchTrack}) {
        SCOPED_TRACE(id.source);
        // The failed call ends a request made before it, as the library's
        // calls do.
        converter.Cancel();
        EXPECT_EQ(0, converter.SysExtract(id, dir / "o.mpg"));
        EXPECT_EQ(MPEGERR_OPEN, converter.LastErrorCode());
        EXPECT_FALSE(converter.LastSourceFailure().message.empty());
        EXPECT_TRUE(converter.LastTrack());
        EXPECT_FALSE(Output(dir / "o.mpg"));
        ASSERT_EQ(1, converter.SysExtract(track("movie.cue", 3), dir / "o.mpg"));
        EXPECT_EQ(datfix::ReadFileBytes(At("avseq02.mpg")), Output(dir / "o.mpg"));
        EXPECT_TRUE(converter.LastSourceFailure().message.empty());
        std::filesystem::remove(dir / "o.mpg");
    }
    EXPECT_EQ(0, converter.SysExtract(gone, dir / "o.mpg"));
    EXPECT_NE(std::string::npos, converter.LastSourceFailure().message.find("gone.cue"))
        << converter.LastSourceFailure().message;
    // An output that cannot be created is the library's code, as for a DAT.
    EXPECT_EQ(0, converter.SysExtract(track("movie.cue", 2), dir / "no/o.mpg"));
    EXPECT_EQ(MPEGERR_CREATE, converter.LastErrorCode());
}

namespace {

// A drive that fails on chosen sectors: failures[lsn] reads fail before
// one succeeds (-1: all fail). Reads go to the image otherwise.
class FailingDrive : public sevrin::disc::CDiscReader {
public:
    explicit FailingDrive(sevrin::disc::CDiscReader& image) : image_(image) {}
    bool ReadRaw(int lsn, int count, std::uint8_t* out) override {
        ++reads;
        bool failed = false;
        for (int i = 0; i < count; ++i)
            if (auto it = failures.find(lsn + i); it != failures.end() && it->second != 0) {
                if (it->second > 0 && count == 1)
                    --it->second;
                failed = true;
            }
        if (failed) {
            ++failedReads;
            return false;
        }
        return image_.ReadRaw(lsn, count, out);
    }
    bool Spins() const override { return true; }
    std::map<int, int> failures;
    int reads = 0;
    int failedReads = 0;

private:
    sevrin::disc::CDiscReader& image_;
};

struct CountedWaits {
    int count = 0;
    sevrin::disc::RetryPolicy Policy(int attempts) {
        sevrin::disc::RetryPolicy policy;
        policy.attempts = attempts;
        policy.wait = std::chrono::milliseconds(5);
        policy.sleep = [this](std::chrono::milliseconds) { ++count; };
        return policy;
    }
};

} // namespace

// An image's track goes to the walk in spans as long as the reader's
// buffer asks for, each sector counted once, not in batches of sectors.
TEST_F(TrackConversion, ImageTracksAreReadInSpansAndEachSectorCountsOnce) {
    struct Counting : sevrin::disc::CDiscReader {
        explicit Counting(sevrin::disc::CDiscReader& image) : image_(image) {}
        bool ReadRaw(int lsn, int count, std::uint8_t* out) override {
            ++raw;
            return image_.ReadRaw(lsn, count, out);
        }
        bool ReadBytes(int lsn, std::size_t within, std::size_t count, std::uint8_t* out) override {
            ++spans;
            return image_.ReadBytes(lsn, within, count, out);
        }
        int raw = 0, spans = 0;
        sevrin::disc::CDiscReader& image_;
    };
    TempDir dir;
    const DiscTrack& track = TrackOf("vcd.cue", "AVSEQ01");
    Counting reader(catalog_.OpenDisc(At("vcd.cue"))->Reader());
    TrackReport report;
    sevrin::CallContext call;
    ASSERT_EQ(1, ConvertTrack(reader, track, dir / "track.mpg", call, OutputKind::kSystemStream, {},
                              &report));
    EXPECT_EQ(0, reader.raw);
    EXPECT_GT(reader.spans, 0);
    EXPECT_EQ(track.Sectors(), report.sectorsRead);
    EXPECT_EQ(Output(dir / "track.mpg"), datfix::ReadFileBytes(At("avseq01.mpg")));
}

TEST_F(TrackConversion, SectorsThatCannotBeReadArePassedOverAndReported) {
    TempDir dir;
    const DiscTrack& track = TrackOf("vcd.cue", "AVSEQ01");
    FailingDrive drive(catalog_.OpenDisc(At("vcd.cue"))->Reader());
    const std::set<int> bad = {track.firstLsn + 40, track.firstLsn + 41, track.firstLsn + 42,
                               track.firstLsn + 200};
    for (int lsn : bad)
        drive.failures[lsn] = -1;
    // One more that gives in at its second try.
    drive.failures[track.firstLsn + 100] = 1;
    CountedWaits waits;
    TrackReport report;
    sevrin::CallContext call;
    ASSERT_EQ(1, ConvertTrack(drive, track, dir / "track.mpg", call, OutputKind::kSystemStream,
                              waits.Policy(3), &report));
    EXPECT_EQ(0, call.error);
    const int first = track.firstLsn;
    const std::vector<PassedRange> expected = {{track.number, 40, 42, first + 40, first + 42},
                                               {track.number, 200, 200, first + 200, first + 200}};
    EXPECT_EQ(expected, report.passedOver);
    EXPECT_FALSE(report.nothingRead);
    EXPECT_FALSE(report.cancelled);
    // Two waits for each bad sector, one for the sector that gave in.
    EXPECT_EQ(2 * int(bad.size()) + 1, waits.count);

    // The walk passes over them as over damaged sectors of a DAT file.
    Bytes dat = TrackAsDat(At("vcd.bin"), track);
    for (int lsn : bad)
        std::fill_n(dat.begin() + 44 + std::ptrdiff_t(lsn - track.firstLsn) * 2352, 2352, 0);
    ASSERT_TRUE(sourcetest::WriteBytes(dir / "damaged.dat", dat));
    ASSERT_EQ(1, MCDDLL_MPEG1VCDSysExtractFromFile((dir / "damaged.dat").c_str(),
                                                   (dir / "dat.mpg").c_str(), nullptr));
    const auto stream = Output(dir / "track.mpg");
    ASSERT_TRUE(stream);
    EXPECT_EQ(Output(dir / "dat.mpg"), stream);
    EXPECT_LT(stream->size(), datfix::ReadFileBytes(At("avseq01.mpg")).size());
}

TEST_F(TrackConversion, TrackOfWhichNothingCanBeReadFails) {
    TempDir dir;
    const DiscTrack& track = TrackOf("vcd.cue", "AVSEQ02");
    FailingDrive drive(catalog_.OpenDisc(At("vcd.cue"))->Reader());
    for (int lsn = track.firstLsn; lsn <= track.lastLsn; ++lsn)
        drive.failures[lsn] = -1;
    CountedWaits waits;
    for (OutputKind output : {OutputKind::kSystemStream, OutputKind::kAudioVideo}) {
        SCOPED_TRACE(int(output));
        TrackReport report;
        sevrin::CallContext call;
        EXPECT_EQ(0, ConvertTrack(drive, track, dir / "o", call, output, waits.Policy(1), &report));
        EXPECT_EQ(MPEGERR_READ, call.error);
        EXPECT_TRUE(report.nothingRead);
        ASSERT_EQ(1u, report.passedOver.size());
        EXPECT_EQ(track.Sectors(), report.passedOver[0].Count());
        EXPECT_EQ(0, report.sectorsRead);
        EXPECT_TRUE(dir.Files().empty());
    }
}

// A track call that fails for a reason other than a file (a drive that
// reads nothing, a track the disc does not have) shows no file failure,
// not the one an earlier call left.
TEST_F(TrackConversion, ATrackFailingForNoFileShowsNoEarlierFileFailure) {
    TempDir dir;
    const ConversionEntry& entry = EntryOf("vcd.cue", "AVSEQ02");
    const EntryId dat = DatOf("vcd.bin", entry, dir);
    const DiscTrack& track = TrackOf("vcd.cue", "AVSEQ02");
    FailingDrive drive(catalog_.OpenDisc(At("vcd.cue"))->Reader());
    for (int lsn = track.firstLsn; lsn <= track.lastLsn; ++lsn)
        drive.failures[lsn] = -1;
    CSourceConverter converter(catalog_, nullptr);
    CountedWaits waits;
    const std::function<platform::FileFailure()> trackCalls[] = {
        [&] {
            sevrin::CallContext call;
            EXPECT_EQ(0, ConvertTrack(drive, track, dir / "o.mpg", call, OutputKind::kSystemStream,
                                      waits.Policy(1), nullptr));
            return call.fileFailure;
        },
        [&] {
            EntryId missing = entry.id;
            missing.number = 99;
            EXPECT_EQ(0, converter.SysExtract(missing, dir / "o.mpg"));
            return converter.LastFileFailure();
        },
    };
    for (const auto& call : trackCalls) {
        ASSERT_EQ(0, converter.SysExtract(dat, dir / "no-such-folder/o.mpg"));
        ASSERT_EQ(platform::FileFailure::Op::kCreate, converter.LastFileFailure().op);
        const platform::FileFailure failure = call();
        EXPECT_EQ(platform::FileFailure::Op::kNone, failure.op);
        EXPECT_TRUE(failure.path.empty());
    }
}

TEST_F(TrackConversion, WaitsBetweenTriesKeepTheWindowAliveAndEndAtACancel) {
    TempDir dir;
    const DiscTrack& track = TrackOf("vcd.cue", "AVSEQ02");
    FailingDrive drive(catalog_.OpenDisc(At("vcd.cue"))->Reader());
    for (int lsn = track.firstLsn + 10; lsn <= track.lastLsn; ++lsn)
        drive.failures[lsn] = -1;

    // The pump runs while the source waits to try a sector again: the user
    // clicks Cancel there.
    sevrin::CCancelToken cancel;
    struct Pump {
        FailingDrive* drive;
        sevrin::CCancelToken* cancel;
        int drainsAfterFailure = 0;
        int readsAtCancel = -1;
        static void Run(void* self) {
            auto* pump = static_cast<Pump*>(self);
            if (pump->drive->failedReads == 0 || pump->readsAtCancel >= 0)
                return;
            if (++pump->drainsAfterFailure == 3) {
                pump->readsAtCancel = pump->drive->reads;
                pump->cancel->Request();
            }
        }
    } pump{&drive, &cancel};
    platform::InstallMessagePump(&Pump::Run, &pump);

    sevrin::disc::RetryPolicy slow;
    slow.attempts = 4;
    slow.wait = std::chrono::seconds(60);
    TrackReport report;
    const auto began = std::chrono::steady_clock::now();
    sevrin::CallContext call{nullptr, &cancel};
    EXPECT_EQ(1, ConvertTrack(drive, track, dir / "o.mpg", call, OutputKind::kSystemStream, slow,
                              &report));
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(0, call.error);
    EXPECT_TRUE(report.cancelled);
    // Not one of the 60 s waits was waited out, and no sector was read any
    // more once the request came.
    EXPECT_LT(took, std::chrono::seconds(30));
    EXPECT_EQ(pump.readsAtCancel, drive.reads);
    // The next call reads again.
    drive.failures.clear();
    EXPECT_EQ(1, ConvertTrack(drive, track, dir / "o.mpg", call, OutputKind::kSystemStream, slow,
                              &report));
    EXPECT_EQ(datfix::ReadFileBytes(At("avseq02.mpg")), Output(dir / "o.mpg"));
}

// The time a disc spends on unreadable sectors is the disc's, whichever of
// its tracks spends it: the converter hands every conversion of the disc
// the disc's budget. The BIN is cut inside the last track after the disc
// was opened, as a disc taken out of its drive.
TEST_F(TrackConversion, TheDiscsTracksSpendOneBudget) {
    TempDir dir;
    CopyVideoCd(dir.Path().string(), "movie");
    auto listing = catalog_.Describe(dir / "movie.cue");
    ASSERT_TRUE(listing) << listing.Error().message;
    const ConversionEntry& last = listing->entries.back();
    sevrin::disc::CDiscImage* disc = catalog_.OpenDisc(last.id.source);
    ASSERT_TRUE(disc);
    const DiscTrack& track = *disc->FindTrack(last.id.number);
    std::filesystem::resize_file(dir / "movie.bin",
                                 std::uintmax_t(track.firstLsn + 100) * datfix::kSectorSize);

    // Each look at the clock takes a millisecond.
    sevrin::disc::RetryPolicy policy;
    auto ticks = std::make_shared<std::int64_t>(0);
    policy.clock = [ticks] { return std::chrono::milliseconds(++*ticks); };
    CSourceConverter converter(catalog_, nullptr);
    converter.SetRetryPolicy(policy);
    ASSERT_EQ(1, converter.SysExtract(last.id, dir / "cut.mpg"));
    ASSERT_TRUE(converter.LastTrack());
    ASSERT_EQ(1u, converter.LastTrack()->passedOver.size());
    EXPECT_EQ(track.Sectors() - 100, converter.LastTrack()->passedOver[0].Count());
    const auto spent = disc->Budget().spent;
    EXPECT_GT(spent, std::chrono::milliseconds(0));
    ASSERT_EQ(1, converter.SysExtract(last.id, dir / "cut.mpg"));
    EXPECT_GT(disc->Budget().spent, spent);
}
