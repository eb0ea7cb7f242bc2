/*
 * Turns the run's reports and summary into text in the caller's language, fetching each template
 * by id and filling in names, numbers and reasons. Nothing here keeps state or prints: the
 * functions return strings. A failed entry goes through FailureLine, which takes its reason from
 * FailureReason; NoStreamLine and PassedOverLine return an empty string when there is nothing to
 * tell.
 */
#include "run/RunTexts.h"

#include <cstring>

#include "resources/Strings.h"
#include "sevrin/SourceReport.h"

namespace ravelin {

// A path without a slash comes back whole, and one that ends in a slash gives an empty name.
std::string FileNameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SummaryText(const RunSummary& summary, int language) {
    return FormatString2(LoadString(kIdsSummary, language), std::to_string(summary.converted),
                         std::to_string(summary.elapsedSeconds));
}

std::string SummaryCaption(RunEnd end, int language) {
    switch (end) {
    case RunEnd::kCancelled:
        return LoadString(kIdsCancelled, language);
    case RunEnd::kFailed:
        return LoadString(kIdsFailed, language);
    case RunEnd::kPassed:
        break;
    }
    return LoadString(kIdsPassed, language);
}

// The checks run from the most specific reason to the most general: the disc's own words, then
// unreadable, then the code's meaning when no file operation was recorded.
std::string FailureReason(const ConversionFailure& failure, int language) {
    using Op = platform::FileFailure::Op;
    using Cause = platform::FileFailure::Cause;
    const platform::FileFailure& file = failure.file;
    if (!failure.disc.empty())
        return failure.disc;
    if (failure.unreadable)
        return LoadString(kIdsWhyUnreadable, language);
    if (file.op == Op::kNone)
        return ErrorCodeMeaning(failure.code, language);
    const std::string name = FileNameOf(file.path);
    // These two causes are tested before the system error because their texts name only the file
    // and use no errno.
    if (file.cause == Cause::kIsSource)
        return FormatString1(LoadString(kIdsWhyIsSource, language), name);
    if (file.cause == Cause::kNotRegular)
        return FormatString1(LoadString(kIdsWhyNotRegular, language), name);
    const std::string system = std::strerror(file.error);
    switch (file.op) {
    case Op::kOpen:
        return FormatString1(LoadString(kIdsWhyOpen, language), system);
    case Op::kRead:
        return FormatString1(LoadString(kIdsWhyRead, language), system);
    case Op::kCreate:
        return FormatString2(LoadString(kIdsWhyCreate, language), name, system);
    // Writing and publishing share the text below; kNone has already returned above and is listed
    // only to complete the switch.
    case Op::kWrite:
    case Op::kPublish:
    case Op::kNone:
        break;
    }
    return FormatString2(LoadString(kIdsWhyWrite, language), name, system);
}

std::string FailureLine(const EntryReport& report, const std::string& shown, int language) {
    // An entry that wrote nothing has no failure to explain, so it returns before report.failure
    // is read.
    if (report.event == EntryEvent::kNothing)
        return FormatString1(LoadString(kIdsNothingWritten, language), shown);
    return FormatString(
        LoadString(kIdsCliFailed, language),
        {shown, FailureReason(report.failure, language), std::to_string(report.failure.code)});
}

std::string NoStreamLine(int mode, const std::vector<std::string>& shown, int language) {
    if (shown.empty())
        return {};
    std::string names;
    for (const std::string& name : shown)
        names += (names.empty() ? "" : ", ") + name;
    // Every mode other than audio or video alone gets the general text.
    const int text = mode == kModeAudio   ? kIdsNoAudioStream
                     : mode == kModeVideo ? kIdsNoVideoStream
                                          : kIdsNoStreams;
    return FormatString1(LoadString(text, language), names);
}

std::string PassedOverLine(const EntryReport& report, const std::string& shown, int language) {
    if (report.passedOver.empty())
        return {};
    constexpr std::size_t kShownRanges = 8;
    const std::string where = LoadString(kIdsPassedOverWhere, language);
    std::string ranges;
    int sectors = 0;
    for (std::size_t i = 0; i < report.passedOver.size(); ++i) {
        const PassedRange& range = report.passedOver[i];
        // Both ends are inclusive: 10 to 12 counts 12 - 10 + 1 = 3. Ranges too many to list still
        // count here, so the total stays complete.
        sectors += range.lastInTrack - range.firstInTrack + 1;
        if (i >= kShownRanges)
            continue;
        auto span = [](int first, int last) {
            return first == last ? std::to_string(first)
                                 : std::to_string(first) + "-" + std::to_string(last);
        };
        if (i > 0)
            ranges += ", ";
        ranges += FormatString(where, {span(range.firstInTrack, range.lastInTrack),
                                       span(range.firstLsn, range.lastLsn),
                                       sevrin::sources::FormatDuration(range.firstInTrack)});
    }
    // With 11 ranges, 8 are spelled out and this adds the remaining 3 as a number.
    if (report.passedOver.size() > kShownRanges)
        ranges += FormatString1(LoadString(kIdsPassedOverMore, language),
                                std::to_string(report.passedOver.size() - kShownRanges));
    // The track number comes from the first range, so all ranges of a report must belong to one
    // track.
    return FormatString(
        LoadString(kIdsPassedOver, language),
        {shown, std::to_string(sectors), std::to_string(report.passedOver.front().track), ranges});
}

} // namespace ravelin
