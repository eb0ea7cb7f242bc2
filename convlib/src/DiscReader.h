#pragma once
// The low-level read of raw sectors that a disc track source reads through.
#include <cstdint>

typedef struct _CdIo CdIo_t;

namespace sevrin::disc {

class CDiscReader {
public:
    virtual ~CDiscReader() = default;
    // Reads count raw 2352-byte sectors from lsn on into out; false when
    // any of them cannot be read (out then holds nothing to rely on).
    virtual bool ReadRaw(int lsn, int count, std::uint8_t* out) = 0;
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
    CCdioReader(CdIo_t* cdio, RawReadKind kind) : cdio_(cdio), kind_(kind) {}
    bool ReadRaw(int lsn, int count, std::uint8_t* out) override;
    RawReadKind Kind() const { return kind_; }

private:
    CdIo_t* cdio_;
    RawReadKind kind_;
};

} // namespace sevrin::disc
