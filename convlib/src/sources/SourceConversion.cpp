#include "sevrin/SourceConversion.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "DiscImage.h"
#include "FilmConversion.h"
#include "LibraryState.h"
#include "Walks.h"
#include "platform/Files.h"
#include "platform/Messages.h"
#include "sevrin/Sevrin.h"
#include "sevrin/SourceReport.h"
#include "sevrin/TrackChapters.h"

namespace sevrin::sources {

namespace {

// Every request counts, for a caller of several calls to see one that came
// during any of them.
std::atomic<unsigned> gRequests{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);

// Waits are cut into slices that keep the window alive and see a cancel.
constexpr std::chrono::milliseconds kWaitSlice{10};

// A drive's reads stop once a cancel is requested: every sector still to
// be read would otherwise be tried and waited for in full.
class CancellableReader final : public disc::CDiscReader {
public:
    explicit CancellableReader(disc::CDiscReader& inner) : inner_(inner) {}
    bool ReadRaw(int lsn, int count, std::uint8_t* out) override {
        if (sevrin::CancelRequested()) {
            cancelled_ = true;
            return false;
        }
        return inner_.ReadRaw(lsn, count, out);
    }
    bool ReadBytes(int lsn, std::size_t within, std::size_t count, std::uint8_t* out) override {
        if (sevrin::CancelRequested()) {
            cancelled_ = true;
            return false;
        }
        return inner_.ReadBytes(lsn, within, count, out);
    }
    std::optional<platform::FileId> Identity() const override { return inner_.Identity(); }
    std::optional<platform::FileId> IdentityAt(int lsn) const override {
        return inner_.IdentityAt(lsn);
    }
    bool Spins() const override { return inner_.Spins(); }
    bool Cancelled() const { return cancelled_; }

private:
    disc::CDiscReader& inner_;
    bool cancelled_ = false;
};

// The wait between two tries of a sector: the window stays alive, and a
// cancel ends the wait.
void WaitBetweenTries(std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        platform::DrainMessageQueue();
        const auto now = std::chrono::steady_clock::now();
        if (sevrin::CancelRequested() || now >= end)
            return;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(kWaitSlice, end - now));
    }
}

// The one place where what is written becomes the walk and its stream
// selector.
int ConvertSource(CSectorSource& source, OutputKind output, const std::string& destination,
                  void* progressWindow, const std::vector<FilmChapter>& chapters = {}) {
    switch (output) {
    case OutputKind::kMatroska:
        return film::ConvertFilm(source, destination, progressWindow, FilmContainer::kMatroska,
                                 chapters);
    case OutputKind::kMp4:
        return film::ConvertFilm(source, destination, progressWindow, FilmContainer::kMp4,
                                 chapters);
    case OutputKind::kSystemStream:
        return ConvertSystemStream(source, destination, progressWindow);
    case OutputKind::kAudio:
        return ConvertElementaryStreams(source, destination, progressWindow, kSelectAudio);
    case OutputKind::kVideo:
        return ConvertElementaryStreams(source, destination, progressWindow, kSelectVideo);
    case OutputKind::kAudioVideo:
        break;
    }
    return ConvertElementaryStreams(source, destination, progressWindow, kSelectBoth);
}

} // namespace

void CancelConversion() {
    gRequests.fetch_add(1);
    sevrin::RequestCancel();
}

unsigned CancelRequests() {
    return gRequests.load();
}

std::uint16_t TakeTrackError() {
    return sevrin::TakeError();
}

int ConvertTrack(disc::CDiscReader& discReader, const disc::DiscTrack& track,
                 const std::string& destination, void* progressWindow, OutputKind output,
                 const disc::RetryPolicy& retry, TrackReport* report, bool segmentItem,
                 const std::vector<FilmChapter>& chapters) {
    return ConvertTrackWith(discReader, track, retry, report, segmentItem,
                            [&](CSectorSource& source) {
                                return ConvertSource(source, output, destination, progressWindow,
                                                     chapters);
                            });
}

int ConvertTrackWith(disc::CDiscReader& discReader, const disc::DiscTrack& track,
                     const disc::RetryPolicy& retry, TrackReport* report, bool segmentItem,
                     const std::function<int(CSectorSource&)>& convert) {
    // A failure of this call that is no file's leaves no earlier call's
    // file failure to be read as its reason.
    platform::ClearFileFailure();
    // Only this call's outputs are deleted when it is cancelled.
    platform::ForgetPublishedOutputs();
    CancellableReader reader(discReader);
    disc::RetryPolicy policy = retry;
    if (!policy.sleep)
        policy.sleep = WaitBetweenTries;
    if (!policy.pump)
        policy.pump = platform::DrainMessageQueue;
    if (!policy.stop)
        policy.stop = sevrin::CancelRequested;
    disc::CDiscTrackSource source(reader, track.number, track.firstLsn, track.lastLsn,
                                  std::move(policy));
    if (segmentItem)
        source.SetRule(KeptRule::kSegmentItem);
    int result = convert(source);
    const bool cancelled = reader.Cancelled();
    // Sectors that were all passed over give a walk without a kept sector,
    // which the walk counts as done: nothing of the track was converted.
    if (source.NothingRead() && !cancelled) {
        sevrin::SetError(MPEGERR_READ);
        result = 0;
    }
    if (report) {
        report->track = track.number;
        report->passedOver = PassedRanges(source.PassedOver());
        report->sectorsRead = source.SectorsRead();
        report->nothingRead = source.NothingRead();
        report->cancelled = cancelled;
    }
    return result;
}

int CSourceConverter::Convert(const EntryId& entry, OutputKind output,
                              const std::string& destination) {
    discError_.clear();
    lastWasTrack_ = false;
    track_ = TrackReport{};
    if (entry.kind == EntryKind::kDatFile) {
        const int result = ConvertDatFile(entry.source, [&](CSectorSource& dat) {
            return ConvertSource(dat, output, destination, window_);
        });
        lastError_ = result == 1 ? 0 : sevrin::TakeError();
        return result;
    }
    lastWasTrack_ = true;
    platform::ClearFileFailure();
    const std::optional<EntryOnDisc> found = catalog_.Resolve(entry, discError_);
    if (!found) {
        // As a DAT file that cannot be opened: the call ends, and with it
        // any cancel request made before it.
        sevrin::ClearCancel();
        platform::ForgetPublishedOutputs();
        lastError_ = MPEGERR_OPEN;
        return 0;
    }
    disc::RetryPolicy retry = retry_;
    if (!retry.budget)
        retry.budget = &found->disc->Budget();
    // A track's film has a chapter at each of its entry points.
    std::vector<FilmChapter> chapters;
    const bool film = output == OutputKind::kMatroska || output == OutputKind::kMp4;
    if (film && entry.kind == EntryKind::kTrack)
        if (auto times = TrackTimesOf(catalog_, entry, discError_))
            chapters = EntryChapters(times->entries);
    int result = ConvertTrack(found->disc->Reader(), found->run, destination, window_, output,
                              retry, &track_, found->segmentItem, chapters);
    lastError_ = TakeTrackError();
    if (result == 1)
        lastError_ = 0;
    return result;
}

} // namespace sevrin::sources
