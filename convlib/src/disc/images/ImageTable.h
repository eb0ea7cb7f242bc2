#pragma once
// What every image reader turns its format into: the disc's tracks, each
// with its mode, its sector size and where its sectors lie in the image's
// data files.
#include <cstdint>
#include <string>
#include <vector>

#include "sevrin/CdSector.h"
#include "sevrin/DiscTypes.h"

namespace sevrin::disc::images {

enum class TrackMode { kMode2, kMode1, kAudio };

inline constexpr int kMaxTrackNumber = 99;
// Far more sectors than any disc has (about 20 GB of them): a table that
// says more is not believed, and no address or length overflows.
inline constexpr std::int64_t kMaxDiscSectors = 10'000'000;

struct DataFile {
    std::string spelled; // as the sheet names it
    std::string path;    // what is opened
    std::int64_t size = 0;
};

// A run of a track's sectors: stored in a data file, or not stored (a gap
// of zeros that the sheet adds).
struct Piece {
    int file = -1; // into ImageTable::files; -1: not stored
    std::int64_t offset = 0;
    std::int64_t sectors = 0;
};

struct ImageTrack {
    int number = 0;
    TrackMode mode = TrackMode::kMode2;
    int sectorSize = kSectorSize;
    // The track's sectors in disc order, its pregap first.
    std::vector<Piece> pieces;
    // Sectors before index 1, where the track's address is.
    std::int64_t pregap = 0;
    std::int64_t lsn = -1; // disc address of index 1; -1 until placed

    std::int64_t Sectors() const {
        std::int64_t total = 0;
        for (const Piece& piece : pieces)
            total += piece.sectors;
        return total;
    }
    // Address of the sector after its last.
    std::int64_t End() const { return lsn - pregap + Sectors(); }
    // The data file of its first stored sector at or after index 1, else
    // of its first stored one; -1 when none is stored.
    int MainFile() const;
};

struct ImageTable {
    std::vector<DataFile> files;
    std::vector<ImageTrack> tracks;
    // Said beside the disc's tracks: a data file found under another case,
    // a data file outside the sheet's folder.
    std::vector<std::string> notes;
};

// Where a sheet's data files are found; tests and fuzzers give their own.
class CFileLookup {
public:
    virtual ~CFileLookup() = default;
    // The file a sheet names; a failure when it is missing or no regular
    // file (its message without the sheet's name). notes get what the user
    // should know.
    virtual Result<DataFile> Find(const std::string& spelled, std::vector<std::string>& notes) = 0;
};

// Looks data files up from a sheet's folder: relative names from there
// (backslashes as folder separators), a name that is missing taken in
// another case when one file of the folder differs from it only in case.
// Absolute names and names outside the folder are taken, with a note.
class CFolderLookup final : public CFileLookup {
public:
    explicit CFolderLookup(std::string folder) : folder_(std::move(folder)) {}
    Result<DataFile> Find(const std::string& spelled, std::vector<std::string>& notes) override;

private:
    std::string folder_;
};

// A parser's result: success when it parsed, else the failure it recorded.
inline Result<void> ResultOf(bool parsed, Failure failure) {
    if (parsed)
        return {};
    return failure;
}

// The index of the file spelled so in table.files, looked up once.
int AddFile(ImageTable& table, CFileLookup& lookup, const std::string& spelled, Failure& error);

// Gives each track without an address the one after the previous track:
// the first track's index 1 is address 0.
void PlaceTracks(ImageTable& table);

// What every table must hold: tracks numbered 1 on, each with sectors
// from index 1 on, stored inside its data files, in increasing address order.
bool CheckTable(const ImageTable& table, Failure& error);

// "track 2", "MODE2/2336" and the like for messages.
std::string TrackText(int number);

// A path's folder ("." for a bare name, "/" for the root) and its last part.
std::string FolderOf(const std::string& path);
std::string BaseOf(const std::string& path);

// One run of sectors on the disc: from a data file or not stored (zeros).
struct Extent {
    std::int64_t lsn = 0;
    std::int64_t sectors = 0;
    int file = -1; // -1: not stored
    std::int64_t offset = 0;
    int sectorSize = kSectorSize;
    TrackMode mode = TrackMode::kMode2;
};

// The disc's sectors in address order, for the reader.
std::vector<Extent> ExtentsOf(const ImageTable& table);

// A track's first and last address: from its index 1 to the sector before
// the next track's, or for the last track to its last stored sector.
std::int64_t LastLsnOf(const ImageTable& table, std::size_t track);

} // namespace sevrin::disc::images
