#pragma once
// The texts that both front ends make from the run's events: the summary,
// and why an entry failed.
#include <string>

#include "run/RunInterfaces.h"

namespace ravelin {

// "Converted files : 2\nDelay : 3 s."
std::string SummaryText(const RunSummary& summary, int language);
// "Conversion passed.", "Process canceled." or "Process failed."
std::string SummaryCaption(RunEnd end, int language);

// Why a call failed: "cannot write a.mpg: No space left on device", or the
// meaning of the library's code when no file operation was recorded.
std::string FailureReason(const ConversionFailure& failure, int language);

// One line for a failed entry or one that wrote nothing, naming it as
// `shown`: "a.dat: cannot read the file: Input/output error (error 769)",
// "a.dat: no MPEG sectors found, nothing written".
std::string FailureLine(const EntryReport& report, const std::string& shown, int language);

// Where a track's unreadable sectors were passed over, naming the entry as
// `shown`: "AVSEQ01: 3 unreadable sectors passed over, track 2, sectors
// 10-12 (disc 460-462, at 0:00.13)"; empty when none was.
std::string PassedOverLine(const EntryReport& report, const std::string& shown, int language);

// The entries (named as shown) that lacked the stream the mode writes:
// "No audio stream, nothing written: ITEM0001, ITEM0002."; empty for none.
std::string NoStreamLine(int mode, const std::vector<std::string>& shown, int language);

// The last component of a path.
std::string FileNameOf(const std::string& path);

} // namespace ravelin
