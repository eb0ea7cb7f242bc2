#pragma once
// What keeps a path from being a source at all, said before anything is
// read from it: the front ends refuse such paths with the reason instead of
// handing them to the catalog or the run.
#include <string>

namespace ravelin {

enum class SourceProblem {
    kNone,
    kMissing, // nothing at the path (a drive that is not there is still a drive)
    kFolder,
    kDevice,     // a device that is no disc drive (/dev/zero, a terminal)
    kSpecial,    // a pipe or a socket
    kNotDat,     // a file that is neither a disc image nor a RIFF file
    kVideoCdIso, // an image of 2048-byte sectors of a Video CD: no MPEG track in it
};

// The problem of path; kNotDat is looked for only with readHead (it reads
// the first four bytes of a file that is no disc image), kVideoCdIso with
// readHead or for a .iso file (it reads the file system).
SourceProblem CheckSource(const std::string& path, bool readHead);

// "/dev/zero: is a device that is not a disc drive", naming the path as
// `shown`; empty for kNone. kVideoCdIso's text is the library's, of the
// file at `shown`.
std::string SourceProblemText(SourceProblem problem, const std::string& shown, int language);

} // namespace ravelin
