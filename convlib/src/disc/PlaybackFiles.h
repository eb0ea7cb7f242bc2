#pragma once
// The playback control of a disc (its menus and play lists) from the bytes
// of its PSD and LOT files, PSD.VCD and LOT.VCD or their SVCD and EXT/
// kin.
//
//   PlaybackControl control = ReadPlaybackControl(psd.data(), psd.size(), lot.data(),
//                                                 lot.size(), info.offsetMultiplier);
#include <cstddef>
#include <cstdint>

#include "sevrin/DiscInfo.h"

namespace sevrin::disc {

// Every list that LOT names, the one at the PSD's start, and every list
// one of those leads to, each read once (lists that lead to each other end
// the walk), in the order of their offsets. A list is read only when all
// of it that is read lies in the file; a link to anything else is broken.
// An offset multiplier of 0 is taken as 8.
PlaybackControl ReadPlaybackControl(const std::uint8_t* psd, std::size_t psdSize,
                                    const std::uint8_t* lot, std::size_t lotSize,
                                    int offsetMultiplier);

// A wait or timeout byte in seconds: 0 to 60 as they are, 61 to 254 in
// steps of 10 s after the first minute, 255 kWaitForever.
int WaitSecondsOf(std::uint8_t coded);

// A play item number as what it names.
PlayItem PlayItemOf(std::uint16_t number);

} // namespace sevrin::disc
