// Arbitrary bytes as an image sheet or table (the format chosen at build
// time), every data file it names found with a fixed size: the parser
// refuses or gives a table whose every track lies inside its files.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "images/ImageTable.h"
#include "images/Sheets.h"

using namespace sevrin::disc;
using namespace sevrin::disc::images;

namespace {

constexpr std::int64_t kFileSize = 1200 * 2352;

class SizedFiles final : public CFileLookup {
public:
    explicit SizedFiles(std::int64_t size) : size_(size) {}
    sevrin::Result<DataFile> Find(const std::string& spelled, std::vector<std::string>&) override {
        return DataFile{spelled, spelled, size_};
    }

private:
    std::int64_t size_;
};

void Check(const ImageTable& table) {
    std::int64_t end = -1;
    for (std::size_t i = 0; i < table.tracks.size(); ++i) {
        const ImageTrack& track = table.tracks[i];
        for (const Piece& piece : track.pieces)
            if (piece.file >= 0 && piece.offset + piece.sectors * track.sectorSize >
                                       table.files[std::size_t(piece.file)].size)
                std::abort();
        // The first track's pregap may lie before address 0.
        if (track.lsn < 0 || (i > 0 && track.lsn - track.pregap < end) ||
            LastLsnOf(table, i) < track.lsn)
            std::abort();
        end = track.End();
    }
    std::int64_t lsn = -1;
    for (const Extent& extent : ExtentsOf(table)) {
        if (extent.lsn < lsn && extent.lsn >= 0)
            std::abort();
        lsn = extent.lsn;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ImageTable table;
    sevrin::Result<void> parsed = sevrin::Failure{};
#if defined(SHEET_FORMAT_cue)
    SizedFiles files(kFileSize);
    parsed = ParseCue(bytes, files, table);
#elif defined(SHEET_FORMAT_toc)
    SizedFiles files(kFileSize);
    parsed = ParseToc(bytes, files, table);
#elif defined(SHEET_FORMAT_ccd)
    SizedFiles files(kFileSize);
    parsed = ParseCcd(bytes, "disc.img", files, table);
#elif defined(SHEET_FORMAT_mds)
    SizedFiles files(kFileSize);
    parsed = ParseMds(bytes, "disc.mdf", files, table);
#elif defined(SHEET_FORMAT_nrg)
    // The first 8 bytes: where in the image the bytes after them begin.
    if (size < 8)
        return 0;
    std::uint64_t offset = 0;
    for (int i = 0; i < 8; ++i)
        offset = offset << 8 | data[i];
    offset %= std::uint64_t(1) << 40;
    bytes.remove_prefix(8);
    const std::int64_t fileSize = std::int64_t(offset) + std::int64_t(bytes.size());
    SizedFiles files(fileSize);
    parsed = ParseNrg(bytes, std::int64_t(offset), fileSize, "disc.nrg", files, table);
#endif
    if (parsed)
        Check(table);
    else if (parsed.Error().message.empty())
        std::abort();
    return 0;
}
