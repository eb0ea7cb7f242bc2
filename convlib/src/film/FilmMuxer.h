#pragma once
// The container around the film's streams, written through an output of
// the library (an unnamed file published under its name at the end), so
// that the outputs' rules hold for a film as for a stream: Matroska by our
// own writer, MP4 by libavformat, loaded only then.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AudioFrames.h"
#include "ContainerWriter.h"
#include "FilmOutput.h"
#include "VideoPictures.h"
#include "sevrin/CallContext.h"
#include "sevrin/Film.h"

namespace sevrin::film {

class CFilmMuxer {
public:
    // Creates the output; false, with the call's error set, when it cannot
    // be. The call is the muxer's until it ends.
    bool Open(const std::string& path, FilmContainer container, CallContext& call);
    // The streams, before Begin; each gives its index.
    int AddVideo(const VideoFormat& format) { return writer_->AddVideo(format); }
    int AddAudio(const AudioFormat& format) { return writer_->AddAudio(format); }
    // Times in 90 kHz ticks from the film's start.
    void AddChapter(std::int64_t start, std::int64_t end, const std::string& title) {
        writer_->AddChapter(start, end, title);
    }
    bool Begin();
    bool Write(int stream, std::vector<std::uint8_t>& bytes, std::int64_t pts, std::int64_t dts,
               std::int64_t duration, bool key);
    // Ends the container and publishes the output when the whole film was
    // written; a failed or cancelled one is dropped, under no name.
    void End(bool whole);

private:
    bool Failed();

    CFilmOutput output_;
    // Declared after the output, which it writes to until it is gone.
    std::unique_ptr<CContainerWriter> writer_;
    CallContext* call_ = nullptr;
    bool begun_ = false;
};

} // namespace sevrin::film
