// The Linux backend against a fake sysfs tree of regular files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "ScratchFolder.h"
#include "SimBoard.h"
#include "platform/DriverLinux.h"

namespace fs = std::filesystem;

namespace {

// Checks the Linux PCI backend without hardware: plain files stand in for a device's sysfs
// entries, and a register access counts as done when the bytes show up in those files. A test
// builds its devices first, installs a backend over the scratch root, then works either through
// GfxChip or through the driver handle calls, and finally reads the files back behind the
// library's back. In the handle tests configuration space appears as a window at 0x70000, over the
// register region. An access that cannot land reads as all ones and drops its write while the call
// still succeeds, so the tests judge by values and file sizes, not by return codes.
class FakeSysfs : public testing::Test {
protected:
    // The backends are locals of the test bodies, so the installed pointer must not outlast a
    // test. This also runs when an ASSERT leaves the body early.
    void TearDown() override { platform::SetDriverBackend(nullptr); }

    // A device folder with the given identity, a 256-byte configuration
    // space and a region of `size` bytes.
    fs::path Device(const std::string& name, const char* vendor, const char* device,
                    std::size_t size) {
        fs::path dir = root_ / name;
        fs::create_directories(dir);
        // The identity is stored twice, as text here and as the first dword of config below, so
        // discovery by either one meets the same device.
        std::ofstream(dir / "vendor") << vendor << "\n";
        std::ofstream(dir / "device") << device << "\n";
        std::string config(256, '\0');
        // Device in the upper half, vendor in the lower, as PCI lays out dword 0: "0x1011" and
        // "0x000a" give 0x000A1011. Base 16 accepts the 0x prefix.
        std::uint32_t id = (std::uint32_t(std::stoul(device, nullptr, 16)) << 16) |
                           std::uint32_t(std::stoul(vendor, nullptr, 16));
        std::memcpy(config.data(), &id, 4);
        config[8] = 2; // chip pass
        std::ofstream(dir / "config", std::ios::binary) << config;
        // The region starts as zeros, so neither a landed pattern nor an all-ones answer can be
        // mistaken for its initial content.
        std::ofstream(dir / "resource0", std::ios::binary) << std::string(size, '\0');
        return dir;
    }

    // Opens the file anew on each call, so it sees what is in the file now. A word wholly past the
    // end comes back as 0, which is why the tests check file sizes as well.
    std::uint32_t WordAt(const fs::path& file, std::size_t offset) {
        std::ifstream in(file, std::ios::binary);
        in.seekg(std::streamoff(offset));
        std::uint32_t word = 0;
        in.read(reinterpret_cast<char*>(&word), 4);
        return word;
    }

    // Must stay declared before root_, which binds to its path: members are initialised in
    // declaration order.
    testfix::ScratchFolder scratch_{"halvard-sysfs"};
    const fs::path& root_ = scratch_.Path();
};

} // namespace

TEST_F(FakeSysfs, FindsTheModuleAmongOtherDevices) {
    Device("0000:00:00.0", "0x8086", "0x1237", 16);
    EXPECT_FALSE(platform::FindModuleDevice(root_.string()));
    fs::path module = Device("0000:00:0b.0", "0x1011", "0x000a", 0x1000);
    // value_or("") turns a failed search into an ordinary mismatch instead of an exception.
    EXPECT_EQ(module.string(), platform::FindModuleDevice(root_.string()).value_or(""));
    EXPECT_FALSE(platform::FindModuleDevice((root_ / "missing").string()));
}

TEST_F(FakeSysfs, NoModuleMeansNoDriver) {
    // The vendor matches and only the device number differs, 0x0009 against 0x000a, so matching on
    // the vendor alone would fail here.
    Device("0000:00:00.0", "0x1011", "0x0009", 16);
    platform::LinuxPciBackend backend(root_.string());
    platform::SetDriverBackend(&backend);
    EXPECT_EQ(platform::kInvalidDriverHandle,
              platform::CreateDriverFile(platform::kNtDriverPath, 0, 0, 0, 0));
}

TEST_F(FakeSysfs, LibraryReachesRegistersAndConfigurationSpace) {
    fs::path dir = Device("0000:00:0b.0", "0x1011", "0x000a", 0x100000);
    platform::LinuxPciBackend backend(root_.string());
    platform::SetDriverBackend(&backend);
    platform::SetMessageSink([](void*, const platform::MessageBoxRequest&) { return 1; }, nullptr);
    // GfxChip is a global that other tests use too, so its data is reset before this test fills in
    // what it needs.
    CChipTestAccess::Reset(GfxChip);
    CDriver_data& d = CChipTestAccess::Data(GfxChip);
    d.windowsType = GfxChip.GetOs();
    EXPECT_EQ(1, d.windowsType);
    d.driverHandle = GfxChip.GetNThandle();
    ASSERT_NE(kInvalidDriverHandle, d.driverHandle);
    // Set by hand, because this test opens the driver itself and runs no discovery.
    d.modulesFound = 1;
    GfxChip.SetModuleToTest(0);
    EXPECT_EQ(0x000A1011, GfxChip.GetModuleDeviceType());
    EXPECT_EQ(2, GfxChip.GetChipPass());
    // Device() left this dword zero, so both bits must have been set by selecting the module.
    EXPECT_EQ(0x6u, WordAt(dir / "config", 4) & 0x6); // memory and bus master on

    GfxChip.write_reg(0xE0004, 0x12345678);
    // Read from the file, not through the library, to prove that the store left the process's own
    // view of the registers.
    EXPECT_EQ(0x12345678u, WordAt(dir / "resource0", 0xE0004));
    EXPECT_EQ(0x12345678, GfxChip.read_reg(0xE0004));
    std::int32_t block[2] = {11, 22};
    GfxChip.write_reg_block(0x100, 2, block);
    // The second word belongs at 0x100 + 4, so this checks that a block advances by four bytes per
    // word.
    EXPECT_EQ(22u, WordAt(dir / "resource0", 0x104));
    // The module control register lives in configuration space.
    GfxChip.SetReset();
    // The dword was zero before, so bit 31 alone is set.
    EXPECT_EQ(0x80000000u, WordAt(dir / "config", 0xF8));

    // Outside the mapped region: all ones, writes dropped, no crash.
    EXPECT_EQ(std::int32_t(0xFFFFFFFF), GfxChip.read_reg(0x100000));
    EXPECT_EQ(std::int32_t(0xFFFFFFFF), GfxChip.read_reg(0x7FFFFFFC));
    GfxChip.write_reg(0x100000, 1);
    // DRAM address 0 is module address 0x01000000, far beyond this 0x100000-byte region.
    GfxChip.write_dram(0, 1);
    std::int32_t across[2] = {0, 0};
    // Starts on the last dword, 0xFFFFC: the first word is inside, the second would be at
    // 0x100000, outside.
    GfxChip.read_reg_block(0xFFFFC, 2, across);
    EXPECT_EQ(std::int32_t(0xFFFFFFFF), across[1]);
    EXPECT_EQ(0x100000u, fs::file_size(dir / "resource0"));
    // Called while the backend still exists, since the handle in GfxChip's data came from it.
    GfxChip.ExitHandler();
    platform::SetMessageSink(nullptr, nullptr);
}

TEST_F(FakeSysfs, ShortConfigFileReadsAllOnesAndKeepsItsSizeBeyondItsEnd) {
    fs::path dir = Device("0000:00:0b.0", "0x1011", "0x000a", 0x1000);
    // Cuts the file to the 64-byte standard header, so offsets such as 0x80 are valid
    // configuration addresses with no bytes behind them.
    fs::resize_file(dir / "config", 64);
    platform::LinuxPciBackend backend(root_.string());
    platform::SetDriverBackend(&backend);
    platform::DriverHandle h = platform::CreateDriverFile(platform::kNtDriverPath, 0, 0, 0, 0);
    ASSERT_NE(platform::kInvalidDriverHandle, h);
    std::uint32_t word = 0, done = 0;
    ASSERT_TRUE(platform::SetDriverPointer(h, 0x70000 + 0x80));
    ASSERT_TRUE(platform::ReadDriver(h, &word, 4, &done));
    EXPECT_EQ(0xFFFFFFFFu, word);
    ASSERT_TRUE(platform::SetDriverPointer(h, 0x70000));
    ASSERT_TRUE(platform::ReadDriver(h, &word, 4, &done));
    EXPECT_EQ(0x000A1011u, word);
    // A write past the end is dropped, as sysfs drops it; the file keeps its size.
    const std::uint32_t pattern = 0x12345678;
    ASSERT_TRUE(platform::SetDriverPointer(h, 0x70000 + 0xF8));
    ASSERT_TRUE(platform::WriteDriver(h, &pattern, 4, &done));
    // 0x3C + 4 is exactly 64, so this write fits where the one at 0xF8 did not.
    ASSERT_TRUE(platform::SetDriverPointer(h, 0x70000 + 0x3C));
    ASSERT_TRUE(platform::WriteDriver(h, &pattern, 4, &done)); // the last dword there is
    EXPECT_EQ(64u, fs::file_size(dir / "config"));
    EXPECT_EQ(pattern, WordAt(dir / "config", 0x3C));
    EXPECT_TRUE(platform::CloseDriverHandle(h));
    EXPECT_FALSE(platform::IsDriverHandleOpen(h));
}

TEST_F(FakeSysfs, EveryOffsetIsCheckedAgainstTheMappedRegion) {
    constexpr std::uint32_t kSize = 0x80000; // ends just past the configuration window
    fs::path dir = Device("0000:00:0b.0", "0x1011", "0x000a", kSize);
    platform::LinuxPciBackend backend(root_.string());
    platform::SetDriverBackend(&backend);
    platform::DriverHandle h = platform::CreateDriverFile(platform::kNtDriverPath, 0, 0, 0, 0);
    ASSERT_NE(platform::kInvalidDriverHandle, h);
    constexpr std::uint32_t kAllOnes = 0xFFFFFFFFu;
    struct Case {
        std::uint32_t offset;
        bool reaches; // a write there lands and reads back
    } cases[] = {
        {0, true},           {kSize - 4, true},   {kSize - 3, false}, // runs past the region's end
        {kSize - 1, false},  {kSize, false},      {0x6FFFC, true},
        {0x1002, false},                       // unaligned inside the region
        {0x6FFF1, false},    {0x6FFFE, false}, // straddles the configuration window's start
        {0x700FC, true},                       // last configuration dword
        {0x700FD, false},                      // runs past the window's end
        {0x700FF, false},    {0x7FFFFFFC, false}, {0xFFFFFFFC, false},
        {0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        // The shift binds before the OR: offset 0x700FC gives 0x5A000700. The top byte stays 0x5A
        // for every offset, so a pattern that landed can never look like all ones.
        const std::uint32_t pattern = 0x5A000000u | c.offset >> 8;
        std::uint32_t done = 0;
        ASSERT_TRUE(platform::SetDriverPointer(h, c.offset));
        // Success is required even for the offsets that reach nothing; only the value read back
        // tells the cases apart.
        ASSERT_TRUE(platform::WriteDriver(h, &pattern, 4, &done));
        std::uint32_t word = 0;
        ASSERT_TRUE(platform::SetDriverPointer(h, c.offset));
        ASSERT_TRUE(platform::ReadDriver(h, &word, 4, &done));
        EXPECT_EQ(c.reaches ? pattern : kAllOnes, word) << std::hex << c.offset;
    }
    // A block that runs off the top of the address space wraps nowhere.
    std::uint32_t words[3] = {};
    std::uint32_t done = 0;
    // Three words from 0xFFFFFFF8 would put the third at offset 0 if the sum wrapped in 32 bits.
    // The loop left 0x5A000000 there, so a wrapped read would show.
    ASSERT_TRUE(platform::SetDriverPointer(h, 0xFFFFFFF8u));
    ASSERT_TRUE(platform::ReadDriver(h, words, sizeof words, &done));
    for (std::uint32_t w : words)
        EXPECT_EQ(kAllOnes, w);
    EXPECT_EQ(0x5A000000u, WordAt(dir / "resource0", 0)); // offset 0 was not overwritten
    // The dropped write at 0x1002 would have touched the dwords at 0x1000 and 0x1004, so both must
    // still be zero.
    EXPECT_EQ(0u, WordAt(dir / "resource0", 0x1000));     // nor its unaligned neighbours'
    EXPECT_EQ(0u, WordAt(dir / "resource0", 0x1004));
    EXPECT_EQ(kSize, fs::file_size(dir / "resource0"));
    // The writes at 0x700FD and 0x700FF would have made the file longer had they been passed on.
    EXPECT_EQ(256u, fs::file_size(dir / "config"));
    EXPECT_TRUE(platform::CloseDriverHandle(h));
}

TEST_F(FakeSysfs, UnalignedConfigurationWordsReadAllOnesAndDropWrites) {
    fs::path dir = Device("0000:00:0b.0", "0x1011", "0x000a", 0x1000);
    // Opening for both input and output keeps the remaining bytes of the file. The length is given
    // because the data contains zero bytes.
    std::fstream(dir / "config", std::ios::binary | std::ios::in | std::ios::out)
        .write("\x11\x10\x0A\x00\x06\x00\x80\x02\x02\x00\x00\x04", 12);
    platform::LinuxPciBackend backend(root_.string());
    platform::SetDriverBackend(&backend);
    platform::DriverHandle h = platform::CreateDriverFile(platform::kNtDriverPath, 0, 0, 0, 0);
    ASSERT_NE(platform::kInvalidDriverHandle, h);
    const std::uint32_t pattern = 0xA5A5A5A5u;
    // The first three cover each misalignment within a dword. 0x700F9 spans the dwords at 0xF8 and
    // 0xFC, hence the checks on both below.
    for (std::uint32_t offset : {0x70001u, 0x70002u, 0x70003u, 0x70005u, 0x700F9u}) {
        std::uint32_t word = 0, done = 0;
        ASSERT_TRUE(platform::SetDriverPointer(h, offset));
        ASSERT_TRUE(platform::ReadDriver(h, &word, 4, &done));
        EXPECT_EQ(0xFFFFFFFFu, word) << std::hex << offset;
        ASSERT_TRUE(platform::SetDriverPointer(h, offset));
        ASSERT_TRUE(platform::WriteDriver(h, &pattern, 4, &done));
    }
    // Every byte as it was.
    EXPECT_EQ(0x000A1011u, WordAt(dir / "config", 0));
    EXPECT_EQ(0x02800006u, WordAt(dir / "config", 4));
    EXPECT_EQ(0x04000002u, WordAt(dir / "config", 8));
    EXPECT_EQ(0u, WordAt(dir / "config", 0xF8));
    EXPECT_EQ(0u, WordAt(dir / "config", 0xFC));
    EXPECT_EQ(256u, fs::file_size(dir / "config"));
    // The aligned words around them still answer.
    std::uint32_t word = 0, done = 0;
    ASSERT_TRUE(platform::SetDriverPointer(h, 0x70004));
    ASSERT_TRUE(platform::ReadDriver(h, &word, 4, &done));
    EXPECT_EQ(0x02800006u, word);
    EXPECT_TRUE(platform::CloseDriverHandle(h));
}

TEST_F(FakeSysfs, OneOpenerAtATime) {
    Device("0000:00:0b.0", "0x1011", "0x000a", 0x1000);
    platform::LinuxPciBackend backend(root_.string());
    platform::SetDriverBackend(&backend);
    platform::DriverHandle first = platform::CreateDriverFile(platform::kNtDriverPath, 0, 0, 0, 0);
    ASSERT_NE(platform::kInvalidDriverHandle, first);
    EXPECT_EQ(platform::kInvalidDriverHandle,
              platform::CreateDriverFile(platform::kNtDriverPath, 0, 0, 0, 0));
    EXPECT_NE(std::string::npos, platform::DriverOpenFailure().find("in use"))
        << platform::DriverOpenFailure();
    // Another backend (another process would do the same) is refused too.
    platform::LinuxPciBackend other(root_.string());
    // Called directly on a backend that was never installed, so the refusal cannot come from state
    // kept in the first backend object.
    EXPECT_EQ(nullptr, other.Open(platform::kNtDriverPath, 0, 0, 0));
    EXPECT_TRUE(platform::CloseDriverHandle(first));
    platform::DriverHandle again = platform::CreateDriverFile(platform::kNtDriverPath, 0, 0, 0, 0);
    EXPECT_NE(platform::kInvalidDriverHandle, again);
    // The successful open must also clear the text left by the refused one.
    EXPECT_TRUE(platform::DriverOpenFailure().empty());
    platform::CloseDriverHandle(again);
}

TEST_F(FakeSysfs, RefusalsSayWhatIsWrongInLinuxTerms) {
    // Each case spoils one thing in an otherwise complete device folder; says is a fragment that
    // the message must contain.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> spoil;
        const char* says;
    } cases[] = {
        {"no module", [](const fs::path& dir) { fs::remove_all(dir); }, "No capture module"},
        {"no resource0", [](const fs::path& dir) { fs::remove(dir / "resource0"); },
         "has no resource0"},
        {"zero-sized resource0", [](const fs::path& dir) { fs::resize_file(dir / "resource0", 0); },
         "resource0 is empty"},
        {"config not writable",
         [](const fs::path& dir) {
             fs::permissions(dir / "config", fs::perms::owner_read | fs::perms::group_read |
                                                 fs::perms::others_read);
         },
         "config is not writable"},
    };
    for (const Case& c : cases) {
        fs::path dir = Device("0000:00:0b.0", "0x1011", "0x000a", 0x1000);
        c.spoil(dir);
        platform::LinuxPciBackend backend(root_.string());
        platform::SetDriverBackend(&backend);
        std::vector<std::string> boxes;
        // The lambda captures nothing and gets the vector through the context pointer.
        platform::SetMessageSink(
            [](void* context, const platform::MessageBoxRequest& r) {
                static_cast<std::vector<std::string>*>(context)->push_back(r.title + "|" + r.text);
                return 1;
            },
            &boxes);
        EXPECT_EQ(kInvalidDriverHandle, GfxChip.GetNThandle()) << c.name;
        // Removed before the ASSERT below, which may return while boxes is about to be destroyed.
        platform::SetMessageSink(nullptr, nullptr);
        ASSERT_EQ(1u, boxes.size()) << c.name;
        EXPECT_NE(std::string::npos, boxes[0].find(c.says)) << c.name << ": " << boxes[0];
        // A Windows term, which has no place in advice given on Linux.
        EXPECT_EQ(std::string::npos, boxes[0].find("Service Manager")) << c.name;
        // With no module there is no folder to name. The conversion to std::string makes this
        // compare text, not pointers.
        if (std::string(c.name) != "no module") {
            EXPECT_NE(std::string::npos, boxes[0].find(dir.string())) << c.name;
        }
        platform::SetDriverBackend(nullptr);
        // The next case needs a fresh folder, since a read-only or truncated leftover would carry
        // over. For "no module" the folder is already gone, which remove_all accepts.
        fs::remove_all(dir);
    }
}
