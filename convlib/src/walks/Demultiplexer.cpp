// The demultiplexer's sector walk: the first audio packet (of any audio
// stream) or video stream 0 packet (of a segment item, also its still's
// video stream 1 or 2) after the pack header of every kept sector goes to
// its stream's output.
#include <array>

#include "Outputs.h"
#include "PacketStart.h"
#include "SectorPass.h"
#include "Walks.h"
#include "platform/Files.h"
#include "sevrin/CdSector.h"
#include "sevrin/OutputNaming.h"
#include "sevrin/Sevrin.h"

namespace sevrin {

namespace {

constexpr std::uint32_t kAudioStream0 = 0x000001C0;
constexpr std::uint32_t kVideoStream0 = 0x000001E0;
// A segment item's still is video stream 1 (normal) or 2 (high resolution).
constexpr std::uint32_t kHighResStillStream = 0x000001E2;

struct Output {
    bool wanted = false; // the selector keeps this stream
    platform::OutputFile file;
    CByteSink* sink = nullptr;
    bool used = false; // a packet came for it
    std::string name;
};

// At the first packet of the first audio stream or of the first video
// stream met, both of them are created when the selector keeps them, so
// that a name that is refused stops the call before anything is written
// under the other; a further stream's output (partner null) is created at
// its own first packet. Queued writes go before the first packet of each
// output, so that a failed one ends the walk before a later output gets a
// byte.
bool OpenOutputs(Output& target, Output* partner, CWriteBatch& batch, CallContext& call) {
    if (target.used)
        return true;
    if (!batch.Flush()) {
        call.Fail(MPEGERR_STREAM);
        return false;
    }
    for (Output* out : {&target, partner}) {
        if (!out || !out->wanted || out->sink)
            continue;
        if (!CreateOutput(out->file, out->name, call))
            return false;
        out->sink = batch.AddOutput(out->file.Contents());
    }
    target.used = true;
    return true;
}

// An output for which no packet came is dropped unseen: it never existed.
void EndOutput(Output& out, CallContext& call) {
    if (!out.used)
        out.file.Close();
    PublishOutput(out.file, call);
}

} // namespace

void DemultiplexStreams(CFileStream& reader, const std::string& destinationBase, CallContext& call,
                        int streamSelector) {
    // One output per audio stream, each made at its stream's first packet.
    std::array<Output, kAudioStreams> audio;
    for (int stream = 0; stream < kAudioStreams; ++stream)
        audio[std::size_t(stream)].name =
            StreamOutputName(destinationBase, AudioStreamExtension(stream));
    // One output per video stream, named in the order the streams are met:
    // a still with two pictures (0xE1, 0xE2) is two streams, never one.
    std::array<Output, kVideoStreams> video;
    for (int order = 0; order < kVideoStreams; ++order)
        video[std::size_t(order)].name =
            StreamOutputName(destinationBase, VideoStreamExtension(order));
    // The output of video stream 0xE0 + n, once it has been met.
    std::array<int, kVideoStreams> videoOrder;
    videoOrder.fill(-1);
    int videoMet = 0;
    for (Output& stream : audio)
        stream.wanted = streamSelector != kSelectVideo;
    for (Output& stream : video)
        stream.wanted = streamSelector != kSelectAudio;
    const bool stills = reader.Rule() == KeptRule::kSegmentItem;
    CWriteBatch batch;
    reader.SetGuard(&batch);
    for (;;) {
        PassResult pass = BeginPass(reader, batch, call);
        if (pass == PassResult::End)
            break;
        if (pass == PassResult::Skipped)
            continue;
        const std::optional<PacketStart> start = ReadPacketStart(reader);
        if (!start)
            continue;
        const std::uint32_t code = start->code;
        Output* target = nullptr;
        if (code >= kAudioStream0 && code < kAudioStream0 + kAudioStreams && audio[0].wanted)
            target = &audio[code - kAudioStream0];
        else if (video[0].wanted && (code == kVideoStream0 || (stills && code > kVideoStream0 &&
                                                               code <= kHighResStillStream))) {
            int& order = videoOrder[code - kVideoStream0];
            if (order < 0)
                order = videoMet++;
            target = &video[std::size_t(order)];
        }
        if (!target) {
            SkipPacket(reader, *start);
            continue;
        }
        Output* partner = target == &audio[0]   ? &video[0]
                          : target == &video[0] ? &audio[0]
                                                : nullptr;
        if (!OpenOutputs(*target, partner, batch, call))
            break;
        PacketBody body;
        if (!ReadPacketBody(reader, *start, body)) {
            call.Fail(MPEGERR_STREAM);
            break;
        }
        if (!reader.CopyToFile(body.payload, *target->sink)) {
            call.Fail(MPEGERR_STREAM);
            break;
        }
        // The rest of the data field after the packet, and the EDC: the
        // first byte of the next sector. The rest of the sector stays
        // buffered across a top-up.
        reader.Advance(body.after);
    }
    EndWalk(batch, call);
    for (Output& stream : audio)
        EndOutput(stream, call);
    for (Output& stream : video)
        EndOutput(stream, call);
    reader.SetGuard(nullptr);
}

} // namespace sevrin
