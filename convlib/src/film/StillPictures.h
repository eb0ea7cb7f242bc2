#pragma once
// A still item's pictures (its video streams 1 and 2, normal and high
// resolution) as PNG files: each picture decoded by libavcodec and scaled
// by libswscale to square pixels at the display aspect that its sequence
// header gives (704x576 at 4:3 becomes 768x576).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VideoPictures.h"
#include "sevrin/CallContext.h"

namespace sevrin::film {

class CStillPictures {
public:
    static constexpr int kNormal = 0;
    static constexpr int kHigh = 1;

    CStillPictures();
    // A packet of the normal or the high-resolution still stream.
    void Add(int stream, const std::uint8_t* data, std::size_t count);
    void Finish();
    bool Empty() const { return pictures_[kNormal].empty() && pictures_[kHigh].empty(); }
    // Writes base + StillPictureExtension(n) for picture n, normal ones
    // first; false, with the call's error set, when one fails.
    bool Write(const std::string& base, CallContext& call);

private:
    struct Picture {
        std::vector<std::uint8_t> bytes;
        VideoFormat format;
    };
    std::array<std::vector<Picture>, 2> pictures_;
    std::array<std::unique_ptr<CVideoPictures>, 2> cutters_;
};

// The display size of a picture: square pixels, the height kept.
int DisplayWidth(const VideoFormat& format);

// The PNG file of one coded picture (after its sequence header) shown at
// the given size; empty when it does not decode.
std::vector<std::uint8_t> PictureAsPng(const std::vector<std::uint8_t>& coded, bool mpeg2,
                                       int width, int height);

} // namespace sevrin::film
