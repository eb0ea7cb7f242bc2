/*
 * Writes a Matroska file from front to back and goes back only to fill in what was unknown at
 * first. Tracks are collected in memory and fixed by Begin, so they must be added before it;
 * chapters are written by Finish and can be added until then. Write turns each unit into a
 * SimpleBlock, asking CClusterRule whether a new cluster must open first, and notes cues on the
 * way. Finish closes the last cluster, appends Cues and Chapters, then patches the Segment's size,
 * the duration and the SeekHead. Positions are kept as file offsets and made relative to
 * segmentAt_ when stored in elements.
 */
#include "MatroskaWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "Ebml.h"
#include "MatroskaIds.h"
#include "StillPictures.h"
#include "sevrin/StreamTimes.h"

namespace sevrin::film {

using ebml::Bytes;

namespace {

// Times are counted in milliseconds: a scale of a million nanoseconds.
constexpr std::uint64_t kTimestampScale = 1000000;
constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
constexpr std::int64_t kTicksPerMillisecond = kClockTicksPerSecond / 1000;
constexpr const char* kApplication = "Sevrin";
// Room for the SeekHead at the Segment's start, written at the end.
constexpr std::size_t kSeekHeadRoom = 128;
// A size of 8 bytes, all ones: not known yet.
constexpr std::uint64_t kUnknownSize = 0x01FFFFFFFFFFFFFF;
constexpr int kIdBytes = 4; // of the Segment and the Cluster
constexpr int kTrackVideo = 1;
constexpr int kTrackAudio = 2;
// A block's flag of a unit where decoding can start.
constexpr std::uint8_t kKeyFlag = 0x80;
// A track number's coding in one byte, as a size, and the most it holds.
constexpr std::uint8_t kOneByteNumber = 0x80;
// Track 127 would code as 0xFF, all ones, which EBML keeps for an unknown size.
constexpr int kMostTracks = 126;
constexpr std::int64_t kRelativeMin = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t kRelativeMax = std::numeric_limits<std::int16_t>::max();
// The block's own header after its size: track, relative time, flags.
constexpr std::size_t kBlockHeaderBytes = 4;

// 90 kHz ticks to the nearest millisecond, halves away from zero.
std::int64_t Milliseconds(std::int64_t ticks) {
    // Division truncates towards zero, so negative times are mirrored to round alike: 134 ticks
    // give 179 / 90 = 1, 135 give 180 / 90 = 2, and -135 give -2.
    const std::int64_t half = kTicksPerMillisecond / 2;
    return ticks >= 0 ? (ticks + half) / kTicksPerMillisecond
                      : -((-ticks + half) / kTicksPerMillisecond);
}

// Chapters are timed in nanoseconds whatever the scale.
std::uint64_t Nanoseconds(std::int64_t ticks) {
    // The ratio reduced (100000 / 9), so that the product stays small.
    constexpr std::int64_t kCommon = 10000;
    constexpr std::int64_t num = kNanosecondsPerSecond / kCommon;
    constexpr std::int64_t den = kClockTicksPerSecond / kCommon;
    // Times before zero become 0, as the result is unsigned. One tick gives (100000 + 4) / 9 =
    // 11111 ns.
    return std::uint64_t((std::max<std::int64_t>(ticks, 0) * num + den / 2) / den);
}

// Gives 0 for a rate that is zero or negative instead of dividing by it. At 30000/1001 pictures a
// second, 1001000000000 / 30000 rounds to 33366667 ns.
std::uint64_t RoundedQuotient(std::int64_t num, std::int64_t den) {
    return den > 0 ? std::uint64_t((num + den / 2) / den) : 0;
}

// The fields that video and audio entries share. The track's number serves as its UID too, being
// unique in the file and not zero; lacing is off because each block carries one unit.
void PutTrackHead(Bytes& entry, int number, int type, const char* codec) {
    ebml::PutUnsigned(entry, ebml::kTrackNumber, std::uint64_t(number));
    ebml::PutUnsigned(entry, ebml::kTrackUid, std::uint64_t(number));
    ebml::PutUnsigned(entry, ebml::kTrackType, std::uint64_t(type));
    ebml::PutUnsigned(entry, ebml::kFlagLacing, 0);
    ebml::PutString(entry, ebml::kLanguage, "und");
    ebml::PutString(entry, ebml::kCodecId, codec);
}

} // namespace

// Only decides: the caller must report a cluster that it opens through Opened, or later units are
// measured against the old time.
ClusterPlace CClusterRule::Place(std::int64_t time, bool startsDecoding,
                                 std::size_t clusterBytes) const {
    ClusterPlace place;
    const std::int64_t relative = time - time_;
    // The first unit opens a cluster whatever its size. After a cluster at 1000 ms, a unit at
    // 33767 still fits (32767), while one at 33768 opens the next.
    place.opens = !open_ || (startsDecoding && clusterBytes >= kMinBytes) ||
                  clusterBytes >= kMaxBytes || relative < kRelativeMin || relative > kRelativeMax;
    // A cluster's time is never negative: a unit before the film's start
    // is placed back from the first cluster's.
    place.clusterTime = place.opens ? std::max<std::int64_t>(time, 0) : time_;
    // Changes nothing for a unit that stays in its cluster, whose range was checked above. A first
    // unit at -40 ms gets cluster time 0 and relative time -40.
    place.relative = int(std::clamp(time - place.clusterTime, kRelativeMin, kRelativeMax));
    return place;
}

// Returns the index from 0 that Write takes as its stream, or -1 with nothing changed. The entry
// already carries the number tracks_ + 1, so it must be built just before this call.
int CMatroskaWriter::AddTrack(const Bytes& entry) {
    if (tracks_ >= kMostTracks)
        return -1;
    ebml::PutMaster(trackEntries_, ebml::kTrackEntry, entry);
    return tracks_++;
}

int CMatroskaWriter::AddVideo(const VideoFormat& format) {
    const int number = tracks_ + 1;
    Bytes entry;
    PutTrackHead(entry, number, kTrackVideo, format.mpeg2 ? "V_MPEG2" : "V_MPEG1");
    ebml::PutUnsigned(entry, ebml::kDefaultDuration,
                      RoundedQuotient(kNanosecondsPerSecond * format.rateDen, format.rateNum));
    Bytes video;
    ebml::PutUnsigned(video, ebml::kPixelWidth, std::uint64_t(format.width));
    ebml::PutUnsigned(video, ebml::kPixelHeight, std::uint64_t(format.height));
    // Shown at the display aspect of the sequence header.
    ebml::PutUnsigned(video, ebml::kDisplayWidth, std::uint64_t(DisplayWidth(format)));
    ebml::PutUnsigned(video, ebml::kDisplayHeight, std::uint64_t(format.height));
    ebml::PutMaster(entry, ebml::kVideo, video);
    const int index = AddTrack(entry);
    // Set only once the track is accepted; with several video tracks the last one decides where
    // clusters begin and what is cued.
    if (index >= 0)
        videoTrack_ = number;
    return index;
}

int CMatroskaWriter::AddAudio(const AudioFormat& format) {
    static constexpr std::array<const char*, 3> kCodecs = {"A_MPEG/L1", "A_MPEG/L2", "A_MPEG/L3"};
    Bytes entry;
    PutTrackHead(entry, tracks_ + 1, kTrackAudio,
                 kCodecs[std::size_t(std::clamp(format.layer, 1, 3) - 1)]);
    // Nanoseconds in one audio frame: 1152 samples at 48000 Hz give 24000000.
    ebml::PutUnsigned(
        entry, ebml::kDefaultDuration,
        RoundedQuotient(kNanosecondsPerSecond * format.samplesPerFrame, format.sampleRate));
    Bytes audio;
    ebml::PutFloat(audio, ebml::kSamplingFrequency, double(format.sampleRate));
    ebml::PutUnsigned(audio, ebml::kChannels, std::uint64_t(format.channels));
    ebml::PutMaster(entry, ebml::kAudio, audio);
    return AddTrack(entry);
}

void CMatroskaWriter::AddChapter(std::int64_t start, std::int64_t end, const std::string& title) {
    chapters_.push_back({start, end, title});
}

// The head is built in memory and is the first thing appended, so offsets within it serve as file
// positions.
bool CMatroskaWriter::Begin() {
    Bytes head, header;
    ebml::PutUnsigned(header, ebml::kEbmlVersion, 1);
    ebml::PutUnsigned(header, ebml::kEbmlReadVersion, 1);
    ebml::PutUnsigned(header, ebml::kEbmlMaxIdLength, 4);
    ebml::PutUnsigned(header, ebml::kEbmlMaxSizeLength, 8);
    ebml::PutString(header, ebml::kDocType, "matroska");
    // SimpleBlock came with version 2.
    ebml::PutUnsigned(header, ebml::kDocTypeVersion, 2);
    ebml::PutUnsigned(header, ebml::kDocTypeReadVersion, 2);
    ebml::PutMaster(head, ebml::kEbml, header);
    ebml::PutId(head, ebml::kSegment);
    // The full 8 bytes are taken now, so that the real size can be patched over them without
    // moving anything.
    ebml::PutBigEndian(head, kUnknownSize, ebml::kLongestSize);
    segmentAt_ = std::int64_t(head.size());
    seekRoomAt_ = segmentAt_;
    ebml::PutVoid(head, kSeekHeadRoom);

    infoAt_ = std::int64_t(head.size());
    Bytes info;
    ebml::PutUnsigned(info, ebml::kTimestampScale, kTimestampScale);
    ebml::PutString(info, ebml::kMuxingApp, kApplication);
    ebml::PutString(info, ebml::kWritingApp, kApplication);
    // Last, so that its value is the Info's last 8 bytes: known at the end.
    ebml::PutFloat(info, ebml::kDuration, 0.0);
    ebml::PutMaster(head, ebml::kInfo, info);
    durationAt_ = std::int64_t(head.size()) - ebml::kLongestSize;

    tracksAt_ = std::int64_t(head.size());
    ebml::PutMaster(head, ebml::kTracks, trackEntries_);
    out_.Append(head);
    return true;
}

bool CMatroskaWriter::Write(int stream, const std::uint8_t* data, std::size_t size,
                            std::int64_t pts, std::int64_t, std::int64_t duration, bool key) {
    // Matroska keeps no decode time: a block is timed when it is shown.
    const int track = stream + 1;
    const std::int64_t time = Milliseconds(pts);
    // Without a video track any key unit counts; with one, only that track's key units do, so
    // audio does not start clusters by this rule.
    const bool startsDecoding = key && (videoTrack_ == 0 || track == videoTrack_);
    const std::size_t held = clusterAt_ < 0 ? 0 : std::size_t(out_.Position() - clusterDataAt_);
    const ClusterPlace place = clusters_.Place(time, startsDecoding, held);
    if (place.opens) {
        // Must come before the two positions below are replaced, since closing works out the old
        // cluster's size from them.
        if (clusterAt_ >= 0 && !CloseCluster())
            return false;
        clusterAt_ = out_.Position();
        Bytes head;
        ebml::PutId(head, ebml::kCluster);
        ebml::PutBigEndian(head, kUnknownSize, ebml::kLongestSize);
        // Just past the ID and the size, 4 + 8 = 12 bytes on, so that the Timestamp counts towards
        // the cluster's size.
        clusterDataAt_ = clusterAt_ + std::int64_t(head.size());
        ebml::PutUnsigned(head, ebml::kTimestamp, std::uint64_t(place.clusterTime));
        out_.Append(head);
        clusters_.Opened(place.clusterTime);
        clusterCued_ = false;
    }
    // Seeking lands on the cluster of the first picture where decoding
    // can start in it: most clusters begin with theirs.
    if (startsDecoding && !clusterCued_) {
        // One cue a cluster at most, timed at its first such unit but pointing at the cluster's
        // start.
        cues_.push_back({std::max<std::int64_t>(time, 0), track, clusterAt_ - segmentAt_});
        clusterCued_ = true;
    }
    // The block's head, made in place: it comes before every unit.
    std::array<std::uint8_t, 1 + ebml::kLongestSize + kBlockHeaderBytes> head;
    std::size_t at = 0;
    head[at++] = std::uint8_t(ebml::kSimpleBlock);
    // The size covers the 4 header bytes as well as the unit's data.
    at += std::size_t(ebml::CodeSize(head.data() + at, kBlockHeaderBytes + size));
    static_assert(ebml::kSimpleBlock <= 0xFF, "an ID of one byte");
    // Two's complement, high byte first: -40 is written as FF D8.
    const auto relative = std::uint16_t(std::int16_t(place.relative));
    head[at++] = std::uint8_t(kOneByteNumber | track);
    head[at++] = std::uint8_t(relative >> 8);
    head[at++] = std::uint8_t(relative);
    head[at++] = key ? kKeyFlag : 0;
    out_.Append(head.data(), at);
    out_.Append(data, size);
    // The largest end so far, not the last: units come in the disc's order, in which a later one
    // can be shown earlier.
    endTicks_ = std::max(endTicks_, pts + duration);
    return true;
}

bool CMatroskaWriter::CloseCluster() {
    Bytes size;
    // Forced to 8 bytes, however small the number, to cover the placeholder exactly.
    ebml::PutSize(size, std::uint64_t(out_.Position() - clusterDataAt_), ebml::kLongestSize);
    const bool patched = out_.Patch(clusterAt_ + kIdBytes, size);
    clusterAt_ = -1;
    return patched && out_.Flush(out_.Position());
}

// Call it only when the positions of Cues and Chapters are settled. Those still at -1 were not
// written and get no entry.
Bytes CMatroskaWriter::SeekHead() const {
    const std::pair<std::uint32_t, std::int64_t> parts[] = {{ebml::kInfo, infoAt_},
                                                            {ebml::kTracks, tracksAt_},
                                                            {ebml::kCues, cuesAt_},
                                                            {ebml::kChapters, chaptersAt_}};
    Bytes body;
    for (const auto& [id, at] : parts) {
        if (at < 0)
            continue;
        Bytes seek, idBytes;
        ebml::PutId(idBytes, id);
        ebml::PutMaster(seek, ebml::kSeekId, idBytes);
        ebml::PutUnsigned(seek, ebml::kSeekPosition, std::uint64_t(at - segmentAt_));
        ebml::PutMaster(body, ebml::kSeek, seek);
    }
    Bytes head;
    ebml::PutMaster(head, ebml::kSeekHead, body);
    // Fills the rest of the room, so that the patch ends where the Info begins. The entries must
    // not outgrow kSeekHeadRoom, or this unsigned difference wraps.
    ebml::PutVoid(head, kSeekHeadRoom - head.size());
    return head;
}

bool CMatroskaWriter::Finish() {
    if (clusterAt_ >= 0 && !CloseCluster())
        return false;
    if (!cues_.empty()) {
        cuesAt_ = out_.Position();
        Bytes points;
        for (const Cue& cue : cues_) {
            Bytes point, positions;
            ebml::PutUnsigned(point, ebml::kCueTime, std::uint64_t(cue.time));
            ebml::PutUnsigned(positions, ebml::kCueTrack, std::uint64_t(cue.track));
            ebml::PutUnsigned(positions, ebml::kCueClusterPosition, std::uint64_t(cue.cluster));
            ebml::PutMaster(point, ebml::kCueTrackPositions, positions);
            ebml::PutMaster(points, ebml::kCuePoint, point);
        }
        Bytes cues;
        ebml::PutMaster(cues, ebml::kCues, points);
        out_.Append(cues);
    }
    if (!chapters_.empty()) {
        chaptersAt_ = out_.Position();
        Bytes atoms;
        for (std::size_t k = 0; k < chapters_.size(); ++k) {
            Bytes atom, display;
            // Counted from 1, since a UID must not be 0.
            ebml::PutUnsigned(atom, ebml::kChapterUid, k + 1);
            ebml::PutUnsigned(atom, ebml::kChapterTimeStart, Nanoseconds(chapters_[k].start));
            ebml::PutUnsigned(atom, ebml::kChapterTimeEnd, Nanoseconds(chapters_[k].end));
            ebml::PutString(display, ebml::kChapString, chapters_[k].title);
            ebml::PutString(display, ebml::kChapLanguage, "und");
            ebml::PutMaster(atom, ebml::kChapterDisplay, display);
            ebml::PutMaster(atoms, ebml::kChapterAtom, atom);
        }
        Bytes edition, chapters;
        ebml::PutMaster(edition, ebml::kEditionEntry, atoms);
        ebml::PutMaster(chapters, ebml::kChapters, edition);
        out_.Append(chapters);
    }
    Bytes segmentSize, duration;
    // Taken after the last append, so that Cues and Chapters are within the Segment.
    ebml::PutSize(segmentSize, std::uint64_t(out_.Position() - segmentAt_), ebml::kLongestSize);
    // Kept as a fraction, not rounded as block times are: 135 ticks give 1.5.
    double milliseconds = double(endTicks_) / double(kTicksPerMillisecond);
    std::uint64_t bits;
    std::memcpy(&bits, &milliseconds, sizeof bits);
    ebml::PutBigEndian(duration, bits, sizeof bits);
    // The Segment's size lies in the 8 bytes before its data. The first failure skips the
    // remaining steps.
    return out_.Patch(segmentAt_ - ebml::kLongestSize, segmentSize) &&
           out_.Patch(durationAt_, duration) && out_.Patch(seekRoomAt_, SeekHead()) &&
           out_.FlushAll();
}

} // namespace sevrin::film
