#include "FilmMuxer.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FfmpegLibraries.h"

#include "Outputs.h"
#include "sevrin/Sevrin.h"

namespace sevrin::film {

namespace {

constexpr AVRational kTicks{1, 90000};
// The muxer's writes go through a buffer of this size, written out only
// when full: whole blocks at multiples of it in the file, which the page
// cache takes as large folios (as the other walks' writes, WriteBatch.h).
constexpr int kIoBufferSize = 256 * 1024;
// Room allocated ahead of the writes, as the other walks do: it spares the
// file system the bookkeeping of delayed allocation at every page; given
// back past the film's end when it ends.
constexpr std::int64_t kReserveChunk = std::int64_t(8) << 20;

const char* FilmMuxerName(FilmContainer container) {
    return container == FilmContainer::kMatroska ? "matroska" : "mp4";
}

} // namespace

CFilmMuxer::~CFilmMuxer() {
    if (packet_)
        Ffmpeg()->av_packet_free(&packet_);
    if (context_)
        Ffmpeg()->avformat_free_context(context_);
    if (io_) {
        Ffmpeg()->av_freep(&io_->buffer);
        Ffmpeg()->avio_context_free(&io_);
    }
}

int CFilmMuxer::WritePacket(void* opaque, std::uint8_t* data, int size) {
    auto* self = static_cast<CFilmMuxer*>(opaque);
    platform::File& file = self->output_.Contents();
    // The file's offset is where the last write ended unless the muxer
    // has sought since.
    const bool placed = self->position_ == self->filePosition_ || file.Seek(self->position_);
    self->filePosition_ = -1;
    if (placed)
        self->Reserve(self->position_ + size);
    if (self->writeFailed_ || !placed || !file.WriteAll(data, std::size_t(size))) {
        self->writeFailed_ = true;
        return AVERROR(EIO);
    }
    self->position_ += size;
    self->filePosition_ = self->position_;
    self->size_ = std::max(self->size_, self->position_);
    return size;
}

void CFilmMuxer::Reserve(std::int64_t end) {
    if (!reserving_ || end <= reserved_)
        return;
    const std::int64_t length = std::max(end - reserved_, kReserveChunk);
    holdsRoom_ = true;
    if (::fallocate(output_.Contents().Descriptor(), FALLOC_FL_KEEP_SIZE, off_t(reserved_),
                    off_t(length)) != 0) {
        reserving_ = false;
        return;
    }
    reserved_ += length;
}

void CFilmMuxer::ReleaseReserve() {
    if (!holdsRoom_)
        return;
    // Cutting at the file's own size drops only the room past its end.
    const int fd = output_.Contents().Descriptor();
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        (void)::ftruncate(fd, st.st_size);
    holdsRoom_ = false;
}

std::int64_t CFilmMuxer::Seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<CFilmMuxer*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return self->size_;
    case SEEK_SET:
        self->position_ = offset;
        break;
    case SEEK_CUR:
        self->position_ += offset;
        break;
    case SEEK_END:
        self->position_ = self->size_ + offset;
        break;
    default:
        return -1;
    }
    return self->position_;
}

bool CFilmMuxer::Open(const std::string& path, FilmContainer container, CallContext& call) {
    call_ = &call;
    // Without the libraries no film can be made.
    if (!Ffmpeg()) {
        call.Fail(MPEGERR_CREATE);
        return false;
    }
    if (!CreateOutput(output_, path, call))
        return false;
    if (Ffmpeg()->avformat_alloc_output_context2(&context_, nullptr, FilmMuxerName(container),
                                                 nullptr) < 0) {
        call_->Fail(MPEGERR_MEMORY);
        return false;
    }
    auto* buffer = static_cast<unsigned char*>(Ffmpeg()->av_malloc(kIoBufferSize));
    io_ = buffer ? Ffmpeg()->avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr,
                                                WritePacket, Seek)
                 : nullptr;
    if (!io_) {
        Ffmpeg()->av_free(buffer);
        call_->Fail(MPEGERR_MEMORY);
        return false;
    }
    // The muxer marks a flush point at the end of each Matroska cluster
    // (about 100 KB): written out only once the buffer is full.
    io_->min_packet_size = kIoBufferSize;
    context_->pb = io_;
    context_->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
    // Nor after every packet.
    context_->flush_packets = 0;
    // The streams start at their times on the disc less the track's
    // first presentation time: never shifted further.
    context_->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
    return true;
}

int CFilmMuxer::AddVideo(const VideoFormat& format) {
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

int CFilmMuxer::AddAudio(const AudioFormat& format) {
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

void CFilmMuxer::AddChapter(std::int64_t start, std::int64_t end, const std::string& title) {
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

bool CFilmMuxer::Begin() {
    // Matroska's checksums of every element cost more than the whole
    // walk; players do not need them.
    AVDictionary* options = nullptr;
    Ffmpeg()->av_dict_set(&options, "write_crc32", "0", 0);
    const int result = Ffmpeg()->avformat_write_header(context_, &options);
    Ffmpeg()->av_dict_free(&options);
    if (result < 0) {
        call_->Fail(MPEGERR_STREAM);
        return false;
    }
    begun_ = true;
    return true;
}

bool CFilmMuxer::Write(int stream, std::vector<std::uint8_t>& bytes, std::int64_t pts,
                       std::int64_t dts, std::int64_t duration, bool key) {
    if (!packet_ && !(packet_ = Ffmpeg()->av_packet_alloc())) {
        call_->Fail(MPEGERR_MEMORY);
        return false;
    }
    // The unit's bytes are written as they are, not copied into a buffer
    // of the packet's: the disc's order is the film's, so the muxer need
    // not hold them back to interleave.
    AVPacket* packet = packet_;
    packet->data = bytes.data();
    packet->size = int(bytes.size());
    packet->flags = 0;
    packet->stream_index = stream;
    const AVRational base = context_->streams[stream]->time_base;
    packet->pts = Ffmpeg()->av_rescale_q(pts, kTicks, base);
    packet->dts = Ffmpeg()->av_rescale_q(dts, kTicks, base);
    packet->duration = Ffmpeg()->av_rescale_q(duration, kTicks, base);
    if (key)
        packet->flags |= AV_PKT_FLAG_KEY;
    const int result = Ffmpeg()->av_write_frame(context_, packet);
    if (result < 0) {
        call_->Fail(MPEGERR_STREAM);
        return false;
    }
    return true;
}

void CFilmMuxer::End(bool whole) {
    if (begun_ && whole && Ffmpeg()->av_write_trailer(context_) < 0)
        call_->Fail(MPEGERR_STREAM);
    if (io_)
        Ffmpeg()->avio_flush(io_);
    ReleaseReserve();
    if (writeFailed_)
        call_->Fail(MPEGERR_STREAM);
    // A film is of use whole only: a failed or cancelled one is dropped.
    if (whole && !call_->Failed() && !call_->CancelRequested())
        PublishOutput(output_, *call_);
    output_.Close();
}

} // namespace sevrin::film
