#pragma once
// Why a disc or disc image could not be opened.
namespace sevrin::disc {

enum class DiscError {
    kNone,
    kCannotOpen,      // the path itself cannot be reached
    kNotDisc,         // neither an image nor a drive
    kUnreadableImage, // a drive libcdio cannot open, an image that cannot be read
    kMalformedSheet,  // the sheet or table of an image says nothing readable
    kSheetTooLarge,   // a sheet far larger than any real one
    kMissingFile,     // the sheet names a data file that is not there
    kNotRegularFile,  // a folder, device or FIFO where a data file should be
    kImageTooShort,   // a track lies past the end of its data file
    kNoMode2Track,    // no Mode 2 track after the first
};

} // namespace sevrin::disc
