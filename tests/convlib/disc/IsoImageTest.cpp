// Images of 2048-byte sectors of a Video CD: what dd gives of its first
// track's user data, and an ISO image that genisoimage masters of a Video
// CD's folders as a system that shows RIFF headers copies them. Each is
// refused with why; an ISO of other files is none of our business.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "DatWriter.h"
#include "DiscImage.h"
#include "IsoImage.h"
#include "TestSupport.h"

using namespace sevrin::disc;
using datfix::Bytes;
using sevtest::TempDir;
namespace fs = std::filesystem;

namespace {

void Write(const std::string& path, const Bytes& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Each sector's 2048 bytes of user data, as a drive reading 2048-byte
// sectors gives them.
Bytes UserData(const Bytes& raw) {
    Bytes out;
    for (std::size_t at = 0; at + 2352 <= raw.size(); at += 2352)
        out.insert(out.end(), raw.begin() + std::ptrdiff_t(at + 24),
                   raw.begin() + std::ptrdiff_t(at + 24 + 2048));
    return out;
}

bool MasterIso(const std::string& folder, const std::string& iso) {
    return std::system(
               ("genisoimage -quiet -o '" + iso + "' '" + folder + "' 2>/dev/null").c_str()) == 0;
}

} // namespace

TEST(IsoImages, AVideoCdsIsoIsRefusedWithWhyAndWhatToConvert) {
    TempDir dir;
    ASSERT_EQ(0, std::system((std::string(MAKE_DISC_IMAGES) + " '" + dir.Path().string() +
                              "' >/dev/null 2>&1")
                                 .c_str()));
    const Bytes user = UserData(datfix::ReadFileBytes(dir / "vcd.bin"));
    Write(dir / "dd.iso", user);
    Write(dir / "lone/dd.bin", user);
    const std::string said = ": is an image of 2048-byte sectors of a Video CD: it holds only the "
                             "2048-byte parts of the disc";
    const std::string raw = "A raw image is needed: \"cdrdao read-cd --read-raw\", or a BIN/CUE";
    for (const std::string name : {"dd.iso", "lone/dd.bin"}) {
        SCOPED_TRACE(name);
        std::string text = name == "dd.iso" ? ExplainIsoImage(dir / name) : "";
        if (name != "dd.iso") {
            // A BIN alone is opened as an image: it says the same.
            const auto opened = CDiscImage::Open(dir / name);
            EXPECT_FALSE(opened);
            text = opened.Error().message;
        }
        EXPECT_EQ(0u, text.find(dir / name + said)) << text;
        EXPECT_NE(std::string::npos, text.find(raw)) << text;
        EXPECT_EQ(std::string::npos, text.find("RIFF")) << text;
    }

    // The folders as a system that shows RIFF headers copies them.
    Write(dir / "copy/VCD/INFO.VCD", datfix::ReadFileBytes(dir / "vcd.bin")); // any bytes
    const Bytes dat = datfix::MakeRiffHeader(2352);
    Bytes track = dat;
    track.resize(dat.size() + 2352, 0);
    Write(dir / "copy/MPEGAV/AVSEQ01.DAT", track);
    Write(dir / "copy/MPEGAV/AVSEQ02.DAT", track);
    Write(dir / "copy/MPEGAV/NOTES.TXT", Bytes(100, 'x'));
    ASSERT_TRUE(MasterIso(dir / "copy", dir / "copy.iso"));
    const std::string text = ExplainIsoImage(dir / "copy.iso");
    EXPECT_EQ(0u, text.find(dir / "copy.iso" + said)) << text;
    EXPECT_NE(std::string::npos,
              text.find("; its MPEGAV/AVSEQ01.DAT and MPEGAV/AVSEQ02.DAT hold DAT files with the "
                        "RIFF header: convert them instead"))
        << text;

    // A Super Video CD's folders; an ISO of anything else is not explained.
    Write(dir / "super/MPEG2/AVSEQ01.MPG", Bytes(5000, 0));
    ASSERT_TRUE(MasterIso(dir / "super", dir / "super.iso"));
    EXPECT_NE(std::string::npos,
              ExplainIsoImage(dir / "super.iso").find("sectors of a Super Video CD:"));
    Write(dir / "other/DOCS/README.TXT", Bytes(5000, 'x'));
    ASSERT_TRUE(MasterIso(dir / "other", dir / "other.iso"));
    EXPECT_EQ("", ExplainIsoImage(dir / "other.iso"));
    EXPECT_EQ("", ExplainIsoImage(dir / "vcd.bin"));
}
