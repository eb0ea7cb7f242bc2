#pragma once
// The picture an entry point is seen at: the first intra-coded picture
// that begins at or after the entry's sector, where a player that seeks to
// pictures starts, and its presentation time. A packet's time stamp is that
// of the first picture that begins in it; an intra picture that begins
// later in its packet takes its time from the next stamped picture of its
// group and their temporal references.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace sevrin {

class CEntryPicture {
public:
    // The payload of the video stream's next packet, from the sector given,
    // and the packet's time stamp. True once the picture's time is known.
    bool Add(std::int64_t sector, const std::uint8_t* payload, std::size_t size,
             std::optional<std::int64_t> pts);

    // The intra picture's time and sector; else those of the first stamped
    // picture met (a stream without intra pictures in reach).
    std::optional<std::int64_t> Time() const { return time_ ? time_ : firstStamp_; }
    std::int64_t Sector() const { return time_ ? intraSector_ : firstStampSector_; }

private:
    void Picture(std::int64_t sector, int temporalReference, int codingType,
                 std::optional<std::int64_t> stamp);

    enum class Header : std::uint8_t { kNone, kPicture, kSequence };
    std::uint32_t shift_ = 0xFFFFFFFF;
    Header header_ = Header::kNone;
    std::uint8_t headerBytes_[4] = {};
    std::size_t headerGot_ = 0;
    std::optional<std::int64_t> headerStamp_;
    int frameRateCode_ = 0;
    std::optional<int> intraReference_;
    std::int64_t intraSector_ = 0;
    bool groupEnded_ = false; // a new group began before the time was known
    std::optional<std::int64_t> time_;
    std::optional<std::int64_t> firstStamp_;
    std::int64_t firstStampSector_ = 0;
};

} // namespace sevrin
