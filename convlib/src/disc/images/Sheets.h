#pragma once
// The parsers of image sheets and tables, each from the bytes of its file
// (read by the caller, at most kMaxSheetBytes) into an image table, with
// data files found through a lookup. A failure (its message without the
// sheet's name) when the sheet says nothing that can be read.
#include <cstdint>
#include <string>
#include <string_view>

#include "images/ImageTable.h"

namespace sevrin::disc::images {

// A CUE sheet.
Result<void> ParseCue(std::string_view text, CFileLookup& files, ImageTable& table);

// A cdrdao TOC file.
Result<void> ParseToc(std::string_view text, CFileLookup& files, ImageTable& table);

// A CloneCD control file; img is the name of the image file beside it.
Result<void> ParseCcd(std::string_view text, const std::string& img, CFileLookup& files,
                      ImageTable& table);

// An Alcohol descriptor; mdf is the data file it means by "*.mdf".
Result<void> ParseMds(std::string_view bytes, const std::string& mdf, CFileLookup& files,
                      ImageTable& table);

// A Nero image's table: tail holds the file's last bytes, from tailOffset
// to its end (fileSize); the image file itself is `image`.
Result<void> ParseNrg(std::string_view tail, std::int64_t tailOffset, std::int64_t fileSize,
                      const std::string& image, CFileLookup& files, ImageTable& table);

} // namespace sevrin::disc::images
