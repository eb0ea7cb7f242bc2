/*
 * Element IDs with their length marker left in, so that they are the very bytes that stand in the
 * file. The leading zero bits of the first byte tell how many bytes follow it: 0x1A begins with
 * three, so kEbml takes 4 bytes, and 0x42 with one, so kEbmlVersion takes 2.
 */
#pragma once
// The IDs of the Matroska elements that the films use, by their names in
// the format's own documentation.
#include <cstdint>

namespace sevrin::film::ebml {

// The EBML header.
constexpr std::uint32_t kEbml = 0x1A45DFA3;
constexpr std::uint32_t kEbmlVersion = 0x4286;
constexpr std::uint32_t kEbmlReadVersion = 0x42F7;
constexpr std::uint32_t kEbmlMaxIdLength = 0x42F2;
constexpr std::uint32_t kEbmlMaxSizeLength = 0x42F3;
constexpr std::uint32_t kDocType = 0x4282;
constexpr std::uint32_t kDocTypeVersion = 0x4287;
constexpr std::uint32_t kDocTypeReadVersion = 0x4285;
// Filler that readers pass over: it keeps the room for the SeekHead and later fills what the
// SeekHead leaves of it.
constexpr std::uint32_t kVoid = 0xEC;

constexpr std::uint32_t kSegment = 0x18538067;

constexpr std::uint32_t kSeekHead = 0x114D9B74;
constexpr std::uint32_t kSeek = 0x4DBB;
constexpr std::uint32_t kSeekId = 0x53AB;
constexpr std::uint32_t kSeekPosition = 0x53AC;

constexpr std::uint32_t kInfo = 0x1549A966;
// The writer's own constant of this name is the value; the ID needs its ebml:: there.
constexpr std::uint32_t kTimestampScale = 0x2AD7B1;
constexpr std::uint32_t kDuration = 0x4489;
constexpr std::uint32_t kMuxingApp = 0x4D80;
constexpr std::uint32_t kWritingApp = 0x5741;

constexpr std::uint32_t kTracks = 0x1654AE6B;
constexpr std::uint32_t kTrackEntry = 0xAE;
constexpr std::uint32_t kTrackNumber = 0xD7;
constexpr std::uint32_t kTrackUid = 0x73C5;
constexpr std::uint32_t kTrackType = 0x83;
constexpr std::uint32_t kFlagLacing = 0x9C;
constexpr std::uint32_t kLanguage = 0x22B59C;
constexpr std::uint32_t kCodecId = 0x86;
constexpr std::uint32_t kDefaultDuration = 0x23E383;
constexpr std::uint32_t kVideo = 0xE0;
constexpr std::uint32_t kPixelWidth = 0xB0;
constexpr std::uint32_t kPixelHeight = 0xBA;
constexpr std::uint32_t kDisplayWidth = 0x54B0;
constexpr std::uint32_t kDisplayHeight = 0x54BA;
constexpr std::uint32_t kAudio = 0xE1;
constexpr std::uint32_t kSamplingFrequency = 0xB5;
constexpr std::uint32_t kChannels = 0x9F;

// The writer steps over these 4 bytes to reach the cluster's size when it patches it.
constexpr std::uint32_t kCluster = 0x1F43B675;
constexpr std::uint32_t kTimestamp = 0xE7;
// Written as a single byte by the writer, which asserts that it fits.
constexpr std::uint32_t kSimpleBlock = 0xA3;

constexpr std::uint32_t kCues = 0x1C53BB6B;
constexpr std::uint32_t kCuePoint = 0xBB;
constexpr std::uint32_t kCueTime = 0xB3;
constexpr std::uint32_t kCueTrackPositions = 0xB7;
constexpr std::uint32_t kCueTrack = 0xF7;
// Counted from the start of the Segment's data, as kSeekPosition is, not from the file's.
constexpr std::uint32_t kCueClusterPosition = 0xF1;

constexpr std::uint32_t kChapters = 0x1043A770;
constexpr std::uint32_t kEditionEntry = 0x45B9;
constexpr std::uint32_t kChapterAtom = 0xB6;
constexpr std::uint32_t kChapterUid = 0x73C4;
// In nanoseconds, unlike the times of clusters and cues, which follow the timestamp scale.
constexpr std::uint32_t kChapterTimeStart = 0x91;
constexpr std::uint32_t kChapterTimeEnd = 0x92;
constexpr std::uint32_t kChapterDisplay = 0x80;
constexpr std::uint32_t kChapString = 0x85;
constexpr std::uint32_t kChapLanguage = 0x437C;

} // namespace sevrin::film::ebml
