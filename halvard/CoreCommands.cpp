// The first commands: probe, and reads and writes of registers, DRAM,
// configuration space and the I2C bus.
#include <vector>

#include "CommandTable.h"
#include "halvard/CChip.h"
#include "halvard/ModuleMap.h"

namespace halvard_tool {

namespace {

constexpr long long kMaxWord = 0xFFFFFFFFLL;
constexpr long long kMaxCount = 0x10000;
constexpr long long kConfigSpaceEnd = halvard::kConfigSpaceSize;
constexpr long long kMaxI2cCount = 256;
constexpr std::uint32_t kDramWindow = halvard::kDramWindow;
constexpr std::uint32_t kWordMask = ~std::uint32_t(3);
// The base address registers: writing one moves the module away from the
// region that the driver has mapped.
constexpr long long kFirstBar = halvard::kCfgFirstBar;
constexpr long long kLastBar = halvard::kCfgLastBar;

int Probe(ToolContext& c, const Arguments& args) {
    if (!args.empty())
        return UsageError(c, "probe takes no arguments");
    int found = GfxChip.ModuleSize();
    std::fprintf(c.out, "modules %d\n", found);
    for (int k = 0; k < found; ++k) {
        GfxChip.SetModuleToTest(k);
        std::fprintf(c.out, "module %d id %08X subsystem %08X pass %d slot %d\n", k,
                     unsigned(GfxChip.GetModuleDeviceType()),
                     unsigned(GfxChip.GetModuleSubsystemType()), GfxChip.GetChipPass(),
                     GfxChip.GetPciBusSlot());
    }
    return found > 0 ? kExitOk : kExitFailed;
}

// What a "read"/"write" command of one space does with a word.
struct Space {
    const char* name;
    long long limit; // offsets below this
    std::int32_t (*read)(std::uint32_t offset);
    void (*write)(std::uint32_t offset, std::uint32_t value);
};

std::int32_t RegRead(std::uint32_t offset) {
    return GfxChip.read_reg(std::int32_t(offset));
}
void RegWrite(std::uint32_t offset, std::uint32_t value) {
    GfxChip.write_reg(std::int32_t(offset), std::int32_t(value));
}
// DRAM offsets count from the DRAM window, where memory sizing puts the
// DRAM base; the accesses follow the rules of single DRAM accesses.
std::int32_t DramRead(std::uint32_t offset) {
    return GfxChip.bus_read(std::int32_t((kDramWindow + offset) & kWordMask));
}
void DramWrite(std::uint32_t offset, std::uint32_t value) {
    GfxChip.bus_write(std::int32_t((kDramWindow + offset) & kWordMask), std::int32_t(value));
}
std::int32_t CfgRead(std::uint32_t offset) {
    return GfxChip.cfg_read(int(offset));
}
void CfgWrite(std::uint32_t offset, std::uint32_t value) {
    GfxChip.cfg_write(int(offset), value);
}

const Space kReg{"reg", kMaxWord + 1, RegRead, RegWrite};
const Space kDram{"dram", kMaxWord + 1 - kDramWindow, DramRead, DramWrite};
const Space kCfg{"cfg", kConfigSpaceEnd, CfgRead, CfgWrite};

int SpaceCommand(ToolContext& c, const Arguments& args, const Space& space) {
    std::string name = space.name;
    if (args.empty())
        return UsageError(c, name + ": read or write?");
    long long offset = 0, value = 0, count = 1;
    if (args[0] == "read") {
        if (args.size() < 2 || args.size() > 3)
            return UsageError(c, name + " read OFFSET [COUNT]");
        if (!ParseNumber(args[1], 0, space.limit - 1, &offset))
            return UsageError(c, name + ": bad offset \"" + args[1] + "\"");
        if (args.size() == 3 && !ParseNumber(args[2], 1, kMaxCount, &count))
            return UsageError(c, name + ": bad count \"" + args[2] + "\"");
        if (offset + 4 * (count - 1) >= space.limit)
            return UsageError(c, name + ": the range leaves the space");
        if (!OpenModule(c))
            return kExitFailed;
        if (&space == &kReg && count > 1) {
            // Several registers are one block transfer, from the word that
            // a single read of the offset would reach.
            offset &= kWordMask;
            std::vector<std::int32_t> words(std::size_t(count), 0);
            GfxChip.read_reg_block(std::int32_t(offset), std::int32_t(count), words.data());
            for (long long i = 0; i < count; ++i)
                std::fprintf(c.out, "%08X %08X\n", unsigned(offset + 4 * i),
                             unsigned(words[std::size_t(i)]));
            return kExitOk;
        }
        for (long long i = 0; i < count; ++i) {
            std::uint32_t at = std::uint32_t(offset + 4 * i);
            std::fprintf(c.out, "%08X %08X\n", unsigned(at), unsigned(space.read(at)));
        }
        return kExitOk;
    }
    if (args[0] == "write") {
        bool force = args.size() == 4 && args[3] == "--force";
        if (args.size() != 3 && !force)
            return UsageError(c, name + " write OFFSET VALUE" +
                                     (&space == &kCfg ? std::string(" [--force]") : ""));
        if (!ParseNumber(args[1], 0, space.limit - 1, &offset))
            return UsageError(c, name + ": bad offset \"" + args[1] + "\"");
        if (&space != &kCfg && force)
            return UsageError(c, name + ": --force belongs to cfg write");
        if (&space == &kCfg && (offset & ~3LL) >= kFirstBar && (offset & ~3LL) <= kLastBar &&
            !force) {
            std::fprintf(c.err,
                         "halvard: configuration offset 0x%llX is a base address register; "
                         "writing it moves the module away from the mapped region "
                         "(add --force to write it anyway)\n",
                         offset);
            return kExitFailed;
        }
        if (!ParseNumber(args[2], -0x80000000LL, kMaxWord, &value))
            return UsageError(c, name + ": bad value \"" + args[2] + "\"");
        if (!OpenModule(c))
            return kExitFailed;
        space.write(std::uint32_t(offset), std::uint32_t(value));
        return kExitOk;
    }
    return UsageError(c, name + ": read or write, not \"" + args[0] + "\"");
}

int Reg(ToolContext& c, const Arguments& args) {
    return SpaceCommand(c, args, kReg);
}
int Dram(ToolContext& c, const Arguments& args) {
    return SpaceCommand(c, args, kDram);
}
int Cfg(ToolContext& c, const Arguments& args) {
    return SpaceCommand(c, args, kCfg);
}

// An I2C address as the library takes it: the 8-bit write address, even;
// the read address is one more.
bool ParseI2cAddress(const std::string& text, long long* address) {
    return ParseNumber(text, 0, 0xFF, address) && (*address & 1) == 0;
}

int I2c(ToolContext& c, const Arguments& args) {
    if (args.empty())
        return UsageError(c, "i2c: read or write?");
    long long address = 0, sub = 0, count = 0, value = 0;
    if (args[0] == "read") {
        if (args.size() != 3 && args.size() != 4)
            return UsageError(c, "i2c read ADDRESS [SUBADDRESS] COUNT");
        bool withSub = args.size() == 4;
        if (!ParseI2cAddress(args[1], &address))
            return UsageError(c, "i2c: bad address \"" + args[1] + "\" (an even write address)");
        if (withSub && !ParseNumber(args[2], 0, 0xFF, &sub))
            return UsageError(c, "i2c: bad subaddress \"" + args[2] + "\"");
        if (!ParseNumber(args.back(), 1, kMaxI2cCount, &count))
            return UsageError(c, "i2c: bad count \"" + args.back() + "\"");
        if (!OpenModule(c))
            return kExitFailed;
        GfxChip.init_iic_controller();
        std::vector<char> bytes(std::size_t(count), 0);
        int ok = withSub ? GfxChip.iic_read(int(address), int(sub), int(count), bytes.data())
                         : GfxChip.iic_read(int(address), int(count), bytes.data());
        if (!ok) {
            std::fprintf(c.err, "halvard: I2C read from %02X failed\n", unsigned(address));
            return kExitFailed;
        }
        for (long long i = 0; i < count; ++i)
            std::fprintf(c.out, "%s%02X", i ? " " : "",
                         unsigned(std::uint8_t(bytes[std::size_t(i)])));
        std::fprintf(c.out, "\n");
        return kExitOk;
    }
    if (args[0] == "write") {
        if (args.size() != 4)
            return UsageError(c, "i2c write ADDRESS SUBADDRESS VALUE");
        if (!ParseI2cAddress(args[1], &address))
            return UsageError(c, "i2c: bad address \"" + args[1] + "\" (an even write address)");
        if (!ParseNumber(args[2], 0, 0xFF, &sub))
            return UsageError(c, "i2c: bad subaddress \"" + args[2] + "\"");
        if (!ParseNumber(args[3], 0, 0xFF, &value))
            return UsageError(c, "i2c: bad value \"" + args[3] + "\"");
        if (!OpenModule(c))
            return kExitFailed;
        GfxChip.init_iic_controller();
        if (!GfxChip.iic_write(int(address), int(sub), int(value))) {
            std::fprintf(c.err, "halvard: I2C write to %02X failed\n", unsigned(address));
            return kExitFailed;
        }
        return kExitOk;
    }
    return UsageError(c, "i2c: read or write, not \"" + args[0] + "\"");
}

} // namespace

void AddCoreCommands(CommandTable& table) {
    table.Add({"probe", "", Probe});
    table.Add({"reg", "read OFFSET [COUNT] | write OFFSET VALUE", Reg});
    table.Add({"dram", "read OFFSET [COUNT] | write OFFSET VALUE", Dram});
    table.Add({"cfg", "read OFFSET [COUNT] | write OFFSET VALUE [--force]", Cfg});
    table.Add({"i2c", "read ADDRESS [SUBADDRESS] COUNT | write ADDRESS SUBADDRESS VALUE", I2c});
}

} // namespace halvard_tool
