#pragma once
// The vcdimager images of tests/fixtures/make-disc-images, mastered once a
// test program, the same disc in the fixture writer's other layouts, and
// DAT files cut from their tracks as a Windows CD file system shows them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "DatWriter.h"
#include "DiscImage.h"
#include "ImageLayouts.h"
#include "TestSupport.h"

namespace sourcetest {

struct Images {
    sevtest::TempDir dir;
    bool made = false;
    // The same disc in every layout of the fixture writer.
    std::vector<imgfix::Layout> layouts;
    Images() {
        const std::string command =
            std::string(MAKE_DISC_IMAGES) + " '" + dir.Path().string() + "' >/dev/null 2>&1";
        made = std::system(command.c_str()) == 0;
        if (made)
            layouts = imgfix::WriteImageLayouts(dir.Path().string());
        made = made && !layouts.empty();
    }
};

inline const Images& TheImages() {
    static Images images;
    return images;
}

inline bool WriteBytes(const std::string& path, const datfix::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

class DiscFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TheImages().made) << "ffmpeg or vcdimager failed: scripts/setup";
    }
    static std::string At(const std::string& name) { return TheImages().dir / name; }

    // The Video CD as folder/stem.cue with its BIN folder/stem.bin.
    static void CopyVideoCd(const std::string& folder, const std::string& stem) {
        std::filesystem::copy_file(At("vcd.bin"), folder + "/" + stem + ".bin");
        std::ofstream cue(folder + "/" + stem + ".cue", std::ios::binary);
        cue << "FILE \"" << stem << ".bin\" BINARY\n"
            << "  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
            << "  TRACK 02 MODE2/2352\n    INDEX 00 00:04:00\n    INDEX 01 00:06:00\n"
            << "  TRACK 03 MODE2/2352\n    INDEX 00 00:08:73\n    INDEX 01 00:10:73\n";
    }

    // The raw sectors of a track, as a DAT file holds them: the RIFF/CDXA
    // header, then the BIN's bytes of the track.
    static datfix::Bytes TrackAsDat(const std::string& bin, const sevrin::disc::DiscTrack& track) {
        const datfix::Bytes image = datfix::ReadFileBytes(bin);
        const auto from = image.begin() + std::ptrdiff_t(track.firstLsn) * 2352;
        const auto to = from + std::ptrdiff_t(track.Sectors()) * 2352;
        datfix::Bytes dat = datfix::MakeRiffHeader(std::uint32_t(to - from));
        dat.insert(dat.end(), from, to);
        return dat;
    }
};

} // namespace sourcetest
