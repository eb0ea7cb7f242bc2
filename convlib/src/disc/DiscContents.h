#pragma once
// What a disc's first track says about the disc: its kind and album, the
// names of its tracks, its segment items and its entry points; read from
// the ISO 9660 file system and the Video CD files in it.
//
//   disc::DiscContents contents = disc::ReadDiscContents(disc::UserDataOf(reader), tracks);
//   // tracks[i].name is now safe and unique; contents.segments, .entries ...
#include <cstdint>
#include <string>
#include <vector>

#include "IsoFileSystem.h"
#include "VideoCdFiles.h"
#include "sevrin/DiscInfo.h"

namespace sevrin::disc {

struct DiscTrack;

struct DiscContents {
    DiscInfo info;
    std::vector<SegmentItem> segments;
    std::vector<EntryPoint> entries;
    std::vector<TrackFile> trackFiles; // by track
};

// Which names the rules take from a disc: made of A-Z, 0-9, "_" and "."
// only, starting with a letter, digit or "_", and short.
bool IsSafeDiscName(const std::string& name);

// Names the tracks (and lists trackFiles) from MPEGAV/*.DAT and MPEG2/*.MPG,
// then makes every name of the disc unique, and reads the rest. A disc
// without a file system gives default names and empty contents. With
// stretchLast (an image, whose table ends where its data file does), the
// last track runs to the end of the file that names it when that is
// further, within a CD: the sectors the image lacks read as unreadable.
DiscContents ReadDiscContents(const UserDataRead& read, std::vector<DiscTrack>& tracks,
                              bool stretchLast = false);

// Gives each track a name that no other track or segment item of the disc
// has, nor is another track's TRACKnn: when two would share a name (or one
// has another's TRACKnn), both get their TRACKnn names.
void MakeNamesUnique(std::vector<DiscTrack>& tracks, const std::vector<SegmentItem>& segments);

std::string DefaultTrackName(int number); // "TRACK03"

} // namespace sevrin::disc
