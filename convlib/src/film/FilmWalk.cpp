/*
 * Walks the film sector by sector and gives the handler the payloads of packets whose stream id is
 * 0xC0 or above. For such a packet the start and the body's header are read first, then the reader
 * copies the payload into a PayloadSink, which passes it on. The sink needs Expect before each
 * copy and Finish after it, since the handler's answer, which can end the walk, comes out only
 * there.
 */
#include "FilmWalk.h"

#include "PacketStart.h"
#include "SectorPass.h"
#include "WriteBatch.h"
#include "sevrin/Sevrin.h"

namespace sevrin::film {

namespace {

constexpr std::uint32_t kPacketPrefix = 0x00000100;
constexpr std::uint8_t kFirstStreamId = 0xC0;

// Hands a packet's payload to the handler straight from the reader's
// buffer when the reader gives it whole, as it does but where its buffer
// ends; gathers it first there.
class PayloadSink final : public CByteSink {
public:
    explicit PayloadSink(CPacketHandler& handler) : handler_(handler) {}
    void Expect(std::uint8_t id, const PacketStamps& stamps, std::size_t size) {
        id_ = id;
        stamps_ = stamps;
        size_ = size;
        // One sink serves the whole walk, and Put takes the direct way only while this is empty.
        gathered_.clear();
        handled_ = false;
    }
    bool Put(const std::uint8_t* data, std::size_t count) override {
        if (count == size_ && gathered_.empty()) {
            handled_ = true;
            go_ = handler_.Packet(id_, stamps_, data, count);
        } else {
            gathered_.insert(gathered_.end(), data, data + count);
        }
        // True even when the handler refuses: the copy runs to its end and Finish reports the
        // refusal.
        return true;
    }
    // After the copy: the handler's answer.
    bool Finish() {
        // Still to be handled are a payload that came in pieces and one for which Put was not
        // called.
        if (!handled_)
            go_ = handler_.Packet(id_, stamps_, gathered_.data(), gathered_.size());
        return go_;
    }

private:
    CPacketHandler& handler_;
    std::uint8_t id_ = 0;
    PacketStamps stamps_;
    std::size_t size_ = 0;
    std::vector<std::uint8_t> gathered_;
    bool handled_ = false;
    bool go_ = true;
};

} // namespace

void WalkFilmPackets(CFileStream& reader, CallContext& call, CPacketHandler& handler) {
    const CWriteBatch noWrites;
    PayloadSink sink(handler);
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
        // 0x1E0 passes as id 0xE0; 0x1BD has the prefix too, but 0xBD is below 0xC0, so it is
        // skipped.
        if ((start->code & 0xFFFFFF00) != kPacketPrefix || id < kFirstStreamId) {
            SkipPacket(reader, *start);
            continue;
        }
        PacketBody body;
        PacketStamps stamps;
        if (!ReadPacketBody(reader, *start, body, &stamps)) {
            call.Fail(MPEGERR_STREAM);
            break;
        }
        sink.Expect(id, stamps, body.payload);
        if (!reader.CopyToFile(body.payload, sink)) {
            call.Fail(MPEGERR_STREAM);
            break;
        }
        reader.Advance(body.after);
        if (!sink.Finish())
            break;
    }
}

} // namespace sevrin::film
