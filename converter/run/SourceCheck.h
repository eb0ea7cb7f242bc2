#pragma once
// What keeps a path from being a source at all, said before anything is
// read from it: the front ends refuse such paths with the reason instead of
// handing them to the catalog or the run.
#include <string>

#include "sevrin/Result.h"

namespace ravelin {

// Nothing when path may be a source; else why not, said in the language
// and naming the path:
//   kCannotOpen      nothing at the path (a drive that is not there is
//                    still a drive)
//   kNotRegularFile  a folder, a pipe or a socket
//   kNotDisc         a device that is no disc drive (/dev/zero, a
//                    terminal); with readHead, also a file that is neither
//                    a disc image nor a RIFF file (it reads the first four
//                    bytes of a file that is no disc image); with readHead
//                    or for a .iso file, an image of a Video CD's 2048-byte
//                    sectors, said with the library's explanation
sevrin::Result<void> CheckSource(const std::string& path, bool readHead, int language);

} // namespace ravelin
