#include "VideoPictures.h"

#include <algorithm>

#include "StartCodes.h"
#include "VideoCodes.h"
#include "sevrin/StreamTimes.h"

namespace sevrin::film {

namespace {

constexpr int kSequenceExtension = 1;
// Bytes after a start code that its handling reads.
constexpr std::size_t kLookahead = 12;
// 00 00 01 and the code.
constexpr std::size_t kCodeSize = 4;
// MPEG-1 pel aspect ratio codes 1 to 14, as the width over the height of a
// pixel (10000 / the standard's height-to-width figure); the CCIR 601
// codes mean a 4:3 or 16:9 picture, which the shape then follows exactly.
constexpr int kMpeg1PelShapes[] = {10000, 6735, 7031,  7615,  8055,  8437,  8935,
                                   9157,  9815, 10255, 10695, 10950, 11575, 12015};
constexpr int kMpeg1Ccir43a = 8, kMpeg1Ccir43b = 12, kMpeg1Ccir169a = 3, kMpeg1Ccir169b = 6;
// MPEG-2 display aspect codes 2 to 4, as width and height.
struct Ratio {
    int num, den;
};
constexpr Ratio kMpeg2Displays[] = {{4, 3}, {16, 9}, {221, 100}};

// The start codes that the cut and the format need; a slice's, the most
// frequent, is passed over.
constexpr CStartCodeSet kCodesRead{kPictureStartCode, kSequenceHeaderCode, kGroupStartCode,
                                   kExtensionStartCode};

std::int64_t Gcd(std::int64_t a, std::int64_t b) {
    while (b != 0)
        a = std::exchange(b, a % b);
    return a;
}

} // namespace

std::int64_t VideoFormat::PictureTicks() const {
    return (kClockTicksPerSecond * rateDen + rateNum / 2) / rateNum;
}

void CVideoPictures::Add(const std::uint8_t* data, std::size_t count, const PacketStamps& stamps) {
    const std::int64_t from = emitted_ + std::int64_t(pending_.Size());
    const std::int64_t to = from + std::int64_t(count);
    stamps_.Add(from, to, stamps);
    // The start codes that lie wholly in the packet are looked for in its
    // own bytes, before they are copied: a scan of bytes just copied waits
    // on the copy's stores.
    inPacket_.clear();
    const std::size_t whole = count >= kCodeSize ? count - (kCodeSize - 1) : 0;
    for (std::size_t j = 0; (j = FindStartCode(data, j, whole, kCodesRead)) < whole; j += kCodeSize)
        inPacket_.push_back(from + std::int64_t(j));
    pending_.Append(data, count);
    // Then those that begin before the packet and end in it.
    const std::int64_t checkable = to - std::int64_t(kCodeSize - 1);
    const std::int64_t before = std::min(from, checkable);
    if (checked_ < before) {
        const std::size_t end = std::size_t(before - emitted_);
        for (std::size_t at = std::size_t(checked_ - emitted_);
             (at = FindStartCode(pending_.Data(), at, end, kCodesRead)) < end; at += kCodeSize)
            Found(emitted_ + std::int64_t(at));
    }
    for (std::int64_t at : inPacket_)
        Found(at);
    checked_ = std::max(checked_, checkable);
    // A start code is handled once the bytes it reads are all there.
    while (!found_.empty() &&
           found_.front() + std::int64_t(kLookahead) <= emitted_ + std::int64_t(pending_.Size())) {
        const std::size_t at = std::size_t(found_.front() - emitted_);
        found_.pop_front();
        OnStartCode(at, pending_.Data()[at + 3]);
    }
}

void CVideoPictures::Found(std::int64_t at) {
    // None begins inside the last (00 00 01 00 00 01 ...).
    if (at < free_)
        return;
    found_.push_back(at);
    free_ = at + std::int64_t(kCodeSize);
}

void CVideoPictures::OnStartCode(std::size_t at, std::uint8_t code) {
    const std::uint8_t* header = pending_.Data() + at;
    switch (code) {
    case kSequenceHeaderCode:
        ReadSequenceHeader(header + 4);
        [[fallthrough]];
    case kGroupStartCode:
        if (code == kGroupStartCode)
            groupAhead_ = true;
        if (hasPicture_ && !headersSeen_) {
            headersSeen_ = true;
            headersAt_ = at;
        }
        return;
    case kExtensionStartCode:
        if ((header[4] >> 4) == kSequenceExtension) {
            format_.mpeg2 = true;
            ComputeShape();
        }
        return;
    case kPictureStartCode:
        break;
    default:
        return;
    }
    if (hasPicture_) {
        const std::size_t cut = headersSeen_ ? headersAt_ : at;
        Cut(cut);
        at -= cut;
        header = pending_.Data() + at;
    }
    hasPicture_ = true;
    headersSeen_ = false;
    unit_.temporalReference = (header[4] << 2) | (header[5] >> 6);
    unit_.pictureType = (header[5] >> 3) & 0x07;
    unit_.opensGroup = std::exchange(groupAhead_, false);
    unit_.stamps = stamps_.At(emitted_ + std::int64_t(at));
}

void CVideoPictures::Cut(std::size_t at) {
    unit_.bytes = pending_.TakeFront(at);
    emitted_ += std::int64_t(at);
    sink_(std::move(unit_));
    unit_ = StreamUnit{};
}

void CVideoPictures::Finish() {
    if (pending_.Size() == 0)
        return;
    Cut(pending_.Size());
    hasPicture_ = false;
}

void CVideoPictures::ReadSequenceHeader(const std::uint8_t* h) {
    format_.known = true;
    format_.width = (h[0] << 4) | (h[1] >> 4);
    format_.height = ((h[1] & 0x0F) << 8) | h[2];
    aspectCode_ = h[3] >> 4;
    const int rate = h[3] & 0x0F;
    if (const std::optional<FrameRate> known = FrameRateOf(rate)) {
        format_.rateNum = known->frames;
        format_.rateDen = known->per;
    }
    ComputeShape();
}

void CVideoPictures::ComputeShape() {
    const int aspect = aspectCode_;
    if (format_.width == 0 || format_.height == 0)
        return;
    // A pixel's shape from a display shape: display width over the width,
    // to display height over the height.
    auto fromDisplay = [&](Ratio display) {
        std::int64_t num = std::int64_t(display.num) * format_.height;
        std::int64_t den = std::int64_t(display.den) * format_.width;
        const std::int64_t g = Gcd(num, den);
        format_.aspectNum = int(num / g);
        format_.aspectDen = int(den / g);
    };
    format_.aspectNum = format_.aspectDen = 1;
    if (format_.mpeg2) {
        if (aspect >= 2 && aspect <= 4)
            fromDisplay(kMpeg2Displays[aspect - 2]);
        return;
    }
    if (aspect == kMpeg1Ccir43a || aspect == kMpeg1Ccir43b)
        fromDisplay({4, 3});
    else if (aspect == kMpeg1Ccir169a || aspect == kMpeg1Ccir169b)
        fromDisplay({16, 9});
    else if (aspect >= 1 && aspect <= int(std::size(kMpeg1PelShapes))) {
        format_.aspectNum = 10000;
        format_.aspectDen = kMpeg1PelShapes[aspect - 1];
    }
}

} // namespace sevrin::film
