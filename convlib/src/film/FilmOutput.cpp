#include "FilmOutput.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Outputs.h"
#include "sevrin/Sevrin.h"

namespace sevrin::film {

namespace {

// Room allocated ahead of the writes, as the other walks do: it spares the
// file system the bookkeeping of delayed allocation at every page; given
// back past the film's end when it ends.
constexpr std::int64_t kReserveChunk = std::int64_t(8) << 20;

} // namespace

bool CFilmOutput::Create(const std::string& path, CallContext& call) {
    created_ = CreateOutput(output_, path, call);
    return created_;
}

bool CFilmOutput::WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t size) {
    platform::File& file = output_.Contents();
    // The file's offset is where the last write ended unless the writer
    // has gone back since.
    const bool placed = !writeFailed_ && (offset == filePosition_ || file.Seek(offset));
    filePosition_ = -1;
    if (placed)
        Reserve(offset + std::int64_t(size));
    if (!placed || !file.WriteAll(data, size)) {
        writeFailed_ = true;
        return false;
    }
    filePosition_ = offset + std::int64_t(size);
    size_ = std::max(size_, filePosition_);
    return true;
}

void CFilmOutput::Reserve(std::int64_t end) {
    if (!reserving_ || end <= reserved_)
        return;
    const std::int64_t length = std::max(end - reserved_, kReserveChunk);
    holdsRoom_ = true;
    if (::fallocate(output_.Contents().Descriptor(), FALLOC_FL_KEEP_SIZE, off_t(reserved_),
                    off_t(length)) != 0) {
        reserving_ = false;
        return;
    }
    reserved_ += length;
}

void CFilmOutput::ReleaseReserve() {
    if (!holdsRoom_)
        return;
    // Cutting at the file's own size drops only the room past its end.
    const int fd = output_.Contents().Descriptor();
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        (void)::ftruncate(fd, st.st_size);
    holdsRoom_ = false;
}

void CFilmOutput::End(bool whole, CallContext& call) {
    if (!created_)
        return;
    ReleaseReserve();
    if (writeFailed_)
        call.Fail(MPEGERR_STREAM);
    // A film is of use whole only: a failed or cancelled one is dropped.
    if (whole && !call.Failed() && !call.CancelRequested())
        PublishOutput(output_, call);
    output_.Close();
    created_ = false;
}

} // namespace sevrin::film
