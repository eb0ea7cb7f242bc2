#include "DiscImage.h"

#include <cdio/cdio.h>
#include <cdio/iso9660.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "DiscLog.h"
#include "DiscSector.h"
#include "VcdFiles.h"
#include "images/ImageFiles.h"
#include "images/SheetText.h"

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

std::string TrackName(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "TRACK%02d", number);
    return name;
}

// "AVSEQ01.DAT;1" -> "AVSEQ01" when it has the extension wanted.
std::string MpegFileName(const char* isoName, const char* extension) {
    std::string name = isoName ? isoName : "";
    if (const auto version = name.find(';'); version != std::string::npos)
        name.erase(version);
    const auto dot = name.find('.');
    if (dot == std::string::npos || Lower(name.substr(dot)) != extension)
        return {};
    name.erase(dot);
    return name;
}

// Names tracks after the MPEG files of the disc's file system.
void NameFromFileSystem(CdIo_t* cdio, std::vector<DiscTrack>& tracks) {
    struct Folder {
        const char* path;
        const char* extension;
    };
    for (const Folder folder : {Folder{"/MPEGAV", ".dat"}, Folder{"/MPEG2", ".mpg"}}) {
        CdioISO9660FileList_t* entries = iso9660_fs_readdir(cdio, folder.path);
        if (!entries)
            continue;
        for (CdioListNode_t* node = _cdio_list_begin(entries); node;
             node = _cdio_list_node_next(node)) {
            const auto* st = static_cast<const iso9660_stat_t*>(_cdio_list_node_data(node));
            if (!st || st->type != iso9660_stat_s::_STAT_FILE)
                continue;
            const std::string name = MpegFileName(st->filename, folder.extension);
            if (name.empty())
                continue;
            for (auto& track : tracks)
                if (int(st->lsn) >= track.firstLsn && int(st->lsn) <= track.lastLsn)
                    track.name = name;
        }
        iso9660_filelist_free(entries);
    }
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

// Names tracks after the MPEG files of the disc's file system, read
// through our own reader.
void NameFromFiles(const std::vector<VcdFile>& files, std::vector<DiscTrack>& tracks) {
    for (const VcdFile& file : files)
        for (auto& track : tracks)
            if (file.lsn >= track.firstLsn && file.lsn <= track.lastLsn)
                track.name = file.name;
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
                        images::Escaped(path) + ": cannot be opened: " + std::strerror(errno));
        if (S_ISBLK(st.st_mode))
            return OpenDrive(std::move(disc), path);
        if (!S_ISREG(st.st_mode) || !images::IsImageName(path))
            return NotDisc(path);
        return OpenImage(std::move(disc), path);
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
                    images::Escaped(path) +
                        ": neither a disc image (.cue, .toc, .nrg, .ccd, .mds, .bin, .img) "
                        "nor a CD drive");
    }

    std::unique_ptr<CDiscImage> OpenImage(std::unique_ptr<CDiscImage> disc,
                                          const std::string& path) {
        images::OpenedImage image;
        std::string text;
        DiscError code = DiscError::kNone;
        if (!images::OpenImageFile(path, image, text, code))
            return Fail(code, text);
        const std::vector<VcdFile> files = FindVcdFiles(*image.reader);
        if (image.lone) {
            std::vector<int> starts;
            for (const VcdFile& file : files)
                starts.push_back(file.lsn);
            if (!images::PlaceLoneTracks(starts, image, text))
                return Fail(DiscError::kNoMode2Track, text);
        }
        bool mode2AfterFirst = false;
        for (std::size_t i = 0; i < image.table.tracks.size(); ++i) {
            const images::ImageTrack& from = image.table.tracks[i];
            DiscTrack track;
            track.number = from.number;
            track.name = TrackName(from.number);
            track.firstLsn = int(from.lsn);
            track.lastLsn = int(images::LastLsnOf(image.table, i));
            if (i > 0 && from.mode == images::TrackMode::kMode2)
                mode2AfterFirst = true;
            disc->tracks_.push_back(track);
        }
        if (!mode2AfterFirst)
            return Fail(
                DiscError::kNoMode2Track,
                images::Escaped(path) +
                    ": has no Mode 2 track after the first: not a Video CD or Super Video CD");
        NameFromFiles(files, disc->tracks_);
        disc->notes_ = std::move(image.table.notes);
        disc->reader_ = std::move(image.reader);
        for (std::size_t i = 1; i < disc->tracks_.size(); ++i)
            if (image.table.tracks[i].mode == images::TrackMode::kMode2)
                disc->tracks_[i].kind = KindOf(*disc->reader_, disc->tracks_[i]);
        return disc;
    }

    std::unique_ptr<CDiscImage> OpenDrive(std::unique_ptr<CDiscImage> disc,
                                          const std::string& path) {
        disc->drive_ = true;
        CCdioLogCapture log;
        disc->cdio_ = cdio_open(path.c_str(), DRIVER_DEVICE);
        if (!disc->cdio_) {
            const std::string why = log.Text();
            return Fail(DiscError::kUnreadableImage,
                        images::Escaped(path) + ": cannot be read as a CD drive" +
                            (why.empty() ? std::string() : " (" + images::Escaped(why) + ")"));
        }
        if (!ListTracks(*disc, path))
            return nullptr;
        NameFromFileSystem(disc->cdio_, disc->tracks_);
        ChooseDriveReader(*disc);
        for (auto& track : disc->tracks_)
            if (track.number != disc->tracks_.front().number &&
                cdio_get_track_format(disc->cdio_, track_t(track.number)) == TRACK_FORMAT_XA)
                track.kind = KindOf(*disc->reader_, track);
        return disc;
    }

    bool ListTracks(CDiscImage& disc, const std::string& source) {
        const track_t first = cdio_get_first_track_num(disc.cdio_);
        const track_t count = cdio_get_num_tracks(disc.cdio_);
        if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) {
            Fail(DiscError::kUnreadableImage,
                 images::Escaped(source) + ": has no readable table of tracks");
            return false;
        }
        bool mode2AfterFirst = false;
        for (int number = first; number < first + count; ++number) {
            DiscTrack track;
            track.number = number;
            track.name = TrackName(number);
            track.firstLsn = cdio_get_track_lsn(disc.cdio_, track_t(number));
            track.lastLsn = cdio_get_track_last_lsn(disc.cdio_, track_t(number));
            if (track.firstLsn == CDIO_INVALID_LSN || track.lastLsn == CDIO_INVALID_LSN ||
                track.lastLsn < track.firstLsn) {
                Fail(DiscError::kUnreadableImage,
                     images::Escaped(source) + ": the disc's table of tracks has no place for " +
                         "track " + std::to_string(number));
                return false;
            }
            if (number != first &&
                cdio_get_track_format(disc.cdio_, track_t(number)) == TRACK_FORMAT_XA)
                mode2AfterFirst = true;
            disc.tracks_.push_back(track);
        }
        if (!mode2AfterFirst) {
            Fail(DiscError::kNoMode2Track,
                 images::Escaped(source) +
                     ": has no Mode 2 track after the first: not a Video CD or Super Video CD");
            return false;
        }
        return true;
    }

    // A drive is read with READ CD, or by Mode 2 reads with sync and header
    // rebuilt when it does not take READ CD.
    static void ChooseDriveReader(CDiscImage& disc) {
        std::vector<std::uint8_t> sector(kRawSectorSize);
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

std::unique_ptr<CDiscTrackSource> CDiscImage::MakeTrackSource(const DiscTrack& track,
                                                              RetryPolicy retry) {
    if (!retry.budget)
        retry.budget = &budget_;
    return std::make_unique<CDiscTrackSource>(*reader_, track.number, track.firstLsn, track.lastLsn,
                                              std::move(retry));
}

} // namespace sevrin::disc
