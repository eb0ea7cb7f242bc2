#include "FilmWalk.h"

#include "LibraryState.h"
#include "PackHeader.h"
#include "SectorPass.h"
#include "WriteBatch.h"
#include "sevrin/CdSector.h"
#include "sevrin/Sevrin.h"

namespace sevrin::film {

namespace {

constexpr std::uint32_t kPacketPrefix = 0x00000100;
constexpr std::uint32_t kSystemHeader = 0x000001BB;
constexpr std::uint8_t kFirstStreamId = 0xC0;
constexpr std::int32_t kCodeAndLength = 6;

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

void WalkFilmPackets(CFileStream& reader, void* progressWindow, CPacketHandler& handler) {
    const CWriteBatch noWrites;
    std::vector<std::uint8_t> payload;
    VectorSink sink(payload);
    for (;;) {
        const PassResult pass = BeginPass(reader, noWrites, progressWindow);
        if (pass == PassResult::End)
            break;
        if (pass == PassResult::Skipped)
            continue;
        const PackHeader pack = ReadPackHeader(reader);
        if (pack.kind == PackKind::kNone) {
            reader.Skip(kDataFieldSize - pack.length + kEdcSize);
            continue;
        }
        // Room: the data field's bytes after the packet's length field.
        std::int32_t used = pack.length;
        std::uint32_t code = reader.ReadLong();
        if (pack.kind == PackKind::kMpeg2 && code == kSystemHeader) {
            const std::uint16_t headerLength = reader.ReadWord();
            if (headerLength > kDataFieldSize - used - 2 * kCodeAndLength) {
                reader.Skip(kDataFieldSize - used - kCodeAndLength + kEdcSize);
                continue;
            }
            reader.Advance(headerLength);
            used += kCodeAndLength + headerLength;
            code = reader.ReadLong();
        }
        const std::uint8_t id = std::uint8_t(code);
        if ((code & 0xFFFFFF00) != kPacketPrefix || id < kFirstStreamId) {
            reader.Skip(kDataFieldSize - used - 4 + kEdcSize);
            continue;
        }
        const std::uint16_t length = reader.ReadWord();
        reader.Unread(2);
        const auto room = std::uint16_t(kDataFieldSize - used - kCodeAndLength);
        std::uint16_t size = 0;
        PacketStamps stamps;
        const bool parsed = pack.kind == PackKind::kMpeg1
                                ? ParsePacketHeader(reader, size, room, &stamps)
                                : ParsePesHeader(reader, size, room, &stamps);
        payload.clear();
        if (!parsed || !reader.CopyToFile(size, sink)) {
            SetError(MPEGERR_STREAM);
            break;
        }
        reader.Advance(room - length + kEdcSize);
        if (!handler.Packet(id, stamps, payload))
            break;
    }
}

} // namespace sevrin::film
