#pragma once
// What the library keeps between calls: the last error code, the cancel
// flag, the last reported percentage and the progress message id.
#include <cstdint>

#include "platform/Messages.h"

namespace sevrin {

class CFileStream;

std::uint16_t LastError();
void SetError(std::uint16_t code);
// Returns the code and clears it.
std::uint16_t TakeError();

// Whether the latest conversion met a kept sector: a call that wrote no
// elementary stream found MPEG sectors without the stream chosen.
void ClearKeptSectorFound();
void NoteKeptSector();
bool KeptSectorFound();

void RequestCancel();
bool CancelRequested();
void ClearCancel();

platform::MessageId ProgressMessageId();

// The top of every pass of a sector walk: reports the percentage read when
// it changed, then runs the thread's message pump.
void ProgressStep(const CFileStream& reader, void* progressWindow);

// The percentage of end that position stands for, halves rounded up.
std::uint8_t PercentageOf(std::int64_t position, std::int64_t end);

// The positions [from, to) that stand for the same percentage of end as
// position does: PercentageOf rises with the position, so the progress
// step computes it again only when the read position leaves the span.
struct PercentageSpan {
    std::int64_t end = 0;
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::uint8_t percent = 0;
    bool Holds(std::int64_t position, std::int64_t ofEnd) const {
        return ofEnd == end && position >= from && position < to;
    }
};
PercentageSpan PercentageSpanOf(std::int64_t position, std::int64_t end);

} // namespace sevrin
