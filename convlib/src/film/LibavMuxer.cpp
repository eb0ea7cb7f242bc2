#include "LibavMuxer.h"

#include "FfmpegLibraries.h"

#include "sevrin/Sevrin.h"
#include "sevrin/StreamTimes.h"

namespace sevrin::film {

namespace {

constexpr AVRational kTicks{1, int(kClockTicksPerSecond)};
// The muxer's writes go through a buffer of this size, written out only
// when full: whole blocks at multiples of it in the file, which the page
// cache takes as large folios (as the other walks' writes, WriteBatch.h).
constexpr int kIoBufferSize = 256 * 1024;

} // namespace

CLibavMuxer::~CLibavMuxer() {
    if (packet_)
        Ffmpeg()->av_packet_free(&packet_);
    if (context_)
        Ffmpeg()->avformat_free_context(context_);
    if (io_) {
        Ffmpeg()->av_freep(&io_->buffer);
        Ffmpeg()->avio_context_free(&io_);
    }
}

int CLibavMuxer::WritePacket(void* opaque, std::uint8_t* data, int size) {
    auto* self = static_cast<CLibavMuxer*>(opaque);
    if (!self->output_.WriteAt(self->position_, data, std::size_t(size)))
        return AVERROR(EIO);
    self->position_ += size;
    return size;
}

std::int64_t CLibavMuxer::Seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<CLibavMuxer*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return self->output_.Size();
    case SEEK_SET:
        self->position_ = offset;
        break;
    case SEEK_CUR:
        self->position_ += offset;
        break;
    case SEEK_END:
        self->position_ = self->output_.Size() + offset;
        break;
    default:
        return -1;
    }
    return self->position_;
}

bool CLibavMuxer::Open(CallContext& call) {
    if (Ffmpeg()->avformat_alloc_output_context2(&context_, nullptr, "mp4", nullptr) < 0) {
        call.Fail(MPEGERR_MEMORY);
        return false;
    }
    auto* buffer = static_cast<unsigned char*>(Ffmpeg()->av_malloc(kIoBufferSize));
    io_ = buffer ? Ffmpeg()->avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr,
                                                WritePacket, Seek)
                 : nullptr;
    if (!io_) {
        Ffmpeg()->av_free(buffer);
        call.Fail(MPEGERR_MEMORY);
        return false;
    }
    // Written out only once the buffer is full.
    io_->min_packet_size = kIoBufferSize;
    context_->pb = io_;
    context_->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
    // Nor after every packet.
    context_->flush_packets = 0;
    // The streams start at their times on the disc less the track's
    // first presentation time: never shifted further.
    context_->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
    if (!(packet_ = Ffmpeg()->av_packet_alloc())) {
        call.Fail(MPEGERR_MEMORY);
        return false;
    }
    return true;
}

int CLibavMuxer::AddVideo(const VideoFormat& format) {
    AVStream* stream = Ffmpeg()->avformat_new_stream(context_, nullptr);
    if (!stream)
        return -1;
    AVCodecParameters* p = stream->codecpar;
    p->codec_type = AVMEDIA_TYPE_VIDEO;
    p->codec_id = format.mpeg2 ? AV_CODEC_ID_MPEG2VIDEO : AV_CODEC_ID_MPEG1VIDEO;
    p->width = format.width;
    p->height = format.height;
    p->sample_aspect_ratio = {format.aspectNum, format.aspectDen};
    // Pictures are decoded one ahead of their display when B pictures
    // follow them.
    p->video_delay = 1;
    stream->sample_aspect_ratio = p->sample_aspect_ratio;
    stream->avg_frame_rate = {format.rateNum, format.rateDen};
    stream->r_frame_rate = stream->avg_frame_rate;
    stream->time_base = kTicks;
    return stream->index;
}

int CLibavMuxer::AddAudio(const AudioFormat& format) {
    AVStream* stream = Ffmpeg()->avformat_new_stream(context_, nullptr);
    if (!stream)
        return -1;
    AVCodecParameters* p = stream->codecpar;
    p->codec_type = AVMEDIA_TYPE_AUDIO;
    p->codec_id = format.layer == 1   ? AV_CODEC_ID_MP1
                  : format.layer == 2 ? AV_CODEC_ID_MP2
                                      : AV_CODEC_ID_MP3;
    p->sample_rate = format.sampleRate;
    Ffmpeg()->av_channel_layout_default(&p->ch_layout, format.channels);
    p->bit_rate = format.bitRate;
    p->frame_size = format.samplesPerFrame;
    stream->time_base = kTicks;
    return stream->index;
}

void CLibavMuxer::AddChapter(std::int64_t start, std::int64_t end, const std::string& title) {
    auto* chapter = static_cast<AVChapter*>(Ffmpeg()->av_mallocz(sizeof(AVChapter)));
    if (!chapter)
        return;
    chapter->id = context_->nb_chapters + 1;
    chapter->time_base = kTicks;
    chapter->start = start;
    chapter->end = end;
    Ffmpeg()->av_dict_set(&chapter->metadata, "title", title.c_str(), 0);
    if (Ffmpeg()->av_dynarray_add_nofree(
            &context_->chapters, reinterpret_cast<int*>(&context_->nb_chapters), chapter) < 0) {
        Ffmpeg()->av_dict_free(&chapter->metadata);
        Ffmpeg()->av_free(chapter);
    }
}

bool CLibavMuxer::Begin() {
    return Ffmpeg()->avformat_write_header(context_, nullptr) >= 0;
}

bool CLibavMuxer::Write(int stream, const std::uint8_t* data, std::size_t size, std::int64_t pts,
                        std::int64_t dts, std::int64_t duration, bool key) {
    // The unit's bytes are written as they are, not copied into a buffer
    // of the packet's: the disc's order is the film's, so the muxer need
    // not hold them back to interleave.
    AVPacket* packet = packet_;
    packet->data = const_cast<std::uint8_t*>(data);
    packet->size = int(size);
    packet->flags = key ? AV_PKT_FLAG_KEY : 0;
    packet->stream_index = stream;
    const AVRational base = context_->streams[stream]->time_base;
    packet->pts = Ffmpeg()->av_rescale_q(pts, kTicks, base);
    packet->dts = Ffmpeg()->av_rescale_q(dts, kTicks, base);
    packet->duration = Ffmpeg()->av_rescale_q(duration, kTicks, base);
    return Ffmpeg()->av_write_frame(context_, packet) >= 0;
}

bool CLibavMuxer::Finish() {
    const bool ended = Ffmpeg()->av_write_trailer(context_) >= 0;
    Ffmpeg()->avio_flush(io_);
    return ended;
}

} // namespace sevrin::film
