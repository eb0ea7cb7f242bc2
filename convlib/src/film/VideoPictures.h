#pragma once
// Cuts an MPEG-1 or MPEG-2 video elementary stream into pictures: each
// unit runs from the sequence or group header before a picture (or the
// picture's own start code) to the next one. Also reads what the sequence
// header says of the pictures.
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "FilmStreams.h"
#include "UnitBuffer.h"

namespace sevrin::film {

struct VideoFormat {
    bool known = false; // a sequence header was read
    bool mpeg2 = false; // a sequence extension followed it
    int width = 0;
    int height = 0;
    // The shape of a pixel, from the aspect code and the size.
    int aspectNum = 1;
    int aspectDen = 1;
    // Pictures a second.
    int rateNum = 25;
    int rateDen = 1;
    std::int64_t PictureTicks() const; // 90 kHz ticks of one picture
};

class CVideoPictures {
public:
    explicit CVideoPictures(UnitSink sink) : sink_(std::move(sink)) {}
    // The payload of one packet and its stamps.
    void Add(const std::uint8_t* data, std::size_t count, const PacketStamps& stamps);
    // The last picture, with what is left of the stream.
    void Finish();
    const VideoFormat& Format() const { return format_; }
    // The storage of a picture written, for the next ones.
    void GiveBack(std::vector<std::uint8_t>&& storage) { pending_.GiveBack(std::move(storage)); }

private:
    void Found(std::int64_t at);
    void OnStartCode(std::size_t at, std::uint8_t code);
    void Cut(std::size_t at);
    void ReadSequenceHeader(const std::uint8_t* header);
    // The code means a pixel shape in MPEG-1 and a display shape in
    // MPEG-2, whose extension follows the header.
    void ComputeShape();

    UnitSink sink_;
    VideoFormat format_;
    CStampTrail stamps_;
    CUnitBuffer pending_;      // the current unit and what follows it
    std::int64_t emitted_ = 0; // stream bytes before pending_
    // Stream places: every one before checked_ has been looked at; the
    // wanted start codes found, in order, wait in found_ for the bytes
    // that their handling reads; none is taken that begins before free_.
    std::int64_t checked_ = 0;
    std::deque<std::int64_t> found_;
    std::int64_t free_ = 0;
    std::vector<std::int64_t> inPacket_; // of the packet being added
    bool hasPicture_ = false;
    // Where the headers before the next picture begin, once after a picture.
    std::size_t headersAt_ = 0;
    bool headersSeen_ = false;
    bool groupAhead_ = false;
    StreamUnit unit_;
    int aspectCode_ = 0;
};

} // namespace sevrin::film
