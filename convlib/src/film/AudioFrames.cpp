/*
 * Works out each MPEG audio frame's length from its four-byte header and cuts a stream that
 * arrives in chunks of any size into units for the sink. Add notes the chunk's stamps against its
 * stream offsets, appends its bytes and sends each frame that is complete; the rest waits for the
 * next call. The offset of pending byte at_ is emitted_ + at_, so both change together when a unit
 * is taken. Finish comes after the last Add.
 */
#include "AudioFrames.h"

#include <algorithm>

namespace sevrin::film {

namespace {

constexpr std::size_t kHeaderSize = 4;
constexpr int kVersion1 = 3, kVersion2 = 2, kVersion25 = 0;
// Kilobits a second by bitrate index 1 to 14: MPEG-1 layers I, II, III,
// then MPEG-2 and 2.5 layer I, and layers II and III.
constexpr int kBitRates[5][14] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
constexpr int kSampleRates[3] = {44100, 48000, 32000};
constexpr int kMono = 3;

} // namespace

AudioHeader ReadAudioHeader(const std::uint8_t* h) {
    AudioHeader header;
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return header;
    const int version = (h[1] >> 3) & 0x03;
    const int layerBits = (h[1] >> 1) & 0x03;
    const int rateIndex = h[2] >> 4;
    const int sampleIndex = (h[2] >> 2) & 0x03;
    // Reserved values, and rate index 0, which leaves the bit rate unstated, give no length; this
    // also keeps the table lookups below in range.
    if (version == 1 || layerBits == 0 || rateIndex == 0 || rateIndex == 15 || sampleIndex == 3)
        return header;
    AudioFormat& f = header.format;
    f.known = true;
    f.layer = 4 - layerBits;
    const bool mpeg1 = version == kVersion1;
    const int table = mpeg1 ? f.layer - 1 : (f.layer == 1 ? 3 : 4);
    f.bitRate = kBitRates[table][rateIndex - 1] * 1000;
    f.sampleRate = kSampleRates[sampleIndex] / (mpeg1 ? 1 : version == kVersion2 ? 2 : 4);
    (void)kVersion25;
    f.channels = (h[3] >> 6) == kMono ? 1 : 2;
    const int padding = (h[2] >> 1) & 0x01;
    if (f.layer == 1) {
        f.samplesPerFrame = 384;
        header.length = (12 * f.bitRate / f.sampleRate + padding) * 4;
    } else {
        const bool half = f.layer == 3 && !mpeg1;
        f.samplesPerFrame = half ? 576 : 1152;
        // 128000 bits a second at 44100 Hz in MPEG-1 layer III gives 417 bytes, or 418 with
        // padding.
        header.length = (half ? 72 : 144) * f.bitRate / f.sampleRate + padding;
    }
    return header;
}

void CAudioFrames::Add(const std::uint8_t* data, std::size_t count, const PacketStamps& stamps) {
    const std::int64_t from = emitted_ + std::int64_t(pending_.Size());
    stamps_.Add(from, from + std::int64_t(count), stamps);
    pending_.Append(data, count);
    for (;;) {
        if (at_ + kHeaderSize > pending_.Size())
            return;
        const AudioHeader header = ReadAudioHeader(pending_.Data() + at_);
        if (header.length == 0) {
            ++at_; // not a frame: the byte goes with the next frame
            continue;
        }
        const std::size_t end = at_ + std::size_t(header.length);
        // at_ stays on this header, so the next Add reads it again with more data behind it.
        if (end > pending_.Size())
            return;
        if (!format_.known)
            format_ = header.format;
        StreamUnit unit;
        // Looked up at the header, not at skipped bytes before it, and before emitted_ moves on.
        unit.stamps = stamps_.At(emitted_ + std::int64_t(at_));
        unit.samples = header.format.samplesPerFrame;
        unit.bytes = pending_.TakeFront(end);
        emitted_ += std::int64_t(end);
        at_ = 0;
        sink_(std::move(unit));
    }
}

void CAudioFrames::Finish() {
    // A cut frame or bytes that make none: kept, as the stream holds them.
    if (pending_.Size() == 0)
        return;
    StreamUnit unit;
    unit.bytes = pending_.TakeFront(pending_.Size());
    sink_(std::move(unit));
}

} // namespace sevrin::film
