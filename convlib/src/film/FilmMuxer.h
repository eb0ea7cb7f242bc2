#pragma once
// The container around the film's streams: libavformat writes Matroska or
// MP4 from the units it is given, through an output of the library (an
// unnamed file published under its name at the end), so that the outputs'
// rules hold for a film as for a stream.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AudioFrames.h"
#include "VideoPictures.h"
#include "platform/Files.h"
#include "sevrin/CallContext.h"
#include "sevrin/Film.h"

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;

namespace sevrin::film {

class CFilmMuxer {
public:
    CFilmMuxer() = default;
    ~CFilmMuxer();
    CFilmMuxer(const CFilmMuxer&) = delete;
    CFilmMuxer& operator=(const CFilmMuxer&) = delete;

    // Creates the output; false, with the call's error set, when it cannot
    // be. The call is the muxer's until it ends.
    bool Open(const std::string& path, FilmContainer container, CallContext& call);
    // The streams, before Begin; each gives its index.
    int AddVideo(const VideoFormat& format);
    int AddAudio(const AudioFormat& format);
    // Times in 90 kHz ticks from the film's start.
    void AddChapter(std::int64_t start, std::int64_t end, const std::string& title);
    bool Begin();
    bool Write(int stream, std::vector<std::uint8_t>& bytes, std::int64_t pts, std::int64_t dts,
               std::int64_t duration, bool key);
    // Ends the container and publishes the output when the whole film was
    // written; a failed or cancelled one is dropped, under no name.
    void End(bool whole);

private:
    static int WritePacket(void* opaque, std::uint8_t* data, int size);
    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence);
    void Reserve(std::int64_t end);
    void ReleaseReserve();

    platform::OutputFile output_;
    CallContext* call_ = nullptr;
    AVFormatContext* context_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVPacket* packet_ = nullptr; // pointing at each unit's bytes in turn
    std::int64_t position_ = 0;
    std::int64_t size_ = 0;
    // The file's own offset, -1 when unknown.
    std::int64_t filePosition_ = 0;
    std::int64_t reserved_ = 0;
    bool reserving_ = true;
    bool holdsRoom_ = false;
    bool writeFailed_ = false;
    bool begun_ = false;
};

} // namespace sevrin::film
