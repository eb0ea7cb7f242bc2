/*
 * Turns the hunk maps of CHD versions 3, 4 and 5 into one list of ChdHunk, in hunk order. The
 * packed version 5 map is a single bit stream that has to be read in sequence: the Huffman code's
 * lengths, then the kinds of all hunks, then the fields each kind calls for. From these
 * DecodeV5Map rebuilds plain 12-byte entries and holds their Crc16 against the map's header. The
 * other two maps have entries of fixed size and are read by offset. On failure a decoder returns
 * false with its reason in `error`, and `hunks` may be partly filled.
 */
#include "images/ChdMap.h"

#include <array>

#include "images/BinaryFields.h"

namespace sevrin::disc::images {

namespace {

// The kinds a version 5 map codes, pseudo-kinds after the base ones.
enum V5Kind : std::uint8_t {
    kCodec0 = 0,
    kCodec3 = 3,
    kNone = 4,
    kSelf = 5,
    kParent = 6,
    // The two run codes repeat the last kind, and the codes from 9 on are short forms that
    // DecodeV5Map turns into kSelf or kParent.
    kRunSmall = 7,
    kRunLarge = 8,
    kSelf0 = 9,
    kSelf1 = 10,
    kParentSelf = 11,
    kParent0 = 12,
    kParent1 = 13,
};

constexpr std::size_t kV5MapHeader = 16;
constexpr std::size_t kV5Entry = 12; // the decoded entry the CRC-16 covers
constexpr std::size_t kV34Entry = 16;
constexpr int kKindCodes = 16;
constexpr int kKindMaxBits = 8;
constexpr int kTreeFieldBits = 4; // a code length in the RLE-coded tree
constexpr int kMaxFieldBits = 32;
// A run code also covers the hunk it stands at, so with 4-bit values small runs make 3 to 18 hunks
// and large ones 19 to 274, without a gap between them.
constexpr std::uint32_t kSmallRun = 2;
constexpr std::uint32_t kLargeRun = 2 + 16;

// Bits most significant first; past the end they read as zeros, and the
// reader remembers that it ran over.
class CBitReader {
public:
    explicit CBitReader(std::string_view bytes) : bytes_(bytes) {}
    // Takes at most 32 bits, the width of the result. Looking past the end does not count as an
    // overrun; only skipped bits do, so Decode may look at 8 bits when fewer are left.
    std::uint32_t Peek(int bits) const {
        std::uint64_t value = 0;
        for (int i = 0; i < bits; ++i) {
            const std::uint64_t at = position_ + std::uint64_t(i);
            const std::uint64_t byte = at / 8;
            const int bit = byte < bytes_.size()
                                ? (static_cast<unsigned char>(bytes_[byte]) >> (7 - at % 8)) & 1
                                : 0;
            value = value << 1 | std::uint64_t(bit);
        }
        return std::uint32_t(value);
    }
    void Skip(int bits) { position_ += std::uint64_t(bits); }
    std::uint32_t Read(int bits) {
        const std::uint32_t value = Peek(bits);
        Skip(bits);
        return value;
    }
    bool Overrun() const { return position_ > std::uint64_t(bytes_.size()) * 8; }

private:
    std::string_view bytes_;
    std::uint64_t position_ = 0;
};

// The canonical Huffman code of the map's kinds: code lengths from an
// RLE-coded list, codes given longest first, decoded by a table.
class CKindCode {
public:
    bool Import(CBitReader& bits) {
        std::array<std::uint8_t, kKindCodes> lengths{};
        int code = 0;
        while (code < kKindCodes) {
            std::uint32_t length = bits.Read(kTreeFieldBits);
            if (length != 1) {
                lengths[std::size_t(code++)] = std::uint8_t(length);
                continue;
            }
            // 1 escapes: 1 again is a length of 1, else a length and a run.
            length = bits.Read(kTreeFieldBits);
            if (length == 1) {
                lengths[std::size_t(code++)] = 1;
                continue;
            }
            // The fields 1, 0, 4 give 4 + 3 = 7 kinds the length 0, which means they have no code.
            // A run that goes beyond the 16 kinds is refused.
            const std::uint32_t run = bits.Read(kTreeFieldBits) + 3;
            for (std::uint32_t i = 0; i < run; ++i) {
                if (code >= kKindCodes)
                    return false;
                lengths[std::size_t(code++)] = std::uint8_t(length);
            }
        }
        return Assign(lengths) && !bits.Overrun();
    }
    std::uint8_t Decode(CBitReader& bits) const {
        const Entry& entry = table_[bits.Peek(kKindMaxBits)];
        // Patterns no code covers have 0 bits in the table; they skip 8 bits and give the value 0.
        bits.Skip(entry.bits > 0 ? entry.bits : kKindMaxBits);
        return entry.value;
    }

private:
    struct Entry {
        std::uint8_t value = 0;
        std::uint8_t bits = 0;
    };
    // Gives each kind its code and fills the table slots that begin with it. Lengths 1, 2, 2 give
    // the two long codes 00 and 01 and the short one 1, so the slots are 128 to 255 for the first
    // kind, then 0 to 63 and 64 to 127.
    bool Assign(const std::array<std::uint8_t, kKindCodes>& lengths) {
        std::array<std::uint32_t, kKindMaxBits + 1> count{};
        for (std::uint8_t length : lengths) {
            if (length > kKindMaxBits)
                return false;
            ++count[length];
        }
        // Each length's first code, from the longest up.
        std::array<std::uint32_t, kKindMaxBits + 1> next{};
        std::uint32_t start = 0;
        for (int length = kKindMaxBits; length > 0; --length) {
            const std::uint32_t sum = start + count[std::size_t(length)];
            // Two codes of one length share a prefix one bit shorter, so an odd sum would leave
            // half a prefix over. Length 1 has nothing shorter below it and is exempt, which
            // allows a code of one kind only.
            if (length != 1 && sum % 2 != 0)
                return false;
            next[std::size_t(length)] = start;
            start = sum / 2;
        }
        for (int value = 0; value < kKindCodes; ++value) {
            const int length = lengths[std::size_t(value)];
            if (length == 0)
                continue;
            const std::uint32_t code = next[std::size_t(length)]++;
            const int shift = kKindMaxBits - length;
            const std::uint32_t first = code << shift, last = ((code + 1) << shift) - 1;
            // Too many codes run off the table: a third code of length 1 would be 2, whose slots
            // start at 256.
            if (last >= table_.size())
                return false;
            for (std::uint32_t i = first; i <= last; ++i)
                table_[i] = {std::uint8_t(value), std::uint8_t(length)};
        }
        return true;
    }
    std::array<Entry, 1u << kKindMaxBits> table_{};
};

// Writes the low `bytes` bytes of value, highest first, and drops what is above them: 0x1234 in 3
// bytes is 00 12 34.
void PutBe(std::uint8_t* at, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        at[i] = std::uint8_t(value);
}

bool Fail(std::string& error, std::string what) {
    error = std::move(what);
    return false;
}

} // namespace

std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t size) {
    // Eight bytes a step (every hunk is checked as it is read): table k
    // gives a byte's share of the CRC with k zero bytes after it.
    constexpr int kSlices = 8;
    using Tables = std::array<std::array<std::uint16_t, 256>, kSlices>;
    static const Tables tables = [] {
        Tables t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t crc = i << 8;
            for (int bit = 0; bit < 8; ++bit)
                crc = crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1;
            t[0][i] = std::uint16_t(crc);
        }
        for (std::size_t k = 1; k < kSlices; ++k)
            for (std::size_t i = 0; i < 256; ++i)
                t[k][i] = std::uint16_t((t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 8]);
        return t;
    }();
    // Starts from 0xFFFF, which is also the result for no bytes. The nine characters 123456789
    // give 0x29B1, eight in the first loop and one in the second.
    std::uint16_t crc = 0xFFFF;
    for (; size >= kSlices; size -= kSlices, bytes += kSlices)
        crc = std::uint16_t(tables[7][bytes[0] ^ (crc >> 8)] ^ tables[6][bytes[1] ^ (crc & 0xFF)] ^
                            tables[5][bytes[2]] ^ tables[4][bytes[3]] ^ tables[3][bytes[4]] ^
                            tables[2][bytes[5]] ^ tables[1][bytes[6]] ^ tables[0][bytes[7]]);
    for (; size > 0; --size, ++bytes)
        crc = std::uint16_t((crc << 8) ^ tables[0][((crc >> 8) ^ *bytes) & 0xFF]);
    return crc;
}

bool DecodeV5Map(std::string_view bytes, std::uint32_t count, std::uint32_t hunkBytes,
                 std::uint32_t unitBytes, std::vector<ChdHunk>& hunks, std::string& error) {
    CFieldReader header(bytes);
    const std::uint32_t length = header.Be32(0);
    // The 48-bit offset is read as 64 bits from byte 4, and the shift drops the low 16, which are
    // the CRC at byte 10.
    const std::uint64_t first = header.Be64(4) >> 16;
    const std::uint16_t crc = header.Be16(10);
    const int lengthBits = header.U8(12), selfBits = header.U8(13), parentBits = header.U8(14);
    if (header.Overrun() || !header.Has(kV5MapHeader, length))
        return Fail(error, "its hunk map runs past the file's end");
    if (lengthBits > kMaxFieldBits || selfBits > kMaxFieldBits || parentBits > kMaxFieldBits)
        return Fail(error, "its hunk map has fields wider than 32 bits");
    CBitReader bits(bytes.substr(kV5MapHeader, length));
    CKindCode code;
    if (!code.Import(bits))
        return Fail(error, "its hunk map's Huffman code is malformed");
    std::vector<std::uint8_t> kinds(count);
    std::uint8_t last = 0;
    std::uint32_t run = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (run > 0) {
            kinds[i] = last;
            --run;
            continue;
        }
        const std::uint8_t kind = code.Decode(bits);
        if (kind == kRunSmall) {
            run = kSmallRun + code.Decode(bits);
        } else if (kind == kRunLarge) {
            run = kLargeRun + (std::uint32_t(code.Decode(bits)) << 4);
            run += code.Decode(bits);
        } else {
            last = kind;
        }
        // Also reached for a run code, whose own hunk takes the kind before it; `run` counts only
        // the hunks after that.
        kinds[i] = last;
        if (bits.Overrun())
            return Fail(error, "its hunk map ends before its last hunk");
    }
    // The entries as the CRC-16 covers them: kind, 24-bit length, 48-bit
    // offset, the hunk's CRC-16.
    std::vector<std::uint8_t> decoded(std::size_t(count) * kV5Entry);
    hunks.assign(count, {});
    // Hunks with data lie back to back in hunk order, so the map holds only their lengths: from
    // 124, sizes of 5000 and 4000 give offsets 124 and 5124, and the next is 9124.
    std::uint64_t offset = first, lastSelf = 0, lastParent = 0;
    const std::uint64_t unitsPerHunk = unitBytes ? hunkBytes / unitBytes : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        ChdHunk& hunk = hunks[i];
        std::uint8_t kind = kinds[i];
        std::uint64_t at = offset;
        std::uint32_t size = 0;
        std::uint16_t hunkCrc = 0;
        switch (kind) {
        case kNone:
        case 0:
        case 1:
        case 2:
        case kCodec3:
            // An uncompressed hunk has no length field, as it takes hunkBytes. The length has to
            // be read before the CRC, the order they have in the stream.
            size = kind == kNone ? hunkBytes : bits.Read(lengthBits);
            offset += size;
            hunkCrc = std::uint16_t(bits.Read(16));
            hunk.kind = kind == kNone ? HunkKind::kStored : HunkKind::kCompressed;
            hunk.codec = kind == kNone ? 0 : kind;
            hunk.hasCrc = true;
            break;
        case kSelf:
            at = lastSelf = bits.Read(selfBits);
            hunk.kind = HunkKind::kSelf;
            break;
        case kParent:
            at = lastParent = bits.Read(parentBits);
            hunk.kind = HunkKind::kParent;
            break;
        // After a kSelf that names hunk 40, kSelf1 means 41 and a kSelf0 after it 41 again.
        case kSelf1:
            ++lastSelf;
            [[fallthrough]];
        case kSelf0:
            kind = kSelf;
            at = lastSelf;
            hunk.kind = HunkKind::kSelf;
            break;
        case kParentSelf:
            kind = kParent;
            // The same place in the parent, counted in units: with 8 units a hunk, hunk 10 gives
            // 80. It also becomes the base for later kParent0 and kParent1.
            at = lastParent = unitBytes ? std::uint64_t(i) * hunkBytes / unitBytes : 0;
            hunk.kind = HunkKind::kParent;
            break;
        case kParent1:
            lastParent += unitsPerHunk;
            [[fallthrough]];
        case kParent0:
            kind = kParent;
            at = lastParent;
            hunk.kind = HunkKind::kParent;
            break;
        default:
            return Fail(error, "its hunk map names an unknown kind of hunk");
        }
        hunk.offset = at;
        hunk.length = size;
        hunk.crc = hunkCrc;
        std::uint8_t* entry = decoded.data() + std::size_t(i) * kV5Entry;
        // `kind` is the resolved one by now, as the CRC covers 5 or 6 and not the short forms.
        // Self and parent entries have length and CRC 0.
        entry[0] = kind;
        PutBe(entry + 1, size, 3);
        PutBe(entry + 4, at, 6);
        PutBe(entry + 10, hunkCrc, 2);
    }
    // Tested before the CRC, so that a map cut short gets its own message.
    if (bits.Overrun())
        return Fail(error, "its hunk map ends before its last hunk");
    if (Crc16(decoded.data(), decoded.size()) != crc)
        return Fail(error, "its hunk map does not match its CRC-16");
    return true;
}

bool DecodeV5RawMap(std::string_view bytes, std::uint32_t count, std::uint32_t hunkBytes,
                    std::vector<ChdHunk>& hunks, std::string& error) {
    CFieldReader fields(bytes);
    hunks.assign(count, {});
    for (std::uint32_t i = 0; i < count; ++i) {
        // Block numbers count in hunks: 3 with hunks of 19,584 bytes is byte 58,752. For 0 the
        // hunk keeps its default values. This map has no CRCs.
        const std::uint64_t block = fields.Be32(std::uint64_t(i) * 4);
        if (block != 0)
            hunks[i] = {HunkKind::kStored, 0, block * hunkBytes, hunkBytes, 0, false, false};
    }
    if (fields.Overrun())
        return Fail(error, "its hunk map runs past the file's end");
    return true;
}

bool DecodeV34Map(std::string_view bytes, std::uint32_t count, std::uint32_t hunkBytes,
                  std::vector<ChdHunk>& hunks, std::string& error) {
    enum : std::uint8_t {
        kV34Compressed = 1,
        kV34Stored = 2,
        kV34Mini = 3,
        kV34Self = 4,
        kV34Parent = 5,
        kV34NoCrc = 0x10,
        kV34TypeMask = 0x0F,
    };
    CFieldReader fields(bytes);
    hunks.assign(count, {});
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = std::uint64_t(i) * kV34Entry;
        ChdHunk& hunk = hunks[i];
        hunk.offset = fields.Be64(at);
        hunk.crc = fields.Be32(at + 8);
        // The length's low 16 bits come first and its high 8 after them: bytes 50 00 01 give
        // 0x015000, or 86,016.
        hunk.length = fields.Be16(at + 12) | std::uint32_t(fields.U8(at + 14)) << 16;
        const std::uint8_t flags = fields.U8(at + 15);
        // The flag is inverted: when set, the entry has no CRC to check.
        hunk.hasCrc = (flags & kV34NoCrc) == 0;
        hunk.crc32 = true;
        switch (flags & kV34TypeMask) {
        case kV34Compressed:
            hunk.kind = HunkKind::kCompressed;
            break;
        case kV34Stored:
            hunk.kind = HunkKind::kStored;
            // Replaces whatever length the entry gave, since a stored hunk is always a full one.
            hunk.length = hunkBytes;
            break;
        case kV34Mini:
            hunk.kind = HunkKind::kRepeated;
            break;
        case kV34Self:
            hunk.kind = HunkKind::kSelf;
            break;
        case kV34Parent:
            hunk.kind = HunkKind::kParent;
            break;
        default:
            return Fail(error, "its hunk map names an unknown kind of hunk");
        }
    }
    if (fields.Overrun())
        return Fail(error, "its hunk map runs past the file's end");
    return true;
}

} // namespace sevrin::disc::images
