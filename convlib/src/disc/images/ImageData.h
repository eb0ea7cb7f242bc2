#pragma once
// Where an image reader's bytes come from: a data file as it stands, or a
// store that builds a file's bytes on demand (the hunks of a compressed
// image), read alike by offset.
#include <sys/uio.h>

#include <cstdint>
#include <optional>

#include "platform/Files.h"
#include "sevrin/DiscTypes.h"

namespace sevrin::disc::images {

class CImageData {
public:
    virtual ~CImageData() = default;
    // The bytes from offset on into the pieces, in order, as preadv reads
    // them: how many were read, -1 on failure.
    virtual std::int64_t ReadAt(std::int64_t offset, const iovec* pieces, int count) = 0;
    // The file the bytes come from.
    virtual std::optional<platform::FileId> Identity() const = 0;
    // All the bytes read against the checksum the file records, if any.
    virtual ImageSumCheck CheckSum() { return {}; }
};

// A data file read as it stands.
class CFileData final : public CImageData {
public:
    explicit CFileData(platform::File file);
    std::int64_t ReadAt(std::int64_t offset, const iovec* pieces, int count) override;
    std::optional<platform::FileId> Identity() const override { return file_.Identity(); }

private:
    platform::File file_;
};

} // namespace sevrin::disc::images
