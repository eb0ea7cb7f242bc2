/*
 * Scans a video stream's payloads byte by byte for start codes and settles the time of the first
 * intra-coded picture. The scan state outlives each Add call, so codes and headers may straddle
 * packets, which must therefore come in stream order. Add gathers the header bytes and hands each
 * picture to Picture; once that sets the time, further bytes are ignored.
 */
#include "EntryPicture.h"

#include "VideoCodes.h"
#include "sevrin/StreamTimes.h"

namespace sevrin {

namespace {

constexpr std::uint32_t kStartCodePrefix = 0x000001;
constexpr int kIntraCoded = 1;
constexpr std::size_t kPictureHeaderBytes = 2;  // temporal reference, coding type
constexpr std::size_t kSequenceHeaderBytes = 4; // sizes, aspect, frame rate
constexpr std::size_t kStartCodeSize = 4;

} // namespace

bool CEntryPicture::Add(std::int64_t sector, const std::uint8_t* payload, std::size_t size,
                        std::optional<std::int64_t> pts) {
    bool stampUsed = false;
    for (std::size_t i = 0; i < size && !time_; ++i) {
        const std::uint8_t b = payload[i];
        shift_ = shift_ << 8 | b;
        if (header_ != Header::kNone) {
            headerBytes_[headerGot_++] = b;
            if (header_ == Header::kPicture && headerGot_ == kPictureHeaderBytes) {
                header_ = Header::kNone;
                // The reference is ten bits across both bytes: 0x01 0x48 gives reference 5 and
                // coding type 1.
                Picture(sector, headerBytes_[0] << 2 | headerBytes_[1] >> 6,
                        (headerBytes_[1] >> 3) & 0x07, headerStamp_);
            } else if (header_ == Header::kSequence && headerGot_ == kSequenceHeaderBytes) {
                header_ = Header::kNone;
                frameRateCode_ = headerBytes_[3] & 0x0F;
            }
            continue;
        }
        if ((shift_ >> 8) != kStartCodePrefix)
            continue;
        headerGot_ = 0;
        if (b == kPictureStartCode) {
            header_ = Header::kPicture;
            // The stamp is the first picture's that begins in the packet.
            const bool begunHere = i + 1 >= kStartCodeSize;
            // At i = 2 the code's first byte lay in the previous packet, so this picture gets no
            // stamp and leaves it to the next.
            headerStamp_ = begunHere && !stampUsed ? pts : std::nullopt;
            stampUsed = stampUsed || begunHere;
        } else if (b == kSequenceHeaderCode) {
            header_ = Header::kSequence;
        } else if (b == kGroupStartCode && intraReference_) {
            // Temporal references restart with a group, so later stamps can no longer be counted
            // back to the intra picture.
            groupEnded_ = true;
        }
    }
    return time_.has_value();
}

void CEntryPicture::Picture(std::int64_t sector, int temporalReference, int codingType,
                            std::optional<std::int64_t> stamp) {
    if (stamp && !firstStamp_) {
        firstStamp_ = stamp;
        firstStampSector_ = sector;
    }
    if (!intraReference_) {
        if (codingType != kIntraCoded)
            return;
        intraReference_ = temporalReference;
        intraSector_ = sector;
        // Without a stamp the time stays empty and a later picture must supply it.
        time_ = stamp;
        return;
    }
    // A later picture of the same group: the temporal references count the
    // frames between the two in the order they are shown.
    const std::optional<FrameRate> rate = FrameRateOf(frameRateCode_);
    if (!stamp || groupEnded_ || !rate)
        return;
    const std::int64_t frames = *intraReference_ - temporalReference;
    // Intra reference 2 and a stamped reference 0 at 25 frames a second put the intra picture 2/25
    // second after that stamp; a higher later reference puts it before.
    time_ = *stamp + frames * kClockTicksPerSecond * rate->per / rate->frames;
}

} // namespace sevrin
