#include "sevrin/SourceConversion.h"

#include <algorithm>
#include <thread>

#include "DiscImage.h"
#include "FilmConversion.h"
#include "Walks.h"
#include "platform/Files.h"
#include "platform/Messages.h"
#include "sevrin/Sevrin.h"
#include "sevrin/SourceReport.h"
#include "sevrin/TrackChapters.h"

namespace sevrin::sources {

namespace {

// Waits are cut into slices that keep the window alive and see a cancel.
constexpr std::chrono::milliseconds kWaitSlice{10};

// A drive's reads stop once a cancel is requested: every sector still to
// be read would otherwise be tried and waited for in full.
class CancellableReader final : public disc::CDiscReader {
public:
    CancellableReader(disc::CDiscReader& inner, const CallContext& call)
        : inner_(inner), call_(call) {}
    bool ReadRaw(int lsn, int count, std::uint8_t* out) override {
        if (call_.CancelRequested()) {
            cancelled_ = true;
            return false;
        }
        return inner_.ReadRaw(lsn, count, out);
    }
    bool ReadBytes(int lsn, std::size_t within, std::size_t count, std::uint8_t* out) override {
        if (call_.CancelRequested()) {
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
    std::int64_t FileOffsetOf(int lsn) const override { return inner_.FileOffsetOf(lsn); }
    bool Cancelled() const { return cancelled_; }

private:
    disc::CDiscReader& inner_;
    const CallContext& call_;
    bool cancelled_ = false;
};

// The wait between two tries of a sector: the window stays alive, and a
// cancel ends the wait.
void WaitBetweenTries(std::chrono::milliseconds wait, const CallContext& call) {
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        platform::DrainMessageQueue();
        const auto now = std::chrono::steady_clock::now();
        if (call.CancelRequested() || now >= end)
            return;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(kWaitSlice, end - now));
    }
}

// The one place where what is written becomes the walk and its stream
// selector.
int ConvertSource(CSectorSource& source, OutputKind output, const std::string& destination,
                  CallContext& call, const std::vector<FilmChapter>& chapters = {}) {
    switch (output) {
    case OutputKind::kMatroska:
        return film::ConvertFilm(source, destination, call, FilmContainer::kMatroska, chapters);
    case OutputKind::kMp4:
        return film::ConvertFilm(source, destination, call, FilmContainer::kMp4, chapters);
    case OutputKind::kSystemStream:
        return ConvertSystemStream(source, destination, call);
    case OutputKind::kAudio:
        return ConvertElementaryStreams(source, destination, call, kSelectAudio);
    case OutputKind::kVideo:
        return ConvertElementaryStreams(source, destination, call, kSelectVideo);
    case OutputKind::kAudioVideo:
        break;
    }
    return ConvertElementaryStreams(source, destination, call, kSelectBoth);
}

} // namespace

int ConvertTrack(disc::CDiscReader& discReader, const disc::DiscTrack& track,
                 const std::string& destination, CallContext& call, OutputKind output,
                 const disc::RetryPolicy& retry, TrackReport* report, bool segmentItem,
                 const std::vector<FilmChapter>& chapters) {
    return ConvertTrackWith(discReader, track, call, retry, report, segmentItem,
                            [&](CSectorSource& source) {
                                return ConvertSource(source, output, destination, call, chapters);
                            });
}

int ConvertTrackWith(disc::CDiscReader& discReader, const disc::DiscTrack& track, CallContext& call,
                     const disc::RetryPolicy& retry, TrackReport* report, bool segmentItem,
                     const std::function<int(CSectorSource&)>& convert) {
    // A failure of this call that is no file's leaves no earlier call's
    // file failure to be read as its reason.
    platform::ClearFileFailure();
    // Only this call's outputs are deleted when it is cancelled.
    platform::ForgetPublishedOutputs();
    CancellableReader reader(discReader, call);
    disc::RetryPolicy policy = retry;
    if (!policy.sleep)
        policy.sleep = [&call](std::chrono::milliseconds wait) { WaitBetweenTries(wait, call); };
    if (!policy.pump)
        policy.pump = platform::DrainMessageQueue;
    if (!policy.stop)
        policy.stop = [&call] { return call.CancelRequested(); };
    disc::CDiscTrackSource source(reader, track.number, track.firstLsn, track.lastLsn,
                                  std::move(policy));
    if (segmentItem)
        source.SetRule(KeptRule::kSegmentItem);
    if (segmentItem || track.kind != disc::TrackKind::kNone)
        source.JudgeHeaders();
    int result = convert(source);
    const bool cancelled = reader.Cancelled();
    // Sectors that were all passed over give a walk without a kept sector,
    // which the walk counts as done: nothing of the track was converted.
    if (source.NothingRead() && !cancelled) {
        call.Fail(MPEGERR_READ);
        EndCall(call);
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
    sourceFailure_ = {};
    lastWasTrack_ = false;
    track_ = TrackReport{};
    CallContext call{progress_, &cancel_};
    if (entry.kind == EntryKind::kDatFile) {
        const int result = ConvertDatFile(entry.source, call, [&](CSectorSource& dat) {
            return ConvertSource(dat, output, destination, call);
        });
        last_ = call;
        return result;
    }
    lastWasTrack_ = true;
    platform::ClearFileFailure();
    const Result<EntryOnDisc> found = catalog_.Resolve(entry);
    if (!found) {
        sourceFailure_ = found.Error();
        // As a DAT file that cannot be opened: the call ends, and with it
        // any cancel request made before it.
        call.Fail(MPEGERR_OPEN);
        EndCall(call);
        platform::ForgetPublishedOutputs();
        last_ = call;
        return 0;
    }
    disc::RetryPolicy retry = retry_;
    if (!retry.budget)
        retry.budget = &found->disc->Budget();
    // A track's film has a chapter at each of its entry points.
    std::vector<FilmChapter> chapters;
    const bool film = output == OutputKind::kMatroska || output == OutputKind::kMp4;
    if (film && entry.kind == EntryKind::kTrack)
        if (auto times = TrackTimesOf(catalog_, entry, TimesWanted::kEntries))
            chapters = EntryChapters(times->entries);
    const int result = ConvertTrack(found->disc->Reader(), found->run, destination, call, output,
                                    retry, &track_, found->IsSegmentItem(), chapters);
    last_ = call;
    return result;
}

CallFailure CSourceConverter::LastFailure() const {
    if (!last_.Failed())
        return {};
    CallFailure failure{last_.error, last_.fileFailure, sourceFailure_.message};
    failure.unreadable = lastWasTrack_ && track_.nothingRead;
    return failure;
}

} // namespace sevrin::sources
