#pragma once
// The codecs of CHD hunks: the CD ones (cdzl deflate, cdlz LZMA, cdzs
// zstd, each with its subcode apart; cdfl FLAC with its subcode deflated)
// and a whole hunk deflated (zlib, the only codec of versions 3 and 4).
// The decoders' state is kept from hunk to hunk.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace sevrin::disc::images {

constexpr std::uint32_t Tag(const char (&text)[5]) {
    return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16 |
           std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

inline constexpr std::uint32_t kCodecNone = 0;
inline constexpr std::uint32_t kCodecZlib = Tag("zlib");
inline constexpr std::uint32_t kCodecCdZlib = Tag("cdzl");
inline constexpr std::uint32_t kCodecCdLzma = Tag("cdlz");
inline constexpr std::uint32_t kCodecCdFlac = Tag("cdfl");
inline constexpr std::uint32_t kCodecCdZstd = Tag("cdzs");

// "cdlz" and the like, for messages.
std::string CodecName(std::uint32_t tag);
bool IsKnownCodec(std::uint32_t tag);

class CChdCodecs {
public:
    CChdCodecs();
    ~CChdCodecs();
    CChdCodecs(const CChdCodecs&) = delete;
    CChdCodecs& operator=(const CChdCodecs&) = delete;

    // The hunkBytes bytes of one hunk from its size coded bytes: false when
    // they do not decode to exactly that.
    bool Decompress(std::uint32_t tag, const std::uint8_t* coded, std::size_t size,
                    std::uint8_t* hunk, std::size_t hunkBytes);

    // The decoders' state, which their callbacks reach.
    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace sevrin::disc::images
