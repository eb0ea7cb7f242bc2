#pragma once
// The MPEG track files of a Video CD's ISO 9660 file system (MPEGAV/*.DAT,
// MPEG2/*.MPG), found by a small walk over the root and those two folders,
// bounded in every length and count.
#include <cstdint>
#include <string>
#include <vector>

#include "DiscReader.h"

namespace sevrin::disc {

struct VcdFile {
    std::string name; // "AVSEQ01", without extension and version
    int lsn = 0;      // where its extent starts
    std::uint32_t bytes = 0;
};

// The files in extent order; none when the disc has no such file system.
std::vector<VcdFile> FindVcdFiles(CDiscReader& reader);

} // namespace sevrin::disc
