#include "DiscImage.h"

#include <cdio/cdio.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "DiscLog.h"
#include "DiscSector.h"
#include "sevrin/Escape.h"

namespace sevrin::disc {

namespace {

// How far into a track the first MPEG pack is looked for: a Video CD track
// opens with a margin of a few dozen empty sectors.
constexpr int kKindScanSectors = 600;
constexpr int kKindScanBatch = 16;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string Extension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return Lower(path.substr(dot));
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The CUE sheet beside a BIN: same name, ".cue" or ".CUE".
std::string CueBeside(const std::string& bin) {
    const std::string stem = bin.substr(0, bin.size() - 4);
    for (const char* extension : {".cue", ".CUE", ".Cue"})
        if (IsFile(stem + extension))
            return stem + extension;
    return {};
}

TrackKind KindOf(CDiscReader& reader, const DiscTrack& track) {
    std::vector<std::uint8_t> buffer(kKindScanBatch * kRawSectorSize);
    const int end = std::min(track.Sectors(), kKindScanSectors);
    for (int at = 0; at < end; at += kKindScanBatch) {
        const int count = std::min(kKindScanBatch, end - at);
        if (!reader.ReadRaw(track.firstLsn + at, count, buffer.data()))
            continue;
        for (int i = 0; i < count; ++i) {
            switch (FirstPackKind(buffer.data() + std::size_t(i) * kRawSectorSize)) {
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

} // namespace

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

// Open's steps, each able to end it with an error.
class CDiscOpener {
public:
    CDiscOpener(std::string& error, DiscError* code) : error_(error), code_(code) {}

    std::unique_ptr<CDiscImage> Open(const std::string& path) {
        auto disc = std::unique_ptr<CDiscImage>(new CDiscImage);
        disc->path_ = path;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return Fail(DiscError::kCannotOpen,
                        path + ": cannot be opened: " + std::strerror(errno));
        driver_id_t driver = DRIVER_UNKNOWN;
        std::string source = path;
        const std::string extension = Extension(path);
        if (S_ISBLK(st.st_mode)) {
            disc->drive_ = true;
            driver = DRIVER_DEVICE;
        } else if (!S_ISREG(st.st_mode)) {
            return NotDisc(path);
        } else if (extension == ".cue") {
            driver = DRIVER_BINCUE;
        } else if (extension == ".bin") {
            source = CueBeside(path);
            if (source.empty())
                return Fail(DiscError::kNoCueBeside,
                            path + ": no CUE sheet beside this BIN (looked for " +
                                path.substr(0, path.size() - 4) + ".cue)");
            driver = DRIVER_BINCUE;
        } else if (extension == ".nrg") {
            driver = DRIVER_NRG;
        } else if (extension == ".toc") {
            driver = DRIVER_CDRDAO;
        } else {
            return NotDisc(path);
        }

        CCdioLogCapture log;
        // libcdio's BIN/CUE driver reads the BIN named after the CUE (the
        // usual layout), whatever its FILE line says.
        disc->cdio_ = cdio_open(source.c_str(), driver);
        if (!disc->cdio_) {
            // libcdio's messages quote the sheet's bytes.
            const std::string why = EscapeForDisplay(log.Text());
            return Fail(DiscError::kUnreadableImage,
                        source +
                            (disc->drive_ ? ": cannot be read as a CD drive"
                                          : ": cannot be read as a disc image") +
                            (why.empty() ? std::string() : " (" + why + ")"));
        }
        if (!ListTracks(*disc, source))
            return nullptr;
        if (!ChooseReader(*disc, source))
            return nullptr;
        disc->contents_ = ReadDiscContents(UserDataOf(*disc->reader_), disc->tracks_);
        for (auto& track : disc->tracks_)
            if (track.number != disc->tracks_.front().number &&
                cdio_get_track_format(disc->cdio_, track_t(track.number)) == TRACK_FORMAT_XA)
                track.kind = KindOf(*disc->reader_, track);
        return disc;
    }

private:
    std::unique_ptr<CDiscImage> Fail(DiscError code, std::string text) {
        error_ = std::move(text);
        if (code_)
            *code_ = code;
        return nullptr;
    }

    std::unique_ptr<CDiscImage> NotDisc(const std::string& path) {
        return Fail(DiscError::kNotDisc,
                    path + ": neither a disc image (.cue, .nrg, .toc, or a .bin with its .cue) "
                           "nor a CD drive");
    }

    bool ListTracks(CDiscImage& disc, const std::string& source) {
        const track_t first = cdio_get_first_track_num(disc.cdio_);
        const track_t count = cdio_get_num_tracks(disc.cdio_);
        if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) {
            Fail(DiscError::kUnreadableImage, source + ": has no readable table of tracks");
            return false;
        }
        bool mode2AfterFirst = false;
        for (int number = first; number < first + count; ++number) {
            DiscTrack track;
            track.number = number;
            track.name = DefaultTrackName(number);
            track.firstLsn = cdio_get_track_lsn(disc.cdio_, track_t(number));
            track.lastLsn = cdio_get_track_last_lsn(disc.cdio_, track_t(number));
            if (track.firstLsn == CDIO_INVALID_LSN || track.lastLsn == CDIO_INVALID_LSN ||
                track.lastLsn < track.firstLsn) {
                // An image's last track ends where its data file does.
                Fail(DiscError::kImageTooShort,
                     source + ": its data ends before track " + std::to_string(number) +
                         " (sector " + std::to_string(track.firstLsn) +
                         "): the image file is shorter than its table of tracks says");
                return false;
            }
            if (number != first &&
                cdio_get_track_format(disc.cdio_, track_t(number)) == TRACK_FORMAT_XA)
                mode2AfterFirst = true;
            disc.tracks_.push_back(track);
        }
        if (!mode2AfterFirst) {
            Fail(DiscError::kNoMode2Track,
                 source +
                     ": has no Mode 2 track after the first: not a Video CD or Super Video CD");
            return false;
        }
        return true;
    }

    // An image is read as it stands, after checking that its sectors carry
    // the addresses the table gives them (libcdio reads some layouts, such
    // as 2336-byte BIN sectors, from the wrong place). A drive is read with
    // READ CD, or by Mode 2 reads with sync and header rebuilt when it does
    // not take READ CD.
    bool ChooseReader(CDiscImage& disc, const std::string& source) {
        std::vector<std::uint8_t> sector(kRawSectorSize);
        const DiscTrack* probe = nullptr;
        for (const auto& track : disc.tracks_)
            if (track.number != disc.tracks_.front().number &&
                cdio_get_track_format(disc.cdio_, track_t(track.number)) == TRACK_FORMAT_XA) {
                probe = &track;
                break;
            }
        if (disc.drive_) {
            for (RawReadKind kind : {RawReadKind::kDriveReadCd, RawReadKind::kMode2Rebuilt}) {
                disc.reader_ = std::make_unique<CCdioReader>(disc.cdio_, kind);
                if (disc.reader_->ReadRaw(probe->firstLsn, 1, sector.data()))
                    return true;
            }
            // Keep READ CD: the sectors that can be read will be, the others
            // passed over and counted.
            disc.reader_ = std::make_unique<CCdioReader>(disc.cdio_, RawReadKind::kDriveReadCd);
            return true;
        }
        disc.reader_ =
            std::make_unique<CCdioReader>(disc.cdio_, RawReadKind::kImage, ImageFileOf(disc.cdio_));
        for (const auto& track : disc.tracks_) {
            if (track.number == disc.tracks_.front().number ||
                cdio_get_track_format(disc.cdio_, track_t(track.number)) != TRACK_FORMAT_XA)
                continue;
            for (int lsn : {track.firstLsn, track.lastLsn}) {
                if (!disc.reader_->ReadRaw(lsn, 1, sector.data())) {
                    Fail(DiscError::kUnreadableImage,
                         source + ": sector " + std::to_string(lsn) + " of track " +
                             std::to_string(track.number) + " cannot be read from the image");
                    return false;
                }
                if (!HasAddress(sector.data(), lsn)) {
                    Fail(DiscError::kMisplaced,
                         source + ": sector " + std::to_string(lsn) + " of track " +
                             std::to_string(track.number) +
                             " is not where the image's table puts it; this image layout "
                             "cannot be read raw");
                    return false;
                }
            }
        }
        if (cdio_get_driver_id(disc.cdio_) == DRIVER_BINCUE)
            ReadBinStraight(disc);
        return true;
    }

    // The file libcdio reads an image's sectors from (the BIN of a CUE).
    static std::optional<platform::FileId> ImageFileOf(CdIo_t* cdio) {
        const char* file = cdio_get_arg(cdio, "source");
        return file ? platform::File::OpenForReading(file).Identity() : std::nullopt;
    }

    // Reads a BIN/CUE image straight from the BIN that libcdio reads, when
    // that gives libcdio's bytes at the first and last sector of every
    // track; otherwise stays with libcdio's reads.
    static void ReadBinStraight(CDiscImage& disc) {
        const char* bin = cdio_get_arg(disc.cdio_, "source");
        if (!bin)
            return;
        auto direct = std::make_unique<CBinFileReader>(platform::File::OpenForReading(bin));
        std::vector<std::uint8_t> theirs(kRawSectorSize), ours(kRawSectorSize);
        for (const auto& track : disc.tracks_)
            for (int lsn : {track.firstLsn, track.lastLsn})
                if (!disc.reader_->ReadRaw(lsn, 1, theirs.data()) ||
                    !direct->ReadRaw(lsn, 1, ours.data()) || theirs != ours)
                    return;
        disc.reader_ = std::move(direct);
    }

    std::string& error_;
    DiscError* code_;
};

std::unique_ptr<CDiscImage> CDiscImage::Open(const std::string& path, std::string& error,
                                             DiscError* errorCode) {
    error.clear();
    if (errorCode)
        *errorCode = DiscError::kNone;
    return CDiscOpener(error, errorCode).Open(path);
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
