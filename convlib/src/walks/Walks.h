#pragma once
// The two conversions over a sector source, and the two sector walks that
// they run. The exports call the conversions with a DAT file; a disc front
// end calls them with a track.
#include <cstdint>
#include <functional>
#include <string>

#include "FileStream.h"
#include "SectorSource.h"
#include "sevrin/CallContext.h"

namespace sevrin {

// The reader's buffer: 256 KiB.
inline constexpr std::int32_t kReaderCapacity = 0x40000;

// The demultiplexer's stream selector, as the export takes it: any other
// value is both.
inline constexpr int kSelectBoth = 0;
inline constexpr int kSelectAudio = 1;
inline constexpr int kSelectVideo = 2;

// The frame that both conversions share, from the reader on: set the call's
// error code to 0, make the reader, check "RIFF" when the source has a RIFF
// header, walk, release the reader, end the call. 1 when no error code was
// set, else 0. The source stays open; the caller closes it.
int ConvertSystemStream(CSectorSource& source, const std::string& destination, CallContext& call,
                        std::int32_t readerCapacity = kReaderCapacity);
int ConvertElementaryStreams(CSectorSource& source, const std::string& destinationBase,
                             CallContext& call, int streamSelector,
                             std::int32_t readerCapacity = kReaderCapacity);

// The same frame around any walk of the reader: the film's too.
int ConvertWithWalk(CSectorSource& source, CallContext& call,
                    const std::function<void(CFileStream&)>& walk,
                    std::int32_t readerCapacity = kReaderCapacity);

// The end of every call, however it ends: the cancel request it saw is
// ended, and a failure keeps the file operation that failed, if one did.
void EndCall(CallContext& call);

// A conversion over the DAT file at path, as the exports make it: error
// code 0, the file opened for the call (MPEGERR_OPEN when it cannot be,
// which also ends a pending cancel request), closed after the conversion
// has released its reader.
int ConvertDatFile(const std::string& path, CallContext& call,
                   const std::function<int(CSectorSource&)>& convert);
int ConvertDatSystemStream(const std::string& path, const std::string& destination,
                           CallContext& call);
// The exports' elementary streams: destinationBase is cut at its
// extension (CutAtExtension) before the walk names the outputs from it.
int ConvertDatElementaryStreams(const std::string& path, const std::string& destinationBase,
                                CallContext& call, int streamSelector);

// Writes the data field of every kept sector to destination.
void ExtractSystemStream(CFileStream& reader, const std::string& destination, CallContext& call);

// Writes the payloads of video stream 0 packets to destinationBase +
// ".vbs", and of audio packets to one file per audio stream: ".abs" for
// stream 0, "-2.abs" for stream 1 ... (sevrin/OutputNaming.h); as
// streamSelector selects.
void DemultiplexStreams(CFileStream& reader, const std::string& destinationBase, CallContext& call,
                        int streamSelector);

} // namespace sevrin
