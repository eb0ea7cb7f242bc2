#pragma once
// Matroska around the film's streams, written by our own code: the EBML
// header, then one Segment of a SeekHead (written at the end into room
// kept for it), Info, Tracks, the Clusters of the units as SimpleBlocks,
// the Cues of the clusters that hold a picture where decoding can start,
// and the Chapters. Times are in milliseconds; sizes that are known
// only at the end are written then.
#include <cstdint>
#include <string>
#include <vector>

#include "BlockWriter.h"
#include "ContainerWriter.h"
#include "FilmOutput.h"

namespace sevrin::film {

// Where a unit's time goes in the clusters: the cluster it opens, if any,
// and its time relative to its cluster's.
struct ClusterPlace {
    bool opens = false;
    std::int64_t clusterTime = 0; // of the cluster it opens
    int relative = 0;
};

// The rule of the clusters, apart so that it can be tried alone: a cluster
// begins at a picture where decoding can start (or at any unit of a film
// without pictures) once the cluster is big enough, when it is too big,
// and before a unit's time would not fit the block's 16 bits.
class CClusterRule {
public:
    static constexpr std::size_t kMinBytes = 16 * 1024;
    // Bounds what is held of a film without such pictures for long.
    static constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;

    ClusterPlace Place(std::int64_t time, bool startsDecoding, std::size_t clusterBytes) const;
    void Opened(std::int64_t time) {
        open_ = true;
        time_ = time;
    }

private:
    bool open_ = false;
    std::int64_t time_ = 0;
};

class CMatroskaWriter final : public CContainerWriter {
public:
    explicit CMatroskaWriter(CFilmOutput& output) : out_(output) {}

    int AddVideo(const VideoFormat& format) override;
    int AddAudio(const AudioFormat& format) override;
    void AddChapter(std::int64_t start, std::int64_t end, const std::string& title) override;
    bool Begin() override;
    bool Write(int stream, const std::uint8_t* data, std::size_t size, std::int64_t pts,
               std::int64_t dts, std::int64_t duration, bool key) override;
    bool Finish() override;

private:
    struct Cue {
        std::int64_t time;
        int track;
        std::int64_t cluster; // from the Segment's data
    };
    struct Chapter {
        std::int64_t start, end; // 90 kHz ticks
        std::string title;
    };

    int AddTrack(const std::vector<std::uint8_t>& entry);
    bool CloseCluster();
    std::vector<std::uint8_t> SeekHead() const;

    CBlockWriter out_;
    std::vector<std::uint8_t> trackEntries_;
    int tracks_ = 0;
    int videoTrack_ = 0; // 0: none
    std::vector<Chapter> chapters_;
    std::vector<Cue> cues_;
    CClusterRule clusters_;
    std::int64_t clusterAt_ = -1; // the open cluster's ID, -1: none
    std::int64_t clusterDataAt_ = 0;
    bool clusterCued_ = false;
    std::int64_t endTicks_ = 0;
    // Where the Segment's data, and parts of it, begin in the file.
    std::int64_t segmentAt_ = 0;
    std::int64_t seekRoomAt_ = 0;
    std::int64_t infoAt_ = 0;
    std::int64_t durationAt_ = 0;
    std::int64_t tracksAt_ = 0;
    std::int64_t cuesAt_ = -1;
    std::int64_t chaptersAt_ = -1;
};

} // namespace sevrin::film
