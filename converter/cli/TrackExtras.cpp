#include "cli/TrackExtras.h"

#include "cli/DiscCheck.h"
#include "platform/Files.h"
#include "sevrin/OutputNaming.h"
#include "sevrin/Sevrin.h"
#include "sevrin/StreamTimes.h"
#include "sevrin/TrackChapters.h"

namespace ravelin::cli {

namespace src = sevrin::sources;

namespace {
constexpr const char* kChapterExtension = ".ffmeta";
} // namespace

int ExtrasConverter::Convert(const RunEntry& entry, src::OutputKind output,
                             const std::string& destination) {
    // Beside the outputs, wherever the run puts them: the run's destination
    // is the base, or the system stream's file made of it.
    const std::string system = sevrin::kSystemExtension;
    const bool named =
        output == src::OutputKind::kSystemStream && destination.size() >= system.size() &&
        destination.compare(destination.size() - system.size(), system.size(), system) == 0;
    const std::string base =
        named ? destination.substr(0, destination.size() - system.size()) : destination;
    const int result = inner_.Convert(entry, output, destination);
    // A signal after the call's last drain (in a pass before its check, or
    // past the last pass) reaches the run now: this entry is the one
    // cancelled, and no further entry starts.
    if (CancelRequested())
        ui_.DrainMessageQueue();
    return WithExtras(result, entry, base, output);
}

std::vector<WrittenFile> ExtrasConverter::LastWritten() const {
    std::vector<WrittenFile> files = inner_.LastWritten();
    files.insert(files.end(), parts_.begin(), parts_.end());
    return files;
}

ConversionFailure ExtrasConverter::LastFailure() const {
    return failure_ ? *failure_ : inner_.LastFailure();
}

bool ExtrasConverter::MayWrite(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (platform::FileExists(name) && !ui_.Ask(RunQuestion::kOverwrite, name)) {
            ui_.Kept(name);
            return false;
        }
    return true;
}

int ExtrasConverter::WithExtras(int result, const RunEntry& entry, const std::string& base,
                                src::OutputKind output) {
    failure_.reset();
    parts_.clear();
    // A DAT file lists no entry points.
    if (result != 1 || !entry.IsTrack() || (!options_.chapters && !options_.split) ||
        CancelRequested())
        return result;
    const sevrin::Result<src::TrackTimes> times = src::TrackTimesOf(catalog_, entry.id);
    if (!times) {
        failure_ = ConversionFailure{MPEGERR_OPEN, {}, times.Error().message};
        return 0;
    }
    platform::ClearFileFailure();
    if (options_.chapters) {
        const std::string path = base + kChapterExtension;
        if (MayWrite({path}) &&
            !sevrin::WriteTextFile(path, sevrin::ChapterMetadata(times->entries, times->play))) {
            failure_ = ConversionFailure{MPEGERR_CREATE, platform::LastFileFailure()};
            return 0;
        }
    }
    if (options_.split && !CancelRequested()) {
        // A film's parts are films too.
        const bool film = output == src::OutputKind::kMatroska || output == src::OutputKind::kMp4;
        const src::OutputKind partsKind = film ? output : src::OutputKind::kSystemStream;
        std::vector<std::string> parts;
        const std::vector<src::SplitPart> ranges =
            src::SplitParts(entry.sectors, times->entrySectors);
        for (std::size_t k = 0; k < ranges.size(); ++k)
            parts.push_back(src::PartName(base, int(k), partsKind));
        if (!MayWrite(parts))
            return result;
        sevrin::CallContext call{nullptr, &cancel_};
        std::vector<std::string> written;
        const int split = src::SplitEntry(catalog_, entry.id, base, call, &written,
                                          RetryPolicyOf(options_), partsKind);
        // A part lacks what the track lacks within its sectors.
        const std::vector<PassedRange> passed = inner_.LastPassedOver();
        for (std::size_t k = 0; k < written.size() && k < ranges.size(); ++k) {
            bool gaps = false;
            for (const PassedRange& range : passed)
                gaps = gaps ||
                       (range.firstInTrack < ranges[k].end && range.lastInTrack >= ranges[k].first);
            parts_.push_back({written[k], gaps});
        }
        if (split != 1) {
            failure_ = ConversionFailure{call.error, call.fileFailure};
            return 0;
        }
    }
    return result;
}

} // namespace ravelin::cli
