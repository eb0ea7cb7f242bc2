#pragma once
// The low-level read of raw sectors that a disc track source reads through.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/Files.h"

typedef struct _CdIo CdIo_t;

namespace sevrin::disc {

class CDiscReader {
public:
    virtual ~CDiscReader() = default;
    // Reads count raw 2352-byte sectors from lsn on into out; false when
    // any of them cannot be read (out then holds nothing to rely on).
    virtual bool ReadRaw(int lsn, int count, std::uint8_t* out) = 0;
    // Reads count bytes of consecutive raw sectors, from byte `within` of
    // sector lsn on, in one piece, when the reader can (an image file whose
    // sectors lie in order); false when it cannot or the read failed, and
    // the caller then reads sector by sector.
    virtual bool ReadBytes(int lsn, std::size_t within, std::size_t count, std::uint8_t* out) {
        (void)lsn, (void)within, (void)count, (void)out;
        return false;
    }
    // The file the sectors come from, which no output may be; none for a
    // drive.
    virtual std::optional<platform::FileId> Identity() const { return std::nullopt; }
    // True for a drive: a disc spins, so a sector that failed is tried again
    // after a wait; an image file's is tried again at once.
    virtual bool Spins() const { return false; }
};

// How the libcdio reader gets a sector's 2352 bytes.
enum class RawReadKind {
    // An image driver's raw read: the image's bytes as they stand.
    kImage,
    // A drive's READ CD with sync, all headers, user data and EDC/ECC.
    kDriveReadCd,
    // A Mode 2 read of the 2336 bytes after the header; sync and header
    // are rebuilt from the address.
    kMode2Rebuilt,
};

// Reads through an open libcdio object, which it does not own.
class CCdioReader final : public CDiscReader {
public:
    // image: the file libcdio reads the sectors from (none for a drive).
    CCdioReader(CdIo_t* cdio, RawReadKind kind, std::optional<platform::FileId> image = {})
        : cdio_(cdio), kind_(kind), image_(image) {}
    bool ReadRaw(int lsn, int count, std::uint8_t* out) override;
    std::optional<platform::FileId> Identity() const override { return image_; }
    bool Spins() const override { return kind_ != RawReadKind::kImage; }
    RawReadKind Kind() const { return kind_; }

private:
    CdIo_t* cdio_;
    RawReadKind kind_;
    std::optional<platform::FileId> image_;
};

// Reads the raw sectors of a BIN/CUE image straight from its BIN, at lsn x
// 2352, where libcdio's own raw read of that image finds them, but into the
// caller's buffer: libcdio reads through a stdio buffer, a copy more of
// every byte. The image opener uses it only when its reads give the bytes
// libcdio gives.
class CBinFileReader final : public CDiscReader {
public:
    // The BIN is read from a track's start to its end.
    explicit CBinFileReader(platform::File file);
    bool ReadRaw(int lsn, int count, std::uint8_t* out) override;
    bool ReadBytes(int lsn, std::size_t within, std::size_t count, std::uint8_t* out) override;
    std::optional<platform::FileId> Identity() const override { return file_.Identity(); }

private:
    platform::File file_;
};

} // namespace sevrin::disc
