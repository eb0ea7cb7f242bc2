#pragma once
// MP4 around the film's streams, written by libavformat through the film's
// output.
#include "ContainerWriter.h"
#include "FilmOutput.h"
#include "sevrin/CallContext.h"

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;

namespace sevrin::film {

class CLibavMuxer final : public CContainerWriter {
public:
    explicit CLibavMuxer(CFilmOutput& output) : output_(output) {}
    ~CLibavMuxer() override;
    CLibavMuxer(const CLibavMuxer&) = delete;
    CLibavMuxer& operator=(const CLibavMuxer&) = delete;

    // Sets libavformat up (the libraries are loaded); false, with the
    // call's error set, when it cannot be.
    bool Open(CallContext& call);
    int AddVideo(const VideoFormat& format) override;
    int AddAudio(const AudioFormat& format) override;
    void AddChapter(std::int64_t start, std::int64_t end, const std::string& title) override;
    bool Begin() override;
    bool Write(int stream, const std::uint8_t* data, std::size_t size, std::int64_t pts,
               std::int64_t dts, std::int64_t duration, bool key) override;
    bool Finish() override;

private:
    static int WritePacket(void* opaque, std::uint8_t* data, int size);
    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence);

    CFilmOutput& output_;
    AVFormatContext* context_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVPacket* packet_ = nullptr; // pointing at each unit's bytes in turn
    std::int64_t position_ = 0;
};

} // namespace sevrin::film
