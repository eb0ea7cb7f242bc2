/*
 * Picks the container writer and ties its failures to the call and the output. Open comes first,
 * as the other methods use the writer and call it sets; then streams are added, Begin is called,
 * units are written and End closes the output.
 */
#include "FilmMuxer.h"

#include "FfmpegLibraries.h"
#include "LibavMuxer.h"
#include "MatroskaWriter.h"
#include "sevrin/Sevrin.h"

namespace sevrin::film {

bool CFilmMuxer::Open(const std::string& path, FilmContainer container, CallContext& call) {
    call_ = &call;
    if (container == FilmContainer::kMatroska) {
        writer_ = std::make_unique<CMatroskaWriter>(output_);
        return output_.Create(path, call);
    }
    // Without the libraries no MP4 can be made.
    if (!Ffmpeg()) {
        call.Fail(MPEGERR_CREATE);
        return false;
    }
    if (!output_.Create(path, call))
        return false;
    auto muxer = std::make_unique<CLibavMuxer>(output_);
    const bool opened = muxer->Open(call);
    writer_ = std::move(muxer);
    return opened;
}

bool CFilmMuxer::Failed() {
    // An error already set is kept, and the false returned lets callers pass the failure straight
    // on.
    if (!call_->Failed())
        call_->Fail(MPEGERR_STREAM);
    return false;
}

bool CFilmMuxer::Begin() {
    if (!writer_->Begin())
        return Failed();
    begun_ = true;
    return true;
}

bool CFilmMuxer::Write(int stream, std::vector<std::uint8_t>& bytes, std::int64_t pts,
                       std::int64_t dts, std::int64_t duration, bool key) {
    return writer_->Write(stream, bytes.data(), bytes.size(), pts, dts, duration, key) || Failed();
}

void CFilmMuxer::End(bool whole) {
    // A failed Finish fails the call, which keeps the output from being published although whole
    // is true.
    if (begun_ && whole && !writer_->Finish())
        Failed();
    output_.End(whole, *call_);
}

} // namespace sevrin::film
