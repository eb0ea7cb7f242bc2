#include "cli/DiscCheck.h"

#include <atomic>
#include <csignal>
#include <cstdio>

#include "cli/EntryChoice.h"
#include "cli/ListView.h"
#include "resources/Strings.h"
#include "run/RunTexts.h"
#include "sevrin/Escape.h"
#include "sevrin/SourceCheck.h"
#include "sevrin/SourceReport.h"

namespace ravelin::cli {

namespace {

constexpr int kExitFaults = kExitNotAllDone;

using sevrin::disc::SectorFault;

int FaultText(const SectorFault& fault) {
    switch (fault.kind) {
    case SectorFault::Kind::kUnreadable:
        return kIdsCheckUnreadable;
    case SectorFault::Kind::kWrongEdc:
        return kIdsCheckWrongEdc;
    case SectorFault::Kind::kCopiesDisagree:
        return fault.repaired ? kIdsCheckCopiesMended : kIdsCheckCopiesPassedOver;
    case SectorFault::Kind::kNotForm2:
        break;
    }
    return fault.repaired ? kIdsCheckNotForm2Mended : kIdsCheckNotForm2PassedOver;
}

std::string FaultLine(const std::string& entry, const sevrin::disc::TrackCheck& check,
                      const SectorFault& fault, int language) {
    const int id = FaultText(fault);
    return FormatString(LoadString(id, language),
                        {entry, std::to_string(check.track), std::to_string(fault.sectorInTrack),
                         std::to_string(fault.lsn),
                         sevrin::sources::FormatDuration(fault.sectorInTrack)});
}

} // namespace

sevrin::disc::RetryPolicy RetryPolicyOf(const Options& options) {
    sevrin::disc::RetryPolicy policy;
    if (options.retrySeconds)
        policy.timeBound = std::chrono::seconds(*options.retrySeconds);
    return policy;
}

int CheckSources(const Options& options, sevrin::sources::CSourceCatalog& catalog, int language) {
    // Nothing to convert: an interrupt just ends the check.
    // Asked by both of the check's reading threads: a lock-free atomic is
    // safe there and in the handler alike.
    static std::atomic<int> interrupted{0};
    static_assert(std::atomic<int>::is_always_lock_free);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, [](int) { interrupted = 1; });
    sevrin::disc::RetryPolicy policy = RetryPolicyOf(options);
    policy.stop = [] { return interrupted != 0; };

    int status = kExitDone;
    for (const std::string& path : options.files) {
        auto listing = catalog.Describe(path);
        if (listing && listing->kind == sevrin::sources::SourceKind::kDatFile)
            // A DAT file is no disc: it has no sector to read through one.
            listing = sevrin::Failure{sevrin::disc::DiscError::kNotDisc,
                                      path + ": not a disc image or a CD drive"};
        if (!listing) {
            std::fprintf(stderr, "%s%s\n", kProgramPrefix,
                         sevrin::EscapeMessage(listing.Error().message).c_str());
            status = kExitFaults;
            continue;
        }
        // -t chooses here as it does for a conversion.
        std::string missing;
        const auto chosen = ChosenEntries(listing->entries, options.tracks, &missing);
        if (!chosen) {
            std::fprintf(stderr, "%s%s\n", kProgramPrefix,
                         sevrin::EscapeMessage(
                             FormatString2(LoadString(kIdsCliNoSuchTrack, language), path, missing))
                             .c_str());
            return kExitUsage;
        }
        // The image's own checksum of its data, read whole (a CHD's).
        if (listing->kind == sevrin::sources::SourceKind::kImage) {
            const sevrin::disc::ImageSumCheck sum = sevrin::sources::CheckImageSum(catalog, path);
            if (sum.result != sevrin::disc::ImageSumCheck::Result::kNone) {
                const bool matches = sum.result == sevrin::disc::ImageSumCheck::Result::kMatches;
                std::printf(
                    "%s\n",
                    FormatString(
                        LoadString(matches ? kIdsCheckSumMatches : kIdsCheckSumDiffers, language),
                        {sevrin::EscapeForDisplay(path), std::to_string(sum.unreadable)})
                        .c_str());
                if (!matches)
                    status = kExitFaults;
            }
        }
        for (std::size_t index : *chosen) {
            const sevrin::sources::ConversionEntry& entry = listing->entries[index];
            const auto checked = sevrin::sources::CheckEntry(catalog, entry, policy);
            if (!checked) {
                std::fprintf(stderr, "%s%s\n", kProgramPrefix,
                             sevrin::EscapeMessage(checked.Error().message).c_str());
                status = kExitFaults;
                continue;
            }
            const sevrin::disc::TrackCheck& check = *checked;
            if (check.stopped || interrupted) {
                std::fflush(stdout);
                std::fprintf(stderr, "%s%s\n", kProgramPrefix,
                             LoadString(kIdsCheckStopped, language).c_str());
                return kExitCancelled;
            }
            std::int64_t unreadable = 0, wrongEdcs = 0, headers = 0, mended = 0;
            for (const auto& fault : check.faults) {
                unreadable += fault.kind == SectorFault::Kind::kUnreadable;
                wrongEdcs += fault.kind == SectorFault::Kind::kWrongEdc;
                mended += fault.repaired;
                std::printf("%s\n",
                            FaultLine(sevrin::EscapeForDisplay(entry.text), check, fault, language)
                                .c_str());
            }
            headers = std::int64_t(check.faults.size()) - unreadable - wrongEdcs;
            // Damaged headers are counted where there are some.
            std::printf(
                "%s\n",
                FormatString(
                    LoadString(headers ? kIdsCheckHeadersSummary : kIdsCheckSummary, language),
                    {sevrin::EscapeForDisplay(entry.text), std::to_string(check.sectors),
                     std::to_string(check.edcsCompared), std::to_string(unreadable),
                     std::to_string(wrongEdcs), std::to_string(headers), std::to_string(mended)})
                    .c_str());
            if (!check.faults.empty())
                status = kExitFaults;
        }
    }
    std::fflush(stdout);
    return status;
}

} // namespace ravelin::cli
