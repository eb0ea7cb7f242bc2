// A DAT above 4 GiB: sizes, offsets and progress are 64-bit. The file is a
// sparse memory file, so it costs neither disk nor memory; its holes read as
// zeros that the sector search passes over.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include "DatWriter.h"
#include "TestSupport.h"
#include "sevrin/Sevrin.h"

using namespace sevtest;
using datfix::Bytes;

namespace {

constexpr std::int64_t kGiB = std::int64_t(1) << 30;
constexpr int kSectorsPerGroup = 6;

unsigned Percent(std::int64_t position, std::int64_t end) {
    return unsigned(double(position) / double(end) * 100 + 0.5);
}

} // namespace

TEST(LargeFile, DatAboveFourGiBConvertsWithRisingProgress) {
    int fd = memfd_create("sevrin-large", 0);
    ASSERT_GE(fd, 0);
    const std::int64_t size = 4 * kGiB + kGiB / 2;
    ASSERT_EQ(0, ftruncate(fd, size));
    // Groups of sectors: after the header, at 2 GiB, across the 4 GiB
    // boundary, and at the very end.
    const std::vector<std::int64_t> groups = {std::int64_t(datfix::kRiffHeaderSize), 2 * kGiB,
                                              4 * kGiB - 3 * std::int64_t(datfix::kSectorSize),
                                              size - kSectorsPerGroup *
                                                         std::int64_t(datfix::kSectorSize)};
    Bytes header = datfix::MakeRiffHeader(0);
    ASSERT_EQ(ssize_t(header.size()), pwrite(fd, header.data(), header.size(), 0));
    Bytes expected;
    int n = 0;
    for (std::int64_t at : groups) {
        for (int i = 0; i < kSectorsPerGroup; ++i, ++n) {
            datfix::SectorParts parts;
            parts.data = Filled(datfix::kDataFieldSize, std::uint8_t(n));
            Bytes sector = datfix::MakeSector(parts, n);
            ASSERT_EQ(ssize_t(sector.size()),
                      pwrite(fd, sector.data(), sector.size(),
                             off_t(at + i * std::int64_t(datfix::kSectorSize))));
            expected.insert(expected.end(), parts.data.begin(), parts.data.end());
        }
    }
    const std::string source = "/proc/self/fd/" + std::to_string(fd);
    TempDir dir;
    ProgressWindow window;
    EXPECT_EQ(1, MCDDLL_MPEG1VCDSysExtractFromFile(source.c_str(), (dir / "out.mpg").c_str(),
                                                   window.Handle()));
    EXPECT_EQ(0, MCDDLL_GetMPEGErrorCode());
    EXPECT_EQ(expected, datfix::ReadFileBytes(dir / "out.mpg"));
    close(fd);

    // Each group is reported where it lies; a 32-bit offset would fall back.
    ASSERT_FALSE(window.reports.empty());
    for (std::size_t i = 1; i < window.reports.size(); ++i)
        EXPECT_LT(window.reports[i - 1], window.reports[i]);
    EXPECT_EQ(100u, window.reports.back());
    for (std::size_t g = 1; g + 1 < groups.size(); ++g) {
        unsigned p = Percent(groups[g] + std::int64_t(datfix::kSectorSize), size);
        EXPECT_NE(window.reports.end(), std::find(window.reports.begin(), window.reports.end(), p))
            << "no report of " << p << "%";
    }
}

// The search through a hole of gigabytes reports its progress as it goes,
// and a cancel seen there stops it: nothing after the hole is written.
TEST(LargeFile, CancelInsideAHoleStopsTheSearchThere) {
    ResetLibraryState();
    int fd = memfd_create("sevrin-hole", 0);
    ASSERT_GE(fd, 0);
    const std::int64_t size = 4 * kGiB;
    ASSERT_EQ(0, ftruncate(fd, size));
    Bytes header = datfix::MakeRiffHeader(0);
    ASSERT_EQ(ssize_t(header.size()), pwrite(fd, header.data(), header.size(), 0));
    Bytes before;
    for (std::int64_t at :
         {std::int64_t(datfix::kRiffHeaderSize), size - std::int64_t(datfix::kSectorSize)}) {
        datfix::SectorParts parts;
        parts.data = Filled(datfix::kDataFieldSize, std::uint8_t(at));
        Bytes sector = datfix::MakeSector(parts, 0);
        ASSERT_EQ(ssize_t(sector.size()), pwrite(fd, sector.data(), sector.size(), off_t(at)));
        if (before.empty())
            before = parts.data;
    }
    struct CancellingWindow : ProgressWindow {
        std::intptr_t OnMessage(platform::MessageId message, std::uintptr_t wParam,
                                std::intptr_t lParam) override {
            ProgressWindow::OnMessage(message, wParam, lParam);
            if (message == id && wParam >= 10 && wParam < 100)
                DatMpgConvert_Cancel();
            return 0;
        }
    };
    const std::string source = "/proc/self/fd/" + std::to_string(fd);
    TempDir dir;
    CancellingWindow window;
    EXPECT_EQ(1, MCDDLL_MPEG1VCDSysExtractFromFile(source.c_str(), (dir / "out.mpg").c_str(),
                                                   window.Handle()));
    EXPECT_EQ(0, MCDDLL_GetMPEGErrorCode());
    close(fd);
    EXPECT_EQ(before, datfix::ReadFileBytes(dir / "out.mpg"));
    ASSERT_FALSE(window.reports.empty());
    EXPECT_LT(window.reports.back(), 100u);
}
