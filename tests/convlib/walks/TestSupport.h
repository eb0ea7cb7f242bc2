#pragma once
// Helpers shared by the conversion library's tests.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "DatWriter.h"
#include "FileSizeLimit.h"
#include "ScratchFolder.h"
#include "platform/Messages.h"
#include "sevrin/Sevrin.h"

namespace sevtest {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it; these tests name its files
// by strings.
class TempDir : public testfix::ScratchFolder {
public:
    TempDir() : ScratchFolder("sevrin-test") {}
    std::string operator/(const std::string& name) const { return (Path() / name).string(); }
    // Names of the files in the folder, sorted.
    std::vector<std::string> Files() const { return Names(); }
};

// A window that records the percentages it is sent.
struct ProgressWindow : platform::Window {
    platform::MessageId id = platform::RegisterWindowMessage(IDM_CONVERT_PERCENT);
    std::vector<unsigned> reports;
    std::vector<std::intptr_t> secondParameters;
    std::intptr_t OnMessage(platform::MessageId message, std::uintptr_t wParam,
                            std::intptr_t lParam) override {
        if (message == id) {
            reports.push_back(unsigned(wParam));
            secondParameters.push_back(lParam);
        }
        return 0;
    }
};

// Puts the library's process state back as it is after loading, but for
// the error code, which it leaves 0: no cancel pending, last reported
// percentage 0. So a test does not depend on what ran before it in the
// same process. A pending cancel stops a call at its first pass, whose
// report is the percentage of the first bytes of a file: 0 for this one.
inline void ResetLibraryState() {
    TempDir dir;
    datfix::DatWriter dat;
    dat.EmptySectors(1);
    dat.WriteTo(dir / "reset.dat");
    DatMpgConvert_Cancel();
    MCDDLL_MPEG1VCDSysExtractFromFile((dir / "reset.dat").c_str(), (dir / "reset.mpg").c_str(),
                                      nullptr);
    MCDDLL_GetMPEGErrorCode();
}

inline datfix::Bytes Filled(std::size_t size, std::uint8_t seed) {
    datfix::Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = std::uint8_t(seed + i * 7);
    return b;
}

// Packet header bytes: optional stuffing, STD buffer field and time stamp.
inline datfix::Bytes PacketHeader(int stuffing, bool stdBuffer, std::uint8_t marker,
                                  int timeStampBytes) {
    datfix::Bytes h(std::size_t(stuffing), 0xFF);
    if (stdBuffer) {
        h.push_back(0x40 | 0x20);
        h.push_back(0x2E);
    }
    h.push_back(marker);
    for (int i = 1; i < timeStampBytes; ++i)
        h.push_back(std::uint8_t(0x01 | (i << 1)));
    return h;
}

} // namespace sevtest
