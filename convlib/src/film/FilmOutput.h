#pragma once
// The file a film is written to, with the outputs' rules: created unnamed
// and published under its name only when the whole film was written, room
// reserved ahead of the writes and given back at the end, and a failed
// write remembered so that the call fails once it ends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Files.h"
#include "sevrin/CallContext.h"

namespace sevrin::film {

class CFilmOutput {
public:
    // False, with the call's error set, when the output cannot be made.
    bool Create(const std::string& path, CallContext& call);
    // Writes at an offset of the file; false once any write has failed.
    bool WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t size);
    // How far the file has been written.
    std::int64_t Size() const { return size_; }
    bool Failed() const { return writeFailed_; }
    // Gives the room back and publishes the film when it is whole and the
    // call neither failed nor was cancelled; drops it else. A failed write
    // fails the call with MPEGERR_STREAM.
    void End(bool whole, CallContext& call);

private:
    void Reserve(std::int64_t end);
    void ReleaseReserve();

    platform::OutputFile output_;
    bool created_ = false;
    std::int64_t size_ = 0;
    // The file's own offset, -1 when unknown.
    std::int64_t filePosition_ = 0;
    std::int64_t reserved_ = 0;
    bool reserving_ = true;
    bool holdsRoom_ = false;
    bool writeFailed_ = false;
};

} // namespace sevrin::film
