#pragma once
// A disc image file, whichever its format, as a table and a reader: the
// sheet or table read within bounds, its data files found and opened.
#include <memory>
#include <string>

#include "images/ImageReader.h"
#include "images/ImageTable.h"

namespace sevrin::disc::images {

struct OpenedImage {
    ImageTable table;
    std::unique_ptr<CImageReader> reader;
    // A BIN or IMG read alone: its tracks are still to be found from its
    // file system.
    bool lone = false;
};

// Opens the image at path, a regular file named as a disc image
// (sevrin/SourceNames.h); a failure names the file and what is wrong.
Result<void> OpenImageFile(const std::string& path, OpenedImage& image);

// Places the tracks of a lone raw image from the extents of its MPEG files
// (in address order): the file system track up to the first, then one
// track from each file's start to the next's.
Result<void> PlaceLoneTracks(const std::vector<int>& starts, OpenedImage& image);

} // namespace sevrin::disc::images
