#include "DiscImage.h"

#include <cdio/cdio.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "DiscLog.h"
#include "DiscSector.h"
#include "IsoFileSystem.h"
#include "images/ImageFiles.h"
#include "sevrin/Escape.h"
#include "sevrin/SourceNames.h"

namespace sevrin::disc {

namespace {

// How far the first MPEG pack is looked for: a Video CD track opens with a
// margin of a few dozen empty sectors.
constexpr int kKindScanSectors = 600;
constexpr int kKindScanBatch = 16;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Where the MPEG files of a disc's file system begin: MPEGAV/*.DAT and
// MPEG2/*.MPG, in address order.
std::vector<int> MpegFileStarts(CDiscReader& reader) {
    std::vector<int> starts;
    IsoVolume volume;
    if (ReadIsoVolume(UserDataOf(reader), volume) != IsoStatus::kOk)
        return starts;
    for (const auto& [folder, extension] :
         {std::pair{"MPEGAV", ".DAT"}, std::pair{"MPEG2", ".MPG"}})
        if (const IsoFolder* found = volume.Folder(folder))
            for (const IsoFile& file : found->files) {
                const std::string name = Lower(file.name);
                if (!file.folder && name.size() > 4 &&
                    name.compare(name.size() - 4, 4, Lower(extension)) == 0)
                    starts.push_back(file.lsn);
            }
    std::sort(starts.begin(), starts.end());
    return starts;
}

TrackKind KindOf(CDiscReader& reader, const DiscTrack& track) {
    return TrackKindOfFirstPack(track.Sectors(), [&](int index, int count, std::uint8_t* out) {
        return reader.ReadRaw(track.firstLsn + index, count, out);
    });
}

} // namespace

TrackKind TrackKindOfFirstPack(int sectors, const SectorRunRead& read) {
    std::vector<std::uint8_t> buffer(std::size_t(kKindScanBatch) * kSectorSize);
    const int end = std::min(sectors, kKindScanSectors);
    for (int at = 0; at < end; at += kKindScanBatch) {
        const int count = std::min(kKindScanBatch, end - at);
        if (!read(at, count, buffer.data()))
            continue;
        for (int i = 0; i < count; ++i) {
            switch (FirstPackKind(buffer.data() + std::size_t(i) * kSectorSize)) {
            case PackKind::kMpeg1:
                return TrackKind::kVideoCd;
            case PackKind::kMpeg2:
                return TrackKind::kSuperVideoCd;
            case PackKind::kNone:
                break;
            }
        }
    }
    return TrackKind::kNone;
}

const char* TrackKindName(TrackKind kind) {
    switch (kind) {
    case TrackKind::kVideoCd:
        return "Video CD";
    case TrackKind::kSuperVideoCd:
        return "Super Video CD";
    case TrackKind::kNone:
        break;
    }
    return "none";
}

// Open's steps, each able to end it with a failure.
class CDiscOpener {
public:
    using Opened = Result<std::unique_ptr<CDiscImage>>;

    static Opened Open(const std::string& path) {
        auto disc = std::unique_ptr<CDiscImage>(new CDiscImage);
        disc->path_ = path;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return Fail(DiscError::kCannotOpen,
                        EscapeForDisplay(path) + ": cannot be opened: " + std::strerror(errno));
        if (S_ISBLK(st.st_mode))
            return OpenDrive(std::move(disc), path);
        if (!S_ISREG(st.st_mode) || !sources::IsImageName(path))
            return NotDisc(path);
        return OpenImage(std::move(disc), path);
    }

private:
    static Failure Fail(DiscError code, std::string text) { return {code, std::move(text)}; }

    static Failure NotDisc(const std::string& path) {
        return Fail(DiscError::kNotDisc, EscapeForDisplay(path) + ": neither a disc image (" +
                                             sources::ImageExtensionList(", ") +
                                             ") nor a CD drive");
    }

    static Opened OpenImage(std::unique_ptr<CDiscImage> disc, const std::string& path) {
        images::OpenedImage image;
        if (Result<void> opened = images::OpenImageFile(path, image); !opened)
            return opened.Error();
        if (image.lone)
            if (Result<void> placed = images::PlaceLoneTracks(MpegFileStarts(*image.reader), image);
                !placed)
                return placed.Error();
        bool mode2AfterFirst = false;
        for (std::size_t i = 0; i < image.table.tracks.size(); ++i) {
            const images::ImageTrack& from = image.table.tracks[i];
            DiscTrack track;
            track.number = from.number;
            track.name = DefaultTrackName(from.number);
            track.firstLsn = int(from.lsn);
            track.lastLsn = int(images::LastLsnOf(image.table, i));
            if (i > 0 && from.mode == images::TrackMode::kMode2)
                mode2AfterFirst = true;
            disc->tracks_.push_back(track);
        }
        if (!mode2AfterFirst)
            return Fail(
                DiscError::kNoMode2Track,
                EscapeForDisplay(path) +
                    ": has no Mode 2 track after the first: not a Video CD or Super Video CD");
        disc->notes_ = std::move(image.table.notes);
        disc->reader_ = std::move(image.reader);
        disc->contents_ = ReadDiscContents(UserDataOf(*disc->reader_), disc->tracks_, true);
        for (std::size_t i = 1; i < disc->tracks_.size(); ++i)
            if (image.table.tracks[i].mode == images::TrackMode::kMode2)
                disc->tracks_[i].kind = KindOf(*disc->reader_, disc->tracks_[i]);
        return disc;
    }

    static Opened OpenDrive(std::unique_ptr<CDiscImage> disc, const std::string& path) {
        disc->drive_ = true;
        CCdioLogCapture log;
        disc->cdio_ = cdio_open(path.c_str(), DRIVER_DEVICE);
        if (!disc->cdio_) {
            const std::string why = log.Text();
            return Fail(DiscError::kUnreadableImage,
                        EscapeForDisplay(path) + ": cannot be read as a CD drive" +
                            (why.empty() ? std::string() : " (" + EscapeForDisplay(why) + ")"));
        }
        if (Result<void> listed = ListTracks(*disc, path); !listed)
            return listed.Error();
        ChooseDriveReader(*disc);
        disc->contents_ = ReadDiscContents(UserDataOf(*disc->reader_), disc->tracks_);
        for (auto& track : disc->tracks_)
            if (track.number != disc->tracks_.front().number &&
                cdio_get_track_format(disc->cdio_, track_t(track.number)) == TRACK_FORMAT_XA)
                track.kind = KindOf(*disc->reader_, track);
        return disc;
    }

    static Result<void> ListTracks(CDiscImage& disc, const std::string& source) {
        const track_t first = cdio_get_first_track_num(disc.cdio_);
        const track_t count = cdio_get_num_tracks(disc.cdio_);
        if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0)
            return Fail(DiscError::kUnreadableImage,
                        EscapeForDisplay(source) + ": has no readable table of tracks");
        bool mode2AfterFirst = false;
        for (int number = first; number < first + count; ++number) {
            DiscTrack track;
            track.number = number;
            track.name = DefaultTrackName(number);
            track.firstLsn = cdio_get_track_lsn(disc.cdio_, track_t(number));
            track.lastLsn = cdio_get_track_last_lsn(disc.cdio_, track_t(number));
            if (track.firstLsn == CDIO_INVALID_LSN || track.lastLsn == CDIO_INVALID_LSN ||
                track.lastLsn < track.firstLsn)
                return Fail(DiscError::kUnreadableImage,
                            EscapeForDisplay(source) +
                                ": the disc's table of tracks has no place for track " +
                                std::to_string(number));
            if (number != first &&
                cdio_get_track_format(disc.cdio_, track_t(number)) == TRACK_FORMAT_XA)
                mode2AfterFirst = true;
            disc.tracks_.push_back(track);
        }
        if (!mode2AfterFirst)
            return Fail(
                DiscError::kNoMode2Track,
                EscapeForDisplay(source) +
                    ": has no Mode 2 track after the first: not a Video CD or Super Video CD");
        return {};
    }

    // A drive is read with READ CD, or by Mode 2 reads with sync and header
    // rebuilt when it does not take READ CD.
    static void ChooseDriveReader(CDiscImage& disc) {
        std::vector<std::uint8_t> sector(kSectorSize);
        const DiscTrack* probe = nullptr;
        for (const auto& track : disc.tracks_)
            if (track.number != disc.tracks_.front().number &&
                cdio_get_track_format(disc.cdio_, track_t(track.number)) == TRACK_FORMAT_XA) {
                probe = &track;
                break;
            }
        for (RawReadKind kind : {RawReadKind::kDriveReadCd, RawReadKind::kMode2Rebuilt}) {
            disc.reader_ = std::make_unique<CCdioReader>(disc.cdio_, kind);
            if (probe && disc.reader_->ReadRaw(probe->firstLsn, 1, sector.data()))
                return;
        }
        // Keep READ CD: the sectors that can be read will be, the others
        // passed over and counted.
        disc.reader_ = std::make_unique<CCdioReader>(disc.cdio_, RawReadKind::kDriveReadCd);
    }
};

Result<std::unique_ptr<CDiscImage>> CDiscImage::Open(const std::string& path) {
    return CDiscOpener::Open(path);
}

CDiscImage::~CDiscImage() {
    reader_.reset();
    if (cdio_)
        cdio_destroy(cdio_);
}

const DiscTrack* CDiscImage::FindTrack(int number) const {
    for (const auto& track : tracks_)
        if (track.number == number)
            return &track;
    return nullptr;
}

std::string CDiscImage::TrackFileName(int number) const {
    for (const auto& file : contents_.trackFiles)
        if (file.track == number)
            return file.name;
    return {};
}

std::vector<std::string> CDiscImage::TrackFileNames(int number) const {
    std::vector<std::string> names;
    for (const auto& file : contents_.trackFiles)
        if (file.track == number)
            names.push_back(file.name);
    return names;
}

const SegmentItem* CDiscImage::FindSegment(int number) const {
    for (const auto& item : contents_.segments)
        if (item.number == number)
            return &item;
    return nullptr;
}

DiscTrack CDiscImage::SegmentRun(const SegmentItem& item) const {
    DiscTrack run;
    run.number = tracks_.front().number;
    run.name = item.name;
    run.kind = tracks_.front().kind;
    run.firstLsn = item.firstLsn;
    run.lastLsn = item.LastLsn();
    return run;
}

std::unique_ptr<CDiscTrackSource> CDiscImage::MakeSegmentSource(const SegmentItem& item,
                                                                RetryPolicy retry) {
    const DiscTrack run = SegmentRun(item);
    auto source = std::make_unique<CDiscTrackSource>(*reader_, run.number, run.firstLsn,
                                                     run.lastLsn, std::move(retry));
    source->SetRule(KeptRule::kSegmentItem);
    return source;
}

std::unique_ptr<CDiscTrackSource> CDiscImage::MakeTrackSource(const DiscTrack& track,
                                                              RetryPolicy retry) {
    if (!retry.budget)
        retry.budget = &budget_;
    return std::make_unique<CDiscTrackSource>(*reader_, track.number, track.firstLsn, track.lastLsn,
                                              std::move(retry));
}

} // namespace sevrin::disc
