#pragma once
// The low-level read of raw sectors that a disc track source reads through.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/Files.h"
#include "sevrin/DiscTypes.h"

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
    // Where in its file sector lsn begins when ReadBytes copies it straight
    // from there, else -1. A read copies fastest into a place of the same
    // alignment as that offset (within 64 bytes).
    virtual std::int64_t FileOffsetOf(int lsn) const {
        (void)lsn;
        return -1;
    }
    // The file the sectors come from, which no output may be; none for a
    // drive.
    virtual std::optional<platform::FileId> Identity() const { return std::nullopt; }
    // The file sector lsn comes from, for images whose tracks lie in
    // files of their own.
    virtual std::optional<platform::FileId> IdentityAt(int lsn) const {
        (void)lsn;
        return Identity();
    }
    // True for a drive: a disc spins, so a sector that failed is tried again
    // after a wait; an image file's is tried again at once.
    virtual bool Spins() const { return false; }
    // Reads the whole image against the checksum its file records, when
    // its format records one.
    virtual ImageSumCheck CheckImageSum() { return {}; }
};

// How the libcdio reader gets a drive's sector's 2352 bytes.
enum class RawReadKind {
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
    // A drive: its sectors are read from a spinning disc.
    bool Spins() const override { return true; }
    RawReadKind Kind() const { return kind_; }

private:
    CdIo_t* cdio_;
    RawReadKind kind_;
};

} // namespace sevrin::disc
