#pragma once
// The reader over a sector source: a CStreamBuffer filled from the source
// as the read position advances, keeping the 20 bytes before the read
// position at every refill so that callers can step back over what they
// just read.
#include <cstddef>
#include <cstdint>

#include "SectorSource.h"
#include "StreamBuffer.h"
#include "platform/Files.h"

namespace sevrin {

// Where CopyToFile puts the bytes. The bytes stay valid until the reader's
// buffer moves, which the reader announces through its guard first.
class CByteSink {
public:
    virtual ~CByteSink() = default;
    virtual bool Put(const std::uint8_t* data, std::size_t count) = 0;
};

// A sink that writes straight through to a file.
class CFileSink : public CByteSink {
public:
    explicit CFileSink(platform::File& file) : file_(file) {}
    bool Put(const std::uint8_t* data, std::size_t count) override {
        return file_.WriteAll(data, count);
    }

private:
    platform::File& file_;
};

// Final, so that its own calls of the stream's virtual operations (per
// sector: ByteAlign, GetFilePosition, GetEnd) are direct and inlined.
class CFileStream final : public CStreamBuffer {
public:
    // Bytes kept before the read position when the buffer is topped up.
    static constexpr std::int32_t kKeepBehind = 20;

    // The source stays the caller's; it must outlive the reader.
    CFileStream(std::int32_t capacity, CSectorSource* source, std::int64_t startOffset);

    bool Open(std::int32_t capacity, CSectorSource* source, std::int64_t startOffset);
    bool Fill(std::int32_t offset);
    bool TopUp();
    bool Skip(std::int32_t n);
    // Fails when the sink fails, a top-up fails, or the source ends before
    // n bytes were copied.
    bool CopyToFile(std::int32_t n, CByteSink& output);
    bool IsSourceExhausted() const { return endOfSource_ != 0; }

    // The stream's interface. The walks use GetFilePosition and GetEnd (the
    // progress step); GetPosition, SetEnd and ResetEnd belong to the same
    // interface and have no caller in this library.
    virtual std::int32_t GetPosition() const { return position_; }
    virtual std::int64_t GetFilePosition() const { return nextFileOffset_ - limit_ + position_; }
    virtual std::int64_t GetEnd() const { return end_; }
    virtual void SetEnd(std::int64_t end) { end_ = end; }
    virtual void ResetEnd(std::int64_t) { end_ = fileSize_; }

    // The source's size as it was when the reader was opened.
    std::int64_t FileSize() const { return fileSize_; }
    std::int64_t NextFileOffset() const { return nextFileOffset_; }
    bool IsValid() const { return valid_ != 0; }
    std::uint16_t ReaderError() const { return readerError_; }
    // The source's rule, taken once when the reader is opened.
    KeptRule Rule() const { return rule_; }

protected:
    std::int64_t SourceOffsetOf(std::int32_t index) const override {
        return source_ ? source_->FileOffsetOf(nextFileOffset_ - limit_ + index) : -1;
    }

private:
    CSectorSource* source_ = nullptr;
    std::int64_t fileSize_ = -1;
    std::int64_t end_ = 0;
    std::int64_t nextFileOffset_ = 0;
    std::int32_t valid_ = 0;
    std::int32_t endOfSource_ = 0;
    std::uint16_t readerError_ = 0;
    KeptRule rule_ = KeptRule::kTrack;
};

} // namespace sevrin
