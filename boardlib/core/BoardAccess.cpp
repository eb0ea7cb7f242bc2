// 32-bit accesses to the current module: registers, DRAM, blocks, pair
// lists, the DRAM checksum and PCI configuration space, on the two board
// access paths (the Windows 95 selector window and seek-and-transfer on the
// Windows NT driver handle).
#include <algorithm>
#include <cstring>

#include "core/ChipInternal.h"

using namespace halvard;

namespace {

constexpr std::uint32_t kShadowMask = 0x0FFFFE00; // bits 9-27
constexpr std::uint32_t kShadowBase = 0x01400000;
constexpr std::uint32_t kNoReadBackBits = (1u << 23) | (1u << 24);
// Largest single transfer on the NT handle, in words; keeps byte counts
// inside 32 bits.
constexpr std::int32_t kMaxTransferWords = 0x1000000;

bool IsWindows95() {
    return GfxChip.GetWindowsType() == kWindows95;
}

std::uint32_t Address(std::int32_t base, std::int32_t offset) {
    return std::uint32_t(base) + std::uint32_t(offset);
}

// NT: one seek and one transfer per chunk; words that a failed or short
// transfer did not fill read as kNoAnswer.
void NtReadWords(CDriverHandle handle, std::uint32_t address, std::int32_t count,
                 std::int32_t* buffer) {
    while (count > 0) {
        std::int32_t words = std::min(count, kMaxTransferWords);
        std::uint32_t bytes = std::uint32_t(words) * 4;
        std::uint32_t done = 0;
        if (!platform::SetDriverPointer(handle, address) ||
            !platform::ReadDriver(handle, buffer, bytes, &done))
            done = 0;
        std::fill(buffer + std::min(done / 4, std::uint32_t(words)), buffer + words, kNoAnswer);
        buffer += words;
        count -= words;
        address += bytes;
    }
}

void NtWriteWords(CDriverHandle handle, std::uint32_t address, std::int32_t count,
                  const std::int32_t* buffer) {
    while (count > 0) {
        std::int32_t words = std::min(count, kMaxTransferWords);
        std::uint32_t bytes = std::uint32_t(words) * 4;
        std::uint32_t done = 0;
        if (platform::SetDriverPointer(handle, address))
            platform::WriteDriver(handle, buffer, bytes, &done);
        buffer += words;
        count -= words;
        address += bytes;
    }
}

} // namespace

bool CChip::ModuleSelected() {
    std::int32_t index = GfxChip.m_driverData.moduleIndex;
    return index >= 0 && index < kMaxModules;
}

CAddressSegment* CChip::CurrentSegment() {
    return ModuleSelected() ? &GfxChip.m_segments[GfxChip.m_driverData.moduleIndex] : nullptr;
}

std::uint32_t CChip::CurrentModuleSelector() {
    return ModuleSelected() ? GfxChip.m_driverData.moduleSelector[GfxChip.m_driverData.moduleIndex]
                            : 0;
}

void CChip::write_mem(std::uint32_t address, std::uint32_t value) {
    if (!IsWindows95())
        return;
    platform::SelectorWrite32(std::uint16_t(GfxChip.m_driverData.currentSelector), address, value);
}

std::int32_t CChip::read_mem(std::uint32_t address) {
    if (!IsWindows95())
        return 0;
    return std::int32_t(
        platform::SelectorRead32(std::uint16_t(GfxChip.m_driverData.currentSelector), address));
}

void CChip::bus_write(std::int32_t address, std::int32_t value) {
    if (IsWindows95()) {
        if (!ModuleSelected())
            return;
        GfxChip.m_driverData.currentSelector = CurrentModuleSelector();
        write_mem(std::uint32_t(address), std::uint32_t(value));
        // The write is read back except into the second window and DRAM.
        if (!(std::uint32_t(address) & kNoReadBackBits))
            (void)read_mem(std::uint32_t(address));
        return;
    }
    // Without a module no access is made, on either path.
    if (!ModuleSelected())
        return;
    NtWriteWords(GfxChip.m_driverData.driverHandle, std::uint32_t(address), 1, &value);
}

std::int32_t CChip::bus_read(std::int32_t address) {
    if (IsWindows95()) {
        if (!ModuleSelected())
            return kNoAnswer;
        GfxChip.m_driverData.currentSelector = CurrentModuleSelector();
        return read_mem(std::uint32_t(address));
    }
    if (!ModuleSelected())
        return kNoAnswer;
    std::int32_t value;
    NtReadWords(GfxChip.m_driverData.driverHandle, std::uint32_t(address), 1, &value);
    return value;
}

void CChip::write_reg(std::int32_t offset, std::int32_t value) {
    CAddressSegment* segment = CurrentSegment();
    if (!segment)
        return;
    if ((std::uint32_t(offset) & kShadowMask) == kShadowBase)
        m_registerShadow.SetAt(std::uint32_t(offset), std::uint32_t(value));
    bus_write(std::int32_t(Address(segment->registerBase, offset) & kWordAlignMask), value);
}

std::int32_t CChip::read_reg(std::int32_t offset) {
    CAddressSegment* segment = CurrentSegment();
    if (!segment)
        return kNoAnswer;
    return bus_read(std::int32_t(Address(segment->registerBase, offset) & kWordAlignMask));
}

void CChip::write_dram(std::int32_t offset, std::int32_t value) {
    CAddressSegment* segment = CurrentSegment();
    if (!segment)
        return;
    bus_write(std::int32_t(Address(segment->dramBase, offset) & kWordAlignMask), value);
}

std::int32_t CChip::read_dram(std::int32_t offset) {
    CAddressSegment* segment = CurrentSegment();
    if (!segment)
        return kNoAnswer;
    return bus_read(std::int32_t(Address(segment->dramBase, offset) & kWordAlignMask));
}

namespace {

// One block transfer of the board access path at a module address: a
// string copy through the module's selector, or one transfer on the NT
// handle.
void ReadBlock(std::uint16_t selector, CDriverHandle handle, std::uint32_t address,
               std::int32_t count, std::int32_t* buffer) {
    if (!IsWindows95()) {
        NtReadWords(handle, address, count, buffer);
        return;
    }
    for (std::int32_t i = 0; i < count; ++i)
        buffer[i] =
            std::int32_t(platform::SelectorRead32(selector, address + 4 * std::uint32_t(i)));
}

void WriteBlock(std::uint16_t selector, CDriverHandle handle, std::uint32_t address,
                std::int32_t count, const std::int32_t* buffer) {
    if (!IsWindows95()) {
        NtWriteWords(handle, address, count, buffer);
        return;
    }
    for (std::int32_t i = 0; i < count; ++i)
        platform::SelectorWrite32(selector, address + 4 * std::uint32_t(i),
                                  std::uint32_t(buffer[i]));
}

// A block read at an offset from one of the current module's bases; without
// a module every word reads as no answer.
void ReadSegmentBlock(const CAddressSegment* segment, std::int32_t CAddressSegment::*base,
                      std::uint16_t selector, CDriverHandle handle, std::int32_t offset,
                      std::int32_t count, std::int32_t* buffer) {
    if (count <= 0 || !buffer)
        return;
    if (!segment) {
        std::fill(buffer, buffer + count, kNoAnswer);
        return;
    }
    ReadBlock(selector, handle, Address(segment->*base, offset), count, buffer);
}

} // namespace

void CChip::read_reg_block(std::int32_t offset, std::int32_t count, std::int32_t* buffer) {
    ReadSegmentBlock(CurrentSegment(), &CAddressSegment::registerBase,
                     std::uint16_t(CurrentModuleSelector()), GfxChip.m_driverData.driverHandle,
                     offset, count, buffer);
}

void CChip::write_reg_block(std::int32_t offset, std::int32_t count, std::int32_t* buffer) {
    CAddressSegment* segment = CurrentSegment();
    if (count <= 0 || !buffer || !segment)
        return;
    std::uint32_t address = Address(segment->registerBase, offset);
    if (IsWindows95()) {
        // Word by word, so that every word follows the read-back rule.
        for (std::int32_t i = 0; i < count; ++i)
            bus_write(std::int32_t(address + 4 * std::uint32_t(i)), buffer[i]);
    } else {
        NtWriteWords(GfxChip.m_driverData.driverHandle, address, count, buffer);
    }
}

void CChip::read_ram_block(std::int32_t offset, std::int32_t count, std::int32_t* buffer) {
    ReadSegmentBlock(CurrentSegment(), &CAddressSegment::dramBase,
                     std::uint16_t(CurrentModuleSelector()), GfxChip.m_driverData.driverHandle,
                     offset, count, buffer);
}

void CChip::write_ram_block(std::int32_t offset, std::int32_t count, std::int32_t* buffer) {
    CAddressSegment* segment = CurrentSegment();
    if (count <= 0 || !buffer || !segment)
        return;
    WriteBlock(std::uint16_t(CurrentModuleSelector()), GfxChip.m_driverData.driverHandle,
               Address(segment->dramBase, offset), count, buffer);
}

void CChip::write_reg_pairs(int* pairs, std::int32_t count, int delay) {
    if (count <= 0 || !pairs)
        return;
    bool win95 = IsWindows95();
    if (!ModuleSelected())
        return;
    platform::NoteDriver(platform::DriverNote::kPairsBegin, count);
    std::uint16_t selector = std::uint16_t(CurrentModuleSelector());
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t address = std::uint32_t(pairs[2 * std::size_t(i)]);
        std::int32_t value = pairs[2 * std::size_t(i) + 1];
        if (win95) {
            platform::SelectorWrite32(selector, address, std::uint32_t(value));
            (void)platform::SelectorRead32(selector, address);
            for (int step = 0; step < delay; ++step)
                PortDelayStep();
        } else {
            NtWriteWords(GfxChip.m_driverData.driverHandle, address, 1, &value);
        }
    }
    platform::NoteDriver(platform::DriverNote::kPairsEnd, count);
}

int CChip::Checksum(std::int32_t offset, std::int32_t count) {
    CAddressSegment* segment = CurrentSegment();
    if (count <= 0 || !segment)
        return 0;
    std::uint32_t sum = 0;
    std::uint32_t address = Address(segment->dramBase, offset);
    bool win95 = IsWindows95();
    std::uint16_t selector = std::uint16_t(CurrentModuleSelector());
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t a = address + 4 * std::uint32_t(i);
        std::int32_t word;
        if (win95)
            word = std::int32_t(platform::SelectorRead32(selector, a));
        else
            NtReadWords(GfxChip.m_driverData.driverHandle, a, 1, &word);
        sum += std::uint32_t(word);
    }
    return int(sum);
}

std::int32_t CChip::cfg_read(int module, int offset) {
    if (!IsWindows95()) {
        // The NT driver reaches the current module's configuration space
        // only; the module argument has no say.
        return read_reg(kConfigWindow + offset);
    }
    // No module: no request, and the answer of a read that nobody answers.
    if (module < 0 || module >= kMaxModules)
        return kNoAnswer;
    std::int32_t in[2] = {module, offset};
    std::uint32_t answer = 0;
    std::uint32_t got = 0;
    platform::DeviceIoControl(GfxChip.m_driverData.driverHandle, kPciCnfgRead, in, sizeof in,
                              &answer, sizeof answer, &got);
    return got == sizeof answer ? std::int32_t(answer) : 0;
}

std::int32_t CChip::cfg_read(int offset) {
    return cfg_read(GfxChip.m_driverData.moduleIndex, offset);
}

void CChip::cfg_write(int offset, std::uint32_t value) {
    if (!IsWindows95()) {
        write_reg(kConfigWindow + offset, std::int32_t(value));
        return;
    }
    if (!ModuleSelected())
        return;
    std::int32_t in[3] = {GfxChip.m_driverData.moduleIndex, offset, std::int32_t(value)};
    std::uint32_t answer = 0;
    std::uint32_t got = 0;
    platform::DeviceIoControl(GfxChip.m_driverData.driverHandle, kPciCnfgWrite, in, sizeof in,
                              &answer, sizeof answer, &got);
}

int CChip::pci_find(int a, int b) {
    if (!IsWindows95())
        return 0;
    std::int32_t in[2] = {a, b};
    std::uint32_t answer = 0;
    std::uint32_t got = 0;
    platform::DeviceIoControl(GfxChip.m_driverData.driverHandle, kPciFindModule, in, sizeof in,
                              &answer, sizeof answer, &got);
    return got == sizeof answer && (answer & 0xFF) ? 1 : 0;
}
