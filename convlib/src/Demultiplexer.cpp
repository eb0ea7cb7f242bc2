#include "LibraryState.h"
#include "Outputs.h"
#include "PacketHeader.h"
#include "SectorPass.h"
#include "SectorWalk.h"
#include "Walks.h"
#include "platform/Files.h"
#include "sevrin/Sevrin.h"

namespace sevrin {

namespace {

constexpr std::uint32_t kPackStartCode = 0x000001BA;
constexpr std::int32_t kPackHeaderRest = 8;
constexpr std::uint32_t kAudioStream0 = 0x000001C0;
constexpr std::uint32_t kVideoStream0 = 0x000001E0;
constexpr int kAudioOnly = 1;
constexpr int kVideoOnly = 2;
// Pack start code, then the rest of the data field and the EDC.
constexpr std::int32_t kAfterPackStart = kDataFieldSize - 4 + kEdcSize;
// Pack header and packet start code, then the rest.
constexpr std::int32_t kAfterPacketStart = kDataFieldSize - 16 + kEdcSize;
// Pack header, start code and length field before the packet's bytes.
constexpr std::int32_t kBeforePacket = 18;
// The most a packet can hold after its length field and stay in its sector.
constexpr std::uint16_t kMaxPacketLength = kDataFieldSize - kBeforePacket;
// After the packet: the rest of the data field and the EDC.
constexpr std::int32_t kAfterPacket = kMaxPacketLength + kEdcSize;

struct Output {
    platform::OutputFile file;
    CByteSink* sink = nullptr;
    std::string name;
};

// Opens the output at its first packet; queued writes go first, so that a
// failed one ends the walk before any later file appears.
bool OpenOutput(Output& out, CWriteBatch& batch) {
    if (out.sink)
        return true;
    if (!batch.Flush()) {
        SetError(MPEGERR_STREAM);
        return false;
    }
    if (!CreateOutput(out.file, out.name))
        return false;
    out.sink = batch.AddOutput(out.file.Contents());
    return true;
}

} // namespace

std::string CutAtExtension(const std::string& base) {
    std::string::size_type slash = base.rfind('/');
    std::string::size_type component = slash == std::string::npos ? 0 : slash + 1;
    // Leading dots belong to the name (".hidden"), not to an extension.
    std::string::size_type name = base.find_first_not_of('.', component);
    std::string::size_type dot = name == std::string::npos ? name : base.find('.', name);
    return dot == std::string::npos ? base : base.substr(0, dot);
}

std::string OutputName(const std::string& base, const char* extension) {
    // No name at all (a null or empty base, or a folder): ".abs" would be a
    // hidden file that every such call shares; the output cannot be made.
    if (base.empty() || base.back() == '/')
        return std::string();
    return base + extension;
}

void DemultiplexStreams(CFileStream& reader, const std::string& destinationBase,
                        void* progressWindow, int streamSelector) {
    const std::string base = CutAtExtension(destinationBase);
    Output audio, video;
    audio.name = OutputName(base, ".abs");
    video.name = OutputName(base, ".vbs");
    CWriteBatch batch;
    reader.SetGuard(&batch);
    for (;;) {
        PassResult pass = BeginPass(reader, batch, progressWindow);
        if (pass == PassResult::End)
            break;
        if (pass == PassResult::Skipped)
            continue;
        if (reader.ReadLong() != kPackStartCode) {
            reader.Skip(kAfterPackStart);
            continue;
        }
        // The whole sector is buffered: no refill needed.
        reader.Advance(kPackHeaderRest);
        std::uint32_t code = reader.ReadLong();
        Output* target = nullptr;
        if (code == kAudioStream0 && streamSelector != kVideoOnly)
            target = &audio;
        else if (code == kVideoStream0 && streamSelector != kAudioOnly)
            target = &video;
        if (!target) {
            reader.Skip(kAfterPacketStart);
            continue;
        }
        if (!OpenOutput(*target, batch))
            break;
        std::uint16_t length = reader.ReadWord();
        reader.Unread(2);
        std::uint16_t payload = 0;
        if (!ParsePacketHeader(reader, payload, kMaxPacketLength)) {
            SetError(MPEGERR_STREAM);
            break;
        }
        if (!reader.CopyToFile(payload, *target->sink)) {
            SetError(MPEGERR_STREAM);
            break;
        }
        // The rest of the sector stays buffered across a top-up.
        reader.Advance(kAfterPacket - length);
    }
    EndWalk(batch);
    PublishOutput(audio.file);
    PublishOutput(video.file);
    reader.SetGuard(nullptr);
}

} // namespace sevrin
