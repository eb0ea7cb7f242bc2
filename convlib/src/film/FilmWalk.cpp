#include "FilmWalk.h"

#include "PacketStart.h"
#include "SectorPass.h"
#include "WriteBatch.h"
#include "sevrin/Sevrin.h"

namespace sevrin::film {

namespace {

constexpr std::uint32_t kPacketPrefix = 0x00000100;
constexpr std::uint8_t kFirstStreamId = 0xC0;

class VectorSink final : public CByteSink {
public:
    explicit VectorSink(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    bool Put(const std::uint8_t* data, std::size_t count) override {
        bytes_.insert(bytes_.end(), data, data + count);
        return true;
    }

private:
    std::vector<std::uint8_t>& bytes_;
};

} // namespace

void WalkFilmPackets(CFileStream& reader, CallContext& call, CPacketHandler& handler) {
    const CWriteBatch noWrites;
    std::vector<std::uint8_t> payload;
    VectorSink sink(payload);
    for (;;) {
        const PassResult pass = BeginPass(reader, noWrites, call);
        if (pass == PassResult::End)
            break;
        if (pass == PassResult::Skipped)
            continue;
        const std::optional<PacketStart> start = ReadPacketStart(reader);
        if (!start)
            continue;
        const std::uint8_t id = std::uint8_t(start->code);
        if ((start->code & 0xFFFFFF00) != kPacketPrefix || id < kFirstStreamId) {
            SkipPacket(reader, *start);
            continue;
        }
        PacketBody body;
        PacketStamps stamps;
        payload.clear();
        if (!ReadPacketBody(reader, *start, body, &stamps) ||
            !reader.CopyToFile(body.payload, sink)) {
            call.Fail(MPEGERR_STREAM);
            break;
        }
        reader.Advance(body.after);
        if (!handler.Packet(id, stamps, payload))
            break;
    }
}

} // namespace sevrin::film
