#include "sevrin/SourceConversion.h"

#include <algorithm>
#include <thread>

#include "DiscImage.h"
#include "LibraryState.h"
#include "Walks.h"
#include "platform/Messages.h"
#include "sevrin/Sevrin.h"

namespace sevrin::sources {

namespace {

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

} // namespace

void CancelConversion() {
    sevrin::RequestCancel();
}

std::uint16_t TakeTrackError() {
    return sevrin::TakeError();
}

int ConvertTrack(disc::CDiscReader& discReader, const disc::DiscTrack& track,
                 const std::string& destination, void* progressWindow, int streamSelector,
                 const disc::RetryPolicy& retry, TrackReport* report) {
    CancellableReader reader(discReader);
    disc::RetryPolicy policy = retry;
    if (!policy.sleep)
        policy.sleep = WaitBetweenTries;
    disc::CDiscTrackSource source(reader, track.number, track.firstLsn, track.lastLsn,
                                  std::move(policy));
    int result =
        streamSelector == kSystemStream
            ? ConvertSystemStream(source, destination, progressWindow)
            : ConvertElementaryStreams(source, destination, progressWindow, streamSelector);
    const bool cancelled = reader.Cancelled();
    // Sectors that were all passed over give a walk without a kept sector,
    // which the walk counts as done: nothing of the track was converted.
    if (source.NothingRead() && !cancelled) {
        sevrin::SetError(MPEGERR_READ);
        result = 0;
    }
    if (report) {
        report->track = track.number;
        report->passedOver = source.PassedOver();
        report->sectorsRead = source.SectorsRead();
        report->nothingRead = source.NothingRead();
        report->cancelled = cancelled;
    }
    return result;
}

int CSourceConverter::SysExtract(const std::string& entry, const std::string& destination) {
    return Convert(entry, destination, kSystemStream);
}

int CSourceConverter::Demux(const std::string& entry, const std::string& destinationBase,
                            int streamSelector) {
    // Any selector but the system stream's own is the library's "both".
    return Convert(entry, destinationBase, streamSelector == kSystemStream ? 0 : streamSelector);
}

int CSourceConverter::Convert(const std::string& entry, const std::string& destination,
                              int streamSelector) {
    discError_.clear();
    lastWasTrack_ = false;
    track_ = TrackReport{};
    if (!IsTrackEntry(entry)) {
        const int result =
            streamSelector == kSystemStream
                ? ConvertDatSystemStream(entry, destination, window_)
                : ConvertDatElementaryStreams(entry, destination, window_, streamSelector);
        lastError_ = result == 1 ? 0 : sevrin::TakeError();
        return result;
    }
    lastWasTrack_ = true;
    const ConversionEntry* found = catalog_.Find(entry, discError_);
    disc::CDiscImage* open = found ? catalog_.OpenDisc(found->source) : nullptr;
    const disc::DiscTrack* track = open ? open->FindTrack(found->track) : nullptr;
    if (!track) {
        // As a DAT file that cannot be opened: the call ends, and with it
        // any cancel request made before it.
        sevrin::ClearCancel();
        lastError_ = MPEGERR_OPEN;
        return 0;
    }
    int result =
        ConvertTrack(open->Reader(), *track, destination, window_, streamSelector, retry_, &track_);
    lastError_ = TakeTrackError();
    if (result == 1)
        lastError_ = 0;
    return result;
}

} // namespace sevrin::sources
