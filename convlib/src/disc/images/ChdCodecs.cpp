/*
 * Turns the coded bytes of one CHD hunk back into its frames, each a 2352-byte sector followed by
 * 96 bytes of subcode. Decompress picks the decoder by the codec's tag; the CD codecs decode into
 * a scratch buffer that holds all sectors and then all subcodes, and a last loop interleaves the
 * two and restores the sync and ECC where flagged. The decoders live in State, are set up on first
 * use and reset for each later hunk, so an object serves one Decompress at a time. FLAC works
 * through callbacks, which reach the same State through their data pointer.
 */
#include "images/ChdCodecs.h"

#include "images/ChdLibraries.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "DiscSector.h"
#include "SectorEcc.h"
#include "images/ImageTable.h"

namespace sevrin::disc::images {

namespace {

constexpr std::size_t kFrameBytes = kSubchannelSectorSize;
constexpr std::size_t kSectorBytes = kSectorSize;
constexpr std::size_t kSubcodeBytes = kSubchannelSectorSize - kSectorSize;
// A hunk below this size says its base part's length in 2 bytes, else 3.
constexpr std::size_t kShortHunk = 65536;
constexpr int kLzmaLiteralContext = 3;
constexpr int kLzmaPositionBits = 2;
constexpr std::uint32_t kLzmaMinDictionary = 4096;
constexpr unsigned kFlacRate = 44100;
constexpr unsigned kFlacChannels = 2;
constexpr std::size_t kFlacSampleBytes = 2 * kFlacChannels;
constexpr std::uint32_t kFlacLargestBlock = 2048;
constexpr std::size_t kFlacHeaderBytes = 42;

// The FLAC block size the encoder chose from the hunk's audio bytes.
std::uint32_t FlacBlockSize(std::size_t bytes) {
    std::uint32_t size = std::uint32_t(bytes / 4);
    while (size > kFlacLargestBlock)
        size /= 2;
    return size;
}

} // namespace

// The flac pointers and counters below are set anew by each Flac call and mean nothing between
// calls; the decoder objects and parts stay allocated until the State goes.
struct CChdCodecs::State {
    const ChdLibraries* lib = ChdCodecLibraries();
    z_stream inflater{};
    bool inflaterReady = false;
    lzma_stream lzma = LZMA_STREAM_INIT;
    ZSTD_DCtx* zstd = nullptr;
    FLAC__StreamDecoder* flac = nullptr;
    std::vector<std::uint8_t> parts; // the sectors, then the subcodes
    // The FLAC decoder's input: a made-up STREAMINFO header, then the bytes.
    std::uint8_t flacHeader[kFlacHeaderBytes] = {};
    const std::uint8_t* flacBytes = nullptr;
    std::size_t flacSize = 0;
    // Below 42 the next byte comes from flacHeader, from there on from flacBytes at flacFed - 42.
    std::size_t flacFed = 0; // of header and bytes together
    std::uint8_t* flacOut = nullptr;
    std::size_t flacOutLeft = 0; // bytes
    bool flacFailed = false;

    // Without the libraries no decoder was ever made, so there is nothing to free. lzma_end and
    // ZSTD_freeDCtx accept a stream or context never used; inflateEnd is called only after a
    // successful init.
    ~State() {
        if (!lib)
            return;
        if (inflaterReady)
            lib->inflateEnd(&inflater);
        lib->lzma_end(&lzma);
        lib->ZSTD_freeDCtx(zstd);
        if (flac)
            lib->FLAC__stream_decoder_delete(flac);
    }

    // True only when exactly want bytes come out. The decoder is set up once and reset for each
    // later stream, which also sets total_out back to zero.
    bool Inflate(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t want) {
        if (!inflaterReady) {
            // Negative window bits select raw deflate, without zlib's header and checksum. The
            // version and structure size are the arguments the inflateInit2 macro would add.
            if (lib->inflateInit2_(&inflater, -MAX_WBITS, ZLIB_VERSION, int(sizeof inflater)) !=
                Z_OK)
                return false;
            inflaterReady = true;
        } else if (lib->inflateReset(&inflater) != Z_OK) {
            return false;
        }
        inflater.next_in = const_cast<Bytef*>(in);
        inflater.avail_in = uInt(size);
        inflater.next_out = out;
        inflater.avail_out = uInt(want);
        const int status = lib->inflate(&inflater, Z_FINISH);
        // Z_OK and Z_BUF_ERROR can mean that the output filled up before the stream's end was
        // seen, so they pass and the byte count decides.
        return (status == Z_STREAM_END || status == Z_OK || status == Z_BUF_ERROR) &&
               inflater.total_out == want;
    }

    bool Lzma(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t want) {
        // The encoder stores no properties: they follow from the hunk's size.
        lzma_options_lzma options{};
        // No match can reach back further than the output is long, so a dictionary of at least
        // want bytes is enough. For 18816 bytes it doubles from 4096 to 32768.
        options.dict_size = kLzmaMinDictionary;
        while (options.dict_size < want)
            options.dict_size *= 2;
        options.lc = kLzmaLiteralContext;
        options.lp = 0;
        options.pb = kLzmaPositionBits;
        // LZMA1EXT takes the decoded size here, as a raw stream carries no size of its own and
        // need not have an end marker.
        options.ext_size_low = std::uint32_t(want);
        options.ext_size_high = std::uint32_t(std::uint64_t(want) >> 32);
        const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options},
                                       {LZMA_VLI_UNKNOWN, nullptr}};
        // Its memory is kept from hunk to hunk.
        lzma_stream& stream = lzma;
        if (lib->lzma_raw_decoder(&stream, filters) != LZMA_OK)
            return false;
        stream.next_in = in;
        stream.avail_in = size;
        stream.next_out = out;
        stream.avail_out = want;
        const lzma_ret status = lib->lzma_code(&stream, LZMA_FINISH);
        // LZMA_OK passes too, provided the output was filled to the last byte.
        return (status == LZMA_STREAM_END || status == LZMA_OK) && stream.avail_out == 0;
    }

    // The context is made on first use and kept. ZSTD_decompressDCtx returns either a size or an
    // error code, so the error test has to come before got is compared.
    bool Zstd(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t want) {
        if (!zstd && !(zstd = lib->ZSTD_createDCtx()))
            return false;
        const std::size_t got = lib->ZSTD_decompressDCtx(zstd, out, want, in, size);
        return !lib->ZSTD_isError(got) && got == want;
    }

    // The audio bytes of a FLAC hunk, big-endian samples; *used set to the
    // coded bytes the frames took.
    bool Flac(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t want,
              std::size_t* used);
};

namespace {

// Fills the decoder's buffer, going from the header over to the coded bytes within one call if
// there is room. The bytes may include some of the subcode that follows the frames, since nothing
// marks where those end.
FLAC__StreamDecoderReadStatus FlacRead(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                       std::size_t* bytes, void* data) {
    auto& s = *static_cast<CChdCodecs::State*>(data);
    std::size_t given = 0;
    while (given < *bytes) {
        const std::uint8_t* from;
        std::size_t left;
        if (s.flacFed < kFlacHeaderBytes) {
            from = s.flacHeader + s.flacFed;
            left = kFlacHeaderBytes - s.flacFed;
        } else if (s.flacFed - kFlacHeaderBytes < s.flacSize) {
            from = s.flacBytes + (s.flacFed - kFlacHeaderBytes);
            left = s.flacSize - (s.flacFed - kFlacHeaderBytes);
        } else {
            break;
        }
        const std::size_t n = std::min(left, *bytes - given);
        std::memcpy(buffer + given, from, n);
        given += n;
        s.flacFed += n;
    }
    *bytes = given;
    // Zero bytes are reported only as the end of the stream; a partly filled buffer is still a
    // normal read.
    return given == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                      : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

// Lets the decoder work out its decode position. The count includes the made-up header, which Flac
// takes off again.
FLAC__StreamDecoderTellStatus FlacTell(const FLAC__StreamDecoder*, FLAC__uint64* offset,
                                       void* data) {
    *offset = static_cast<CChdCodecs::State*>(data)->flacFed;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

// Called once for each decoded frame; anything but 16-bit stereo aborts, as the output is laid out
// for 4 bytes a sample.
FLAC__StreamDecoderWriteStatus FlacWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                         const FLAC__int32* const channels[], void* data) {
    auto& s = *static_cast<CChdCodecs::State*>(data);
    if (frame->header.channels != kFlacChannels || frame->header.bits_per_sample != 16) {
        s.flacFailed = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    // Samples beyond the space left are dropped, so a last frame longer than needed cannot write
    // past the output.
    const std::size_t samples =
        std::min<std::size_t>(frame->header.blocksize, s.flacOutLeft / kFlacSampleBytes);
    for (std::size_t i = 0; i < samples; ++i)
        for (unsigned c = 0; c < kFlacChannels; ++c) {
            const auto sample = std::uint16_t(channels[c][i]);
            *s.flacOut++ = std::uint8_t(sample >> 8);
            *s.flacOut++ = std::uint8_t(sample);
        }
    // Flac's loop ends when this count reaches zero.
    s.flacOutLeft -= samples * kFlacSampleBytes;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// An error such as lost sync need not stop the decoder by itself; the flag makes Flac give up on
// the hunk.
void FlacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data) {
    static_cast<CChdCodecs::State*>(data)->flacFailed = true;
}

} // namespace

// Feeds the decoder a header the hunk lacks, decodes frame by frame until want bytes are out, then
// asks where the frames ended. That position is the only clue to where the subcode begins, as a
// FLAC hunk stores no length.
bool CChdCodecs::State::Flac(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                             std::size_t want, std::size_t* used) {
    if (!flac && !(flac = lib->FLAC__stream_decoder_new()))
        return false;
    // "fLaC", a last STREAMINFO block of 34 bytes: block sizes, unknown
    // frame sizes, 44100 Hz, 2 channels, 16 bits, unknown length and MD5.
    const std::uint32_t block = FlacBlockSize(want);
    std::memset(flacHeader, 0, sizeof flacHeader);
    std::memcpy(flacHeader, "fLaC\x80\x00\x00\x22", 8);
    // The smallest and largest block size are the same: 1176 is 0x0498, stored as 04 98 twice.
    flacHeader[8] = flacHeader[10] = std::uint8_t(block >> 8);
    flacHeader[9] = flacHeader[11] = std::uint8_t(block);
    // The rate takes 20 bits, then channels less one 3 bits and sample bits less one 5. 44100 is
    // 0xAC44, so the bytes are 0A, C4 and 42; the low four of the five sample bits fall into the
    // next byte.
    flacHeader[18] = std::uint8_t(kFlacRate >> 12);
    flacHeader[19] = std::uint8_t(kFlacRate >> 4);
    flacHeader[20] = std::uint8_t(kFlacRate << 4 | (kFlacChannels - 1) << 1);
    flacHeader[21] = 0xF0; // 16 bits a sample, then the length's top bits
    flacBytes = in;
    flacSize = size;
    flacFed = 0;
    flacOut = out;
    flacOutLeft = want;
    flacFailed = false;
    if (lib->FLAC__stream_decoder_init_stream(flac, FlacRead, nullptr, FlacTell, nullptr, nullptr,
                                              FlacWrite, nullptr, FlacError,
                                              this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return false;
    bool ok = true;
    // Each call handles one metadata block or one frame, so the first yields no samples. Input
    // that ends early leaves the loop with flacOutLeft above zero, which fails below.
    while (ok && flacOutLeft > 0 && !flacFailed) {
        ok = lib->FLAC__stream_decoder_process_single(flac) != 0;
        const auto state = lib->FLAC__stream_decoder_get_state(flac);
        if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED)
            break;
    }
    FLAC__uint64 position = 0;
    // The decoder reads ahead, so flacFed may lie beyond the last frame; the decode position does
    // not count bytes still waiting in its buffer.
    ok = ok && !flacFailed && flacOutLeft == 0 &&
         lib->FLAC__stream_decoder_get_decode_position(flac, &position) &&
         position >= kFlacHeaderBytes && position - kFlacHeaderBytes <= size;
    // Must follow the position query, since it resets the decoder; it also makes the next hunk's
    // init possible.
    lib->FLAC__stream_decoder_finish(flac);
    if (ok)
        *used = std::size_t(position - kFlacHeaderBytes);
    return ok;
}

// Takes the tag's bytes from the top: 0x63646C7A gives "cdlz". Unprintable bytes become '?', so a
// damaged tag can still stand in a message.
std::string CodecName(std::uint32_t tag) {
    if (tag == kCodecNone)
        return "none";
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char(tag >> shift);
        name += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    }
    return name;
}

// True for kCodecNone as well, though Decompress has no decoder for it and returns false.
bool IsKnownCodec(std::uint32_t tag) {
    return tag == kCodecNone || tag == kCodecZlib || tag == kCodecCdZlib || tag == kCodecCdLzma ||
           tag == kCodecCdFlac || tag == kCodecCdZstd;
}

CChdCodecs::CChdCodecs() : state_(std::make_unique<State>()) {}
// Defined here because the unique_ptr needs the complete State to delete it.
CChdCodecs::~CChdCodecs() = default;

bool CChdCodecs::Decompress(std::uint32_t tag, const std::uint8_t* coded, std::size_t size,
                            std::uint8_t* hunk, std::size_t hunkBytes) {
    State& s = *state_;
    if (!s.lib)
        return false;
    // Comes before the frame test, as a hunk deflated whole is decoded straight into place and
    // need not consist of 2448-byte frames.
    if (tag == kCodecZlib)
        return s.Inflate(coded, size, hunk, hunkBytes);
    if (hunkBytes % kFrameBytes != 0)
        return false;
    const std::size_t frames = hunkBytes / kFrameBytes;
    const std::size_t sectorPart = frames * kSectorBytes;
    s.parts.resize(frames * kFrameBytes);
    std::uint8_t* sectors = s.parts.data();
    std::uint8_t* subcodes = sectors + sectorPart;
    const std::uint8_t* eccFlags = nullptr;
    if (tag == kCodecCdFlac) {
        std::size_t used = 0;
        // The subcode's deflate stream starts right after the last FLAC frame, so the frames have
        // to be decoded first to learn used.
        if (!s.Flac(coded, size, sectors, sectorPart, &used) ||
            !s.Inflate(coded + used, size - used, subcodes, frames * kSubcodeBytes))
            return false;
    } else {
        // Which sectors had their sync and ECC taken out, a bit each, then
        // the length of the sectors' part.
        const std::size_t flagBytes = (frames + 7) / 8;
        // Eight frames (19584 bytes) have 1 flag byte and 2 length bytes, a header of 3; from 27
        // frames (66096 bytes) on the length takes 3 bytes.
        const std::size_t lengthBytes = hunkBytes < kShortHunk ? 2 : 3;
        const std::size_t header = flagBytes + lengthBytes;
        if (size < header)
            return false;
        std::size_t base = 0;
        for (std::size_t i = 0; i < lengthBytes; ++i)
            base = base << 8 | coded[flagBytes + i];
        // Guards the subtraction for subSize below, which would wrap around if the base part
        // claimed more than the bytes left.
        if (base > size - header)
            return false;
        const std::uint8_t* baseBytes = coded + header;
        const std::uint8_t* subBytes = baseBytes + base;
        const std::size_t subSize = size - header - base;
        // Stays false for a tag none of the branches names, so an unknown codec fails here.
        bool ok = false;
        if (tag == kCodecCdZlib)
            ok = s.Inflate(baseBytes, base, sectors, sectorPart) &&
                 s.Inflate(subBytes, subSize, subcodes, frames * kSubcodeBytes);
        else if (tag == kCodecCdLzma)
            ok = s.Lzma(baseBytes, base, sectors, sectorPart) &&
                 s.Inflate(subBytes, subSize, subcodes, frames * kSubcodeBytes);
        else if (tag == kCodecCdZstd)
            ok = s.Zstd(baseBytes, base, sectors, sectorPart) &&
                 s.Zstd(subBytes, subSize, subcodes, frames * kSubcodeBytes);
        if (!ok)
            return false;
        eccFlags = coded;
    }
    // For frame 2 the sector comes from byte 4704 of parts and the subcode from byte 192 of the
    // subcodes; together they go to byte 4896 of the hunk.
    for (std::size_t i = 0; i < frames; ++i) {
        std::uint8_t* frame = hunk + i * kFrameBytes;
        std::memcpy(frame, sectors + i * kSectorBytes, kSectorBytes);
        std::memcpy(frame + kSectorBytes, subcodes + i * kSubcodeBytes, kSubcodeBytes);
        // Flags count from the lowest bit: frame 10 is bit 2 of byte 1. The rebuilding has to
        // follow the copy above, which would overwrite it. FLAC hunks carry no flags and skip it.
        if (eccFlags && (eccFlags[i / 8] >> (i % 8) & 1)) {
            std::memcpy(frame, kSync.data(), kSyncSize);
            WriteSectorEcc(frame);
        }
    }
    return true;
}

} // namespace sevrin::disc::images
