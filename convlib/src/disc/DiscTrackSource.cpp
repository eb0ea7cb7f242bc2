#include "DiscTrackSource.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace sevrin::disc {

namespace {

// Sectors per read straight into the caller's buffer: the reader's buffer
// is far larger, and a drive reads a few dozen sectors a command well.
constexpr int kBatchSectors = 32;
// Sectors rescued by going back that are kept in memory for the walk: 16
// MiB; more are read once again when handed on.
constexpr std::size_t kKeptSectors = 7000;
// The longest clean run the survey reads sector by sector before it reads
// in batches again: a minute of play.
constexpr int kLongestCleanRun = 60 * 75;
// Sync, header and both subheader copies: all that a mend changes.
constexpr std::size_t kMendedBytes = kDataFieldOffset;

void Sleep(std::chrono::milliseconds wait) {
    std::this_thread::sleep_for(wait);
}

std::chrono::milliseconds SteadyNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

CDiscTrackSource::CDiscTrackSource(CDiscReader& reader, int track, int firstLsn, int lastLsn,
                                   RetryPolicy retry)
    : reader_(reader), track_(track), firstLsn_(firstLsn),
      sectorCount_(std::max(0, lastLsn - firstLsn + 1)), retry_(std::move(retry)),
      budget_(retry_.budget ? retry_.budget : &ownBudget_), partial_(kSectorSize) {
    if (!retry_.sleep)
        retry_.sleep = Sleep;
    if (!retry_.clock)
        retry_.clock = SteadyNow;
    retry_.attempts = std::max(1, retry_.attempts);
    retry_.longestSkip = std::max(1, retry_.longestSkip);
    // No disc spins in an image file: waiting would change nothing.
    if (!reader_.Spins())
        retry_.wait = std::chrono::milliseconds(0);
}

std::int64_t CDiscTrackSource::Size() {
    return std::int64_t(sectorCount_) * std::int64_t(kSectorSize);
}

std::int64_t CDiscTrackSource::ReadAt(std::int64_t offset, void* buffer, std::size_t count) {
    const std::int64_t size = Size();
    if (offset < 0)
        return -1;
    if (offset >= size)
        return 0;
    const std::int64_t wanted = std::min<std::int64_t>(std::int64_t(count), size - offset);
    auto* out = static_cast<std::uint8_t*>(buffer);
    // In one piece when the reader can; a failure is sorted out below,
    // sector by sector.
    const int firstIndex = int(offset / std::int64_t(kSectorSize));
    if (reader_.ReadBytes(firstLsn_ + firstIndex, std::size_t(offset % std::int64_t(kSectorSize)),
                          std::size_t(wanted), out)) {
        // Each sector counts once, in the read that holds its first byte.
        const std::int64_t sector = std::int64_t(kSectorSize);
        const std::int64_t firstStart = (offset + sector - 1) / sector;
        const std::int64_t lastStart = (offset + wanted - 1) / sector;
        if (lastStart >= firstStart)
            sectorsRead_ += lastStart - firstStart + 1;
        JudgeSpan(offset, out, wanted);
        return wanted;
    }
    std::int64_t done = 0;
    while (done < wanted) {
        const std::int64_t at = offset + done;
        const int index = int(at / std::int64_t(kSectorSize));
        const std::size_t within = std::size_t(at % std::int64_t(kSectorSize));
        const std::int64_t left = wanted - done;
        if (within == 0 && left >= std::int64_t(kSectorSize)) {
            // Whole sectors go straight into the caller's buffer.
            const int whole =
                int(std::min<std::int64_t>(left / std::int64_t(kSectorSize), kBatchSectors));
            ReadSectors(index, whole, out + done);
            done += std::int64_t(whole) * std::int64_t(kSectorSize);
            continue;
        }
        if (partialIndex_ != index) {
            ReadSectors(index, 1, partial_.data());
            partialIndex_ = index;
        }
        const std::size_t piece =
            std::size_t(std::min<std::int64_t>(left, std::int64_t(kSectorSize - within)));
        std::memcpy(out + done, partial_.data() + within, piece);
        done += std::int64_t(piece);
    }
    JudgeSpan(offset, out, done);
    return done;
}

std::int64_t CDiscTrackSource::FileOffsetOf(std::int64_t offset) const {
    if (offset < 0 || offset >= std::int64_t(sectorCount_) * std::int64_t(kSectorSize))
        return -1;
    const std::int64_t sector = reader_.FileOffsetOf(firstLsn_ + int(offset / kSectorSize));
    return sector < 0 ? -1 : sector + offset % kSectorSize;
}

void CDiscTrackSource::JudgeHeaders() {
    judged_.assign(std::size_t(sectorCount_), Judged::kNot);
}

void CDiscTrackSource::JudgeSpan(std::int64_t offset, std::uint8_t* out, std::int64_t count) {
    if (judged_.empty() || count <= 0)
        return;
    const std::int64_t sector = std::int64_t(kSectorSize);
    std::vector<std::uint8_t> whole;
    const int last = int((offset + count - 1) / sector);
    for (int index = int(offset / sector); index <= last; ++index) {
        const std::int64_t start = std::int64_t(index) * sector;
        const std::int64_t from = std::max(offset, start);
        const std::size_t within = std::size_t(from - start);
        const std::size_t length = std::size_t(std::min(offset + count, start + sector) - from);
        std::uint8_t* piece = out + (from - offset);
        if (length == kSectorSize) {
            JudgeSector(index, piece);
            continue;
        }
        Judged& judged = judged_[std::size_t(index)];
        if (judged == Judged::kNot) {
            // The headers at hand and sound: the rest of the sector, in a
            // later span, needs nothing either.
            if (within == 0 && length >= kMendedBytes && HeaderLooksSound(piece)) {
                judged = Judged::kSound;
                continue;
            }
            whole.resize(kSectorSize);
            if (!WholeSector(index, whole.data()))
                continue;
            JudgeSector(index, whole.data());
            if (judged == Judged::kNot)
                judged = Judged::kSound;
            std::memcpy(piece, whole.data() + within, length);
            continue;
        }
        switch (judged) {
        case Judged::kUntrusted:
            std::memset(piece, 0, length);
            break;
        case Judged::kRepaired:
            if (within < kMendedBytes)
                std::memcpy(piece, mended_[index].data() + within,
                            std::min(length, kMendedBytes - within));
            break;
        case Judged::kNot:
        case Judged::kSound:
            break;
        }
    }
}

void CDiscTrackSource::JudgeSector(int index, std::uint8_t* sector) {
    switch (judged_[std::size_t(index)]) {
    case Judged::kUntrusted:
        std::memset(sector, 0, kSectorSize);
        return;
    case Judged::kRepaired:
        std::memcpy(sector, mended_[index].data(), kMendedBytes);
        return;
    case Judged::kNot:
    case Judged::kSound:
        break;
    }
    if (HeaderLooksSound(sector))
        return;
    const HeaderVerdict verdict = RepairForm2Header(sector);
    if (verdict.fault == HeaderFault::kNone)
        return;
    repairs_.push_back({index, firstLsn_ + index, verdict});
    if (verdict.repaired) {
        judged_[std::size_t(index)] = Judged::kRepaired;
        mended_[index].assign(sector, sector + kMendedBytes);
        return;
    }
    judged_[std::size_t(index)] = Judged::kUntrusted;
    PassOver(index, sector);
}

bool CDiscTrackSource::WholeSector(int index, std::uint8_t* out) {
    if (partialIndex_ == index) {
        std::memcpy(out, partial_.data(), kSectorSize);
        return true;
    }
    // A sector passed over is zeros, and is not read again.
    if (passedIndexes_.count(index)) {
        std::memset(out, 0, kSectorSize);
        return true;
    }
    return reader_.ReadRaw(firstLsn_ + index, 1, out);
}

void CDiscTrackSource::ReadSectors(int first, int count, std::uint8_t* out) {
    int i = 0;
    while (i < count) {
        const int index = first + i;
        std::uint8_t* at = out + std::size_t(i) * kSectorSize;
        // A run of sectors that read before goes in one piece.
        int run = 0;
        while (i + run < count &&
               (!rescueDone_ || states_[std::size_t(index + run)] == State::kGood ||
                states_[std::size_t(index + run)] == State::kUnknown))
            ++run;
        if (run > 0) {
            const auto began = Now();
            if (reader_.ReadRaw(firstLsn_ + index, run, at)) {
                sectorsRead_ += run;
                i += run;
                continue;
            }
            budget_->spent += Now() - began;
        }
        // Something in the run is bad, or the sector is known to be: one at
        // a time.
        const int single = std::max(run, 1);
        for (int k = 0; k < single; ++k)
            HandOn(index + k, at + std::size_t(k) * kSectorSize);
        i += single;
    }
}

void CDiscTrackSource::HandOn(int index, std::uint8_t* out) {
    if (!rescueDone_) {
        if (TryOnce(index, out, false)) {
            ++sectorsRead_;
            return;
        }
        Rescue(index);
    }
    switch (states_[std::size_t(index)]) {
    case State::kSkipped:
    case State::kFailed:
        PassOver(index, out);
        return;
    case State::kRescued:
        if (auto kept = kept_.find(index); kept != kept_.end()) {
            std::memcpy(out, kept->second.data(), kSectorSize);
            ++sectorsRead_;
            return;
        }
        break;
    case State::kGood:
    case State::kUnknown:
        break;
    }
    // It read before: it may again.
    if (TryOnce(index, out, false)) {
        ++sectorsRead_;
        return;
    }
    for (int attempt = 1; attempt < retry_.attempts; ++attempt)
        if (TryAgain(index, out)) {
            ++sectorsRead_;
            return;
        }
    PassOver(index, out);
}

void CDiscTrackSource::PassOver(int index, std::uint8_t* out) {
    std::memset(out, 0, kSectorSize);
    if (passedIndexes_.insert(index).second)
        passed_.push_back({track_, firstLsn_ + index, index});
}

void CDiscTrackSource::Rescue(int first) {
    states_.assign(std::size_t(sectorCount_), State::kUnknown);
    tries_.assign(std::size_t(sectorCount_), 0);
    // The failed read that brought us here.
    states_[std::size_t(first)] = State::kFailed;
    tries_[std::size_t(first)] = 1;
    Survey(first);
    Trim();
    GoBack();
    rescueDone_ = true;
}

void CDiscTrackSource::Survey(int first) {
    std::vector<std::uint8_t> scratch(std::size_t(kBatchSectors) * kSectorSize);
    // A sector that has just failed for the first time: once more, then
    // skip ahead from it.
    auto freshFailure = [&](int index) {
        if (retry_.attempts > 1 && TryAgain(index, scratch.data())) {
            Keep(index, scratch.data());
            return index + 1;
        }
        int last = index;
        int step = 1;
        for (;;) {
            if (Stopped())
                return sectorCount_;
            const int landing = std::min(last + step, sectorCount_);
            for (int skipped = last + 1; skipped < landing; ++skipped)
                states_[std::size_t(skipped)] = State::kSkipped;
            if (landing == sectorCount_)
                return sectorCount_;
            if (retry_.pump)
                retry_.pump();
            if (TryOnce(landing, scratch.data(), false)) {
                states_[std::size_t(landing)] = State::kGood;
                return landing + 1;
            }
            states_[std::size_t(landing)] = State::kFailed;
            last = landing;
            step = std::min(step * 2, retry_.longestSkip);
        }
    };
    // Near a failure a batch would fail too, and its bad sector once more
    // alone: the survey reads sector by sector until a clean run of
    // sectors has read, a run twice as long each time a batch still failed.
    int cleanRun = kBatchSectors;
    int clean = 0;
    int next = freshFailure(first);
    while (next < sectorCount_ && !Stopped()) {
        if (retry_.pump)
            retry_.pump();
        if (clean >= cleanRun) {
            const int count = std::min(kBatchSectors, sectorCount_ - next);
            const auto began = Now();
            if (reader_.ReadRaw(firstLsn_ + next, count, scratch.data())) {
                std::fill_n(states_.begin() + next, count, State::kGood);
                next += count;
                continue;
            }
            budget_->spent += Now() - began;
            cleanRun = std::min(2 * cleanRun, kLongestCleanRun);
            clean = 0;
        }
        if (TryOnce(next, scratch.data(), false)) {
            states_[std::size_t(next)] = State::kGood;
            ++next;
            ++clean;
            continue;
        }
        states_[std::size_t(next)] = State::kFailed;
        next = freshFailure(next);
        clean = 0;
    }
}

// The end of a skipped run is often good again: read back from it until a
// sector fails, so that the rounds do not spend time there first.
void CDiscTrackSource::Trim() {
    std::vector<std::uint8_t> sector(kSectorSize);
    for (int end = sectorCount_ - 1; end >= 0; --end) {
        if (states_[std::size_t(end)] != State::kSkipped)
            continue;
        int index = end;
        for (; index >= 0 && states_[std::size_t(index)] == State::kSkipped; --index) {
            if (Stopped() || !TimeLeft())
                return;
            if (!TryOnce(index, sector.data(), false)) {
                states_[std::size_t(index)] = State::kFailed;
                break;
            }
            Keep(index, sector.data());
        }
        while (index >= 0 && states_[std::size_t(index)] == State::kSkipped)
            --index;
        end = index + 1;
    }
}

// Rounds over what is still missing, in track order: a skipped sector's
// first try, then one more try of each failed sector a round, until every
// sector had its tries or the time is spent.
void CDiscTrackSource::GoBack() {
    std::vector<std::uint8_t> sector(kSectorSize);
    for (int round = 1; round <= retry_.attempts; ++round) {
        for (int index = 0; index < sectorCount_; ++index) {
            const State state = states_[std::size_t(index)];
            if ((state != State::kSkipped && state != State::kFailed) ||
                tries_[std::size_t(index)] >= round)
                continue;
            if (Stopped() || !TimeLeft())
                return;
            if (retry_.pump)
                retry_.pump();
            const bool read = tries_[std::size_t(index)] == 0 ? TryOnce(index, sector.data(), false)
                                                              : TryAgain(index, sector.data());
            if (read)
                Keep(index, sector.data());
            else
                states_[std::size_t(index)] = State::kFailed;
        }
    }
}

bool CDiscTrackSource::TryOnce(int index, std::uint8_t* out, bool again) {
    const auto began = Now();
    const bool read = reader_.ReadRaw(firstLsn_ + index, 1, out);
    if (!read || again)
        budget_->spent += Now() - began;
    if (!tries_.empty() && tries_[std::size_t(index)] < 255)
        ++tries_[std::size_t(index)];
    return read;
}

bool CDiscTrackSource::TryAgain(int index, std::uint8_t* out) {
    if (Stopped() || !TimeLeft())
        return false;
    if (retry_.wait.count() > 0) {
        const auto began = Now();
        retry_.sleep(retry_.wait);
        budget_->spent += Now() - began;
        if (Stopped())
            return false;
    }
    return TryOnce(index, out, true);
}

void CDiscTrackSource::Keep(int index, const std::uint8_t* sector) {
    states_[std::size_t(index)] = State::kRescued;
    if (kept_.size() < kKeptSectors)
        kept_[index].assign(sector, sector + kSectorSize);
}

bool CDiscTrackSource::TimeLeft() const {
    return budget_->spent < retry_.timeBound;
}

bool CDiscTrackSource::Stopped() const {
    return retry_.stop && retry_.stop();
}

std::chrono::milliseconds CDiscTrackSource::Now() const {
    return retry_.clock();
}

} // namespace sevrin::disc
