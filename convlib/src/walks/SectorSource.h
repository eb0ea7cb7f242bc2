#pragma once
// Where a conversion's bytes come from. The reader fills its buffer from a
// source straight into the buffer, so a source adds no copy of its own.
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <optional>

#include "platform/Files.h"
#include "sevrin/CdSector.h"

namespace sevrin {

// Where a conversion's bytes come from: a DAT file (RIFF header, then its
// raw sectors) or a track of a disc image or drive (raw 2352-byte sectors,
// from the track's first to its last, no header).
class CSectorSource {
public:
    virtual ~CSectorSource() = default;
    // Copies up to count bytes from offset into buffer: the number copied
    // (short only at the end), or -1 on a read failure.
    virtual std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) = 0;
    // The length in bytes (progress and the end of the walk); -1 unknown.
    virtual std::int64_t Size() = 0;
    // True for a DAT file: the walk checks and skips its RIFF header.
    virtual bool HasRiffHeader() const = 0;
    // The file read, which no output of the conversion may be; none when the
    // source is not a file (a drive, bytes in memory).
    virtual std::optional<platform::FileId> Identity() const { return std::nullopt; }
    // Which sectors the walk keeps: a segment item's stills are coded apart.
    virtual KeptRule Rule() const { return KeptRule::kTrack; }
    // Where the byte at offset lies in the file ReadAt copies it from, -1
    // when not straight from a file: a read copies fastest into a place of
    // the same alignment.
    virtual std::int64_t FileOffsetOf(std::int64_t offset) const {
        (void)offset;
        return -1;
    }
};

// A DAT file opened by the caller, who keeps it open while it is read.
class CDatFileSource : public CSectorSource {
public:
    // The file is read from start to end: the kernel may read further
    // ahead than it would for a file read at random.
    explicit CDatFileSource(platform::File& file) : file_(file) {
        if (file_.IsOpen())
            (void)::posix_fadvise(file_.Descriptor(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) override {
        return file_.ReadAt(offset, buffer, count);
    }
    std::int64_t Size() override { return file_.Size(); }
    bool HasRiffHeader() const override { return true; }
    std::optional<platform::FileId> Identity() const override { return file_.Identity(); }
    std::int64_t FileOffsetOf(std::int64_t offset) const override { return offset; }

private:
    platform::File& file_;
};

} // namespace sevrin
