// sevrin-slow-drive SECTORS EVERY BAD FAIL_MS RETRY_SECONDS: one track
// conversion, as ravelin-cli makes it, from a drive of SECTORS sectors of
// which BAD, one every EVERY sectors, never read, each failed read taking
// FAIL_MS milliseconds of real time. Prints the seconds the conversion
// took, the failed reads and the bound the rescue promises: the retry time
// plus one failed read per bad stretch.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

#include "DiscReader.h"
#include "DiscSector.h"
#include "sevrin/SourceConversion.h"

namespace {

namespace disc = sevrin::disc;

constexpr int kFirstLsn = 450;

class SlowFailingDrive final : public disc::CDiscReader {
public:
    SlowFailingDrive(int every, int bad, std::chrono::milliseconds failCost)
        : every_(every), bad_(bad), failCost_(failCost) {}
    bool ReadRaw(int lsn, int count, std::uint8_t* out) override {
        for (int i = 0; i < count; ++i)
            if (IsBad(lsn + i - kFirstLsn)) {
                ++failedReads;
                std::this_thread::sleep_for(failCost_);
                return false;
            }
        for (int i = 0; i < count; ++i) {
            std::uint8_t* sector = out + std::size_t(i) * sevrin::kSectorSize;
            std::fill_n(sector, sevrin::kSectorSize, 0);
            disc::WriteRawHeader(lsn + i, sevrin::kMode2, sector);
        }
        return true;
    }
    bool Spins() const override { return true; }
    int failedReads = 0;

private:
    bool IsBad(int index) const { return index % every_ == every_ / 2 && index / every_ < bad_; }
    int every_, bad_;
    std::chrono::milliseconds failCost_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s SECTORS EVERY BAD FAIL_MS RETRY_SECONDS\n", argv[0]);
        return 2;
    }
    const int sectors = std::atoi(argv[1]), every = std::atoi(argv[2]), bad = std::atoi(argv[3]);
    const std::chrono::milliseconds failCost(std::atoi(argv[4]));
    const std::chrono::seconds retry(std::atoi(argv[5]));
    if (sectors <= 0 || every <= 1 || bad < 0 || bad * every > sectors)
        return 2;
    SlowFailingDrive drive(every, bad, failCost);
    disc::DiscTrack track{2, "AVSEQ01", disc::TrackKind::kVideoCd, kFirstLsn,
                          kFirstLsn + sectors - 1};
    disc::RetryPolicy policy;
    policy.timeBound = retry;
    sevrin::sources::TrackReport report;
    const auto began = std::chrono::steady_clock::now();
    // The sectors carry no MPEG data: nothing is written into the folder.
    char folder[] = "/tmp/sevrin-slow-drive-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    sevrin::CallContext call;
    sevrin::sources::ConvertTrack(drive, track, std::string(folder) + "/track.mpg", call,
                                  sevrin::sources::OutputKind::kSystemStream, policy, &report);
    ::rmdir(folder);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    int passed = 0;
    for (const auto& range : report.passedOver)
        passed += range.Count();
    const double bound = double(retry.count()) + double(bad) * double(failCost.count()) / 1000.0;
    std::printf("seconds %.2f failed_reads %d passed_over %d bound %.2f\n", took.count(),
                drive.failedReads, passed, bound);
    return 0;
}
