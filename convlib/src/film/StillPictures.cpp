/*
 * Turns the coded pictures of a still item into PNG files. Add feeds packets to one cutter per
 * stream, whose sink keeps each picture with the format read from its headers. Finish brings out
 * the last picture of each stream, so it must come before Write, which decodes, scales and encodes
 * the kept pictures one by one.
 */
#include "StillPictures.h"

#include "FfmpegLibraries.h"

#include "Outputs.h"
#include "platform/Files.h"
#include "sevrin/Film.h"
#include "sevrin/OutputNaming.h"
#include "sevrin/Sevrin.h"

namespace sevrin::film {

namespace {

// The codec, frame and packet calls take the address of a pointer and null it, here the deleter's
// own parameter; sws_freeContext takes the pointer itself.
struct CodecFree {
    void operator()(AVCodecContext* c) const { Ffmpeg()->avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { Ffmpeg()->av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { Ffmpeg()->av_packet_free(&p); }
};
struct ScaleFree {
    void operator()(SwsContext* s) const { Ffmpeg()->sws_freeContext(s); }
};
using Codec = std::unique_ptr<AVCodecContext, CodecFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;

Codec OpenCodec(const AVCodec* codec, const std::function<void(AVCodecContext*)>& setUp) {
    if (!codec)
        return nullptr;
    Codec context(Ffmpeg()->avcodec_alloc_context3(codec));
    if (!context)
        return nullptr;
    // Size, pixel format and time base must be in the context before avcodec_open2 reads them.
    setUp(context.get());
    if (Ffmpeg()->avcodec_open2(context.get(), codec, nullptr) < 0)
        return nullptr;
    return context;
}

// The one picture of the coded bytes, decoded.
Frame Decode(const std::vector<std::uint8_t>& coded, bool mpeg2) {
    Codec decoder = OpenCodec(
        Ffmpeg()->avcodec_find_decoder(mpeg2 ? AV_CODEC_ID_MPEG2VIDEO : AV_CODEC_ID_MPEG1VIDEO),
        [](AVCodecContext*) {});
    Packet packet(Ffmpeg()->av_packet_alloc());
    Frame frame(Ffmpeg()->av_frame_alloc());
    if (!decoder || !packet || !frame ||
        Ffmpeg()->av_new_packet(packet.get(), int(coded.size())) < 0)
        return nullptr;
    // The bytes are copied because av_new_packet adds the zeroed padding that libavcodec may read
    // past the end; the vector has none.
    std::copy(coded.begin(), coded.end(), packet->data);
    // The null packet ends the stream. The decoder can hold a picture back for reordering, and
    // without this a lone one might not come out.
    if (Ffmpeg()->avcodec_send_packet(decoder.get(), packet.get()) < 0 ||
        Ffmpeg()->avcodec_send_packet(decoder.get(), nullptr) < 0 ||
        Ffmpeg()->avcodec_receive_frame(decoder.get(), frame.get()) < 0)
        return nullptr;
    return frame;
}

} // namespace

// Rounds to the nearest pixel by adding half the divisor: 720x480 at 16:9 has 32:27 pixels, and
// (23040 + 13) / 27 gives 853.
int DisplayWidth(const VideoFormat& format) {
    return int((std::int64_t(format.width) * format.aspectNum + format.aspectDen / 2) /
               format.aspectDen);
}

std::vector<std::uint8_t> PictureAsPng(const std::vector<std::uint8_t>& coded, bool mpeg2,
                                       int width, int height) {
    if (!Ffmpeg())
        return {};
    const Frame decoded = Decode(coded, mpeg2);
    if (!decoded || width <= 0 || height <= 0)
        return {};
    Frame rgb(Ffmpeg()->av_frame_alloc());
    if (!rgb)
        return {};
    // av_frame_get_buffer works out the planes from these three fields, so they are set before it.
    rgb->format = AV_PIX_FMT_RGB24;
    rgb->width = width;
    rgb->height = height;
    std::unique_ptr<SwsContext, ScaleFree> scale(Ffmpeg()->sws_getContext(
        decoded->width, decoded->height, AVPixelFormat(decoded->format), width, height,
        AV_PIX_FMT_RGB24, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    if (!scale || Ffmpeg()->av_frame_get_buffer(rgb.get(), 0) < 0 ||
        Ffmpeg()->sws_scale(scale.get(), decoded->data, decoded->linesize, 0, decoded->height,
                            rgb->data, rgb->linesize) != height)
        return {};
    Codec encoder =
        OpenCodec(Ffmpeg()->avcodec_find_encoder(AV_CODEC_ID_PNG), [&](AVCodecContext* c) {
            c->width = width;
            c->height = height;
            c->pix_fmt = AV_PIX_FMT_RGB24;
            // The encoder does not open without a time base; for a single picture its value does
            // not matter.
            c->time_base = {1, 1};
        });
    Packet packet(Ffmpeg()->av_packet_alloc());
    if (!encoder || !packet || Ffmpeg()->avcodec_send_frame(encoder.get(), rgb.get()) < 0 ||
        Ffmpeg()->avcodec_send_frame(encoder.get(), nullptr) < 0 ||
        Ffmpeg()->avcodec_receive_packet(encoder.get(), packet.get()) < 0)
        return {};
    return std::vector<std::uint8_t>(packet->data, packet->data + packet->size);
}

CStillPictures::CStillPictures() {
    // Finish also cuts bytes in which no picture began, and the type test keeps those out. The
    // sinks hold this, so the object must stay where it was built.
    for (int stream : {kNormal, kHigh})
        cutters_[std::size_t(stream)] =
            std::make_unique<CVideoPictures>([this, stream](StreamUnit&& unit) {
                // The cutter has read the headers before the picture it gives.
                if (unit.pictureType != 0)
                    pictures_[std::size_t(stream)].push_back(
                        {std::move(unit.bytes), cutters_[std::size_t(stream)]->Format()});
            });
}

void CStillPictures::Add(int stream, const std::uint8_t* data, std::size_t count) {
    cutters_[std::size_t(stream)]->Add(data, count, {});
}

void CStillPictures::Finish() {
    for (auto& cutter : cutters_)
        cutter->Finish();
}

bool CStillPictures::Write(const std::string& base, CallContext& call) {
    // Without the libraries no picture can be made.
    if (!Empty() && !Ffmpeg()) {
        call.Fail(MPEGERR_CREATE);
        return false;
    }
    // One count runs over both streams: after three normal pictures (0 to 2) the first high one is
    // 3.
    int number = 0;
    for (const auto& stream : pictures_)
        for (const Picture& picture : stream) {
            const std::vector<std::uint8_t> png =
                PictureAsPng(picture.bytes, picture.format.mpeg2, DisplayWidth(picture.format),
                             picture.format.height);
            if (png.empty()) {
                call.Fail(MPEGERR_STREAM);
                return false;
            }
            platform::OutputFile output;
            if (!CreateOutput(output, StreamOutputName(base, StillPictureExtension(number++)),
                              call))
                return false;
            if (!output.Contents().WriteAll(png.data(), png.size()))
                call.Fail(MPEGERR_STREAM);
            // Reached after a failed write too, with the call already marked, so the test below
            // covers both writing and publishing.
            PublishOutput(output, call);
            if (call.Failed())
                return false;
        }
    return true;
}

} // namespace sevrin::film
