// Arbitrary bytes as a CHD file: refused with a reason, or a table whose
// tracks lie inside its data, the first sectors of each read through the
// image reader (decoding whatever hunks hold them) or failing, and every
// hunk checked against the SHA-1.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "images/ChdData.h"
#include "images/ImageReader.h"
#include "sevrin/CdSector.h"

using namespace sevrin::disc;
using namespace sevrin::disc::images;

namespace {

constexpr int kSectorsReadATrack = 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto bytes = std::make_unique<CChdMemoryBytes>(std::vector<std::uint8_t>(data, data + size));
    ChdLayout layout;
    ImageTable table;
    sevrin::Failure error;
    if (!ReadChdFile(*bytes, "disc.chd", layout, table, error)) {
        if (error.message.empty())
            std::abort();
        return 0;
    }
    for (const ImageTrack& track : table.tracks)
        for (const Piece& piece : track.pieces)
            if (piece.file >= 0 &&
                piece.offset + piece.sectors * track.sectorSize > table.files.front().size)
                std::abort();
    std::vector<std::unique_ptr<CImageData>> files;
    auto chd = std::make_unique<CChdData>(std::move(bytes), layout, std::nullopt);
    (void)chd->CheckSum();
    files.push_back(std::move(chd));
    CImageReader reader(table, std::move(files));
    std::vector<std::uint8_t> sectors(kSectorsReadATrack * sevrin::kSectorSize);
    for (const ImageTrack& track : table.tracks)
        (void)reader.ReadRaw(int(track.lsn - track.pregap), kSectorsReadATrack, sectors.data());
    return 0;
}
