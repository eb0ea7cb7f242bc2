// The I2C master: set-up, slaves by name, every transfer with its attempts
// and resets, checked on the bus trace and on the I2C view of it.
#include "SimBoard.h"

using boardsim::SimConfig;
using boardsim::TraceView;

namespace {

// Checks the I2C master from two sides: the register lines at 0xE0028 (control and status) and
// 0xE0008 (data), and the I2C view, which shows the same traffic as starts, bytes, acknowledges
// and stops. The Iic fixture leaves a selected module, a freshly reset controller and an empty
// trace. The fixtures derived from it change the SimConfig so that a slave refuses or the
// controller or bus hangs, and their tests count attempts and resets. The tests run on both driver
// paths, so register lines are filtered or counted where Windows 95 adds read-backs.
constexpr const char* kStatusRead = "R reg 000E0028";

// The controller re-initialisation as it shows on the bus.
bool IsResetStart(const std::string& line) {
    // iic_reset writes 0 to the control register once, and init_iic_controller does not, so one
    // such line stands for one reset.
    return line == "W reg 000E0028 00000000";
}

std::size_t Resets(const std::vector<std::string>& lines) {
    return std::size_t(std::count_if(lines.begin(), lines.end(), IsResetStart));
}

// Counts writes of 0xC5 to the control register, the command that sends the address; a transfer
// that is tried five times leaves five.
std::size_t Starts(const std::vector<std::string>& lines) {
    return std::size_t(std::count(lines.begin(), lines.end(), "W reg 000E0028 00C50000"));
}

class Iic : public testing::TestWithParam<bool> {
protected:
    // A derived fixture passes its own SimConfig, and the parameter still chooses the path, so its
    // fault is tried on both.
    explicit Iic(SimConfig c = SimConfig()) : f(GetParam() ? Vxd(c) : c) {}
    void SetUp() override {
        // The order matters: the reset needs a selected module to reach the controller, and
        // clearing comes last so that the reset's own lines are not counted by the tests.
        f.Select();
        GfxChip.iic_reset();
        f.Sim().GetTrace().Clear();
    }
    SimBoard f;
};

std::string PathName(const testing::TestParamInfo<bool>& info) {
    return info.param ? "Windows95" : "WindowsNT";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Paths, Iic, testing::Bool(), PathName);

TEST_P(Iic, ControlWriteShiftsIntoBits16To23AndIsShadowed) {
    // The first argument chooses the register, 1 for control at 0xE0028 and 0 for data at 0xE0008.
    EXPECT_EQ(1, GfxChip.iic_write_csr(1, 0xC1));
    EXPECT_EQ(0xC1, GfxChip.IicControlShadow());
    EXPECT_EQ("W reg 000E0028 00C10000", f.Lines().at(0));
    f.Sim().GetTrace().Clear();
    EXPECT_EQ(1, GfxChip.iic_write_csr(0, 0x5B));
    EXPECT_EQ("W reg 000E0008 005B0000", f.Lines().at(0));
    EXPECT_EQ(0xC1, GfxChip.IicControlShadow()); // data writes are not shadowed
    // A control write through another object is shadowed there.
    CChip other;
    other.iic_write_csr(1, 0x40);
    EXPECT_EQ(0x40, other.IicControlShadow());
    EXPECT_EQ(0xC1, GfxChip.IicControlShadow());
    // The whole register comes back from a read.
    int status = GfxChip.iic_read_csr(1);
    // GfxChip reads 0x40, the byte written through the other object: the shadows are separate but
    // the controller is the same.
    EXPECT_EQ(0x40, (status >> 16) & 0xFF);
}

TEST_P(Iic, SetUpAndResetSequences) {
    f.Data().decoderType = 3;
    f.Data().gemFlag = 1;
    // init_iic_controller writes a clock of 0x1C although this is set; iic_reset is the one that
    // writes 0x1A.
    f.Data().iicClock = 0x1A;
    GfxChip.init_iic_controller();
    int address = 0, offset = -1;
    GfxChip.iic_get_slave(&address, &offset);
    EXPECT_EQ(0x8A, address);
    EXPECT_EQ(0, offset);
    EXPECT_EQ(0x55, f.Sim().Module(0).Iic().OwnAddress());
    EXPECT_EQ(0x1C, f.Sim().Module(0).Iic().ClockRegister());
    std::vector<std::string> writes;
    // Only writes to 0xE00xx are kept. Status polls and read-backs drop out, so one list serves
    // both paths. TakeLines also empties the trace, so the lines taken after iic_reset are its
    // own.
    for (const auto& line : f.TakeLines())
        if (line.find("000E00") != std::string::npos && line[0] == 'W')
            writes.push_back(line);
    EXPECT_EQ(L({"W reg 000E0028 00800000", "W reg 000E0008 00550000", "W reg 000E0028 00A00000",
                 "W reg 000E0008 001C0000", "W reg 000E0028 00C10000"}),
              writes);
    GfxChip.iic_reset();
    EXPECT_EQ(0x5B, f.Sim().Module(0).Iic().OwnAddress());
    EXPECT_EQ(0x1A, f.Sim().Module(0).Iic().ClockRegister());
    auto lines = f.Lines();
    // The video port is selected first.
    EXPECT_EQ("R cfg 000700F8", lines.at(0).substr(0, 14));
    writes.clear();
    for (const auto& line : lines)
        if (line.find("000E00") != std::string::npos && line[0] == 'W')
            writes.push_back(line);
    EXPECT_EQ(L({"W reg 000E0028 00800000", "W reg 000E0028 00000000", "W reg 000E0008 005B0000",
                 "W reg 000E0028 00200000", "W reg 000E0008 001A0000", "W reg 000E0028 00C10000"}),
              writes);
}

TEST_P(Iic, SetUpChoosesTheDecoderSlave) {
    struct Case {
        int decoder;
        int gem;
        int address;
    } cases[] = {{0, 0, 0x48}, {1, 0, 0x9C}, {3, 0, 0x88}, {3, 1, 0x8A}, {2, 0, 0x33}};
    for (const Case& c : cases) {
        // A mark that no decoder uses. For decoder type 2 the set-up leaves the slave as it was,
        // so 0x33 has to survive; for type 3 the gem flag moves the address from 0x88 to 0x8A.
        GfxChip.iic_set_slave(0x33, 0);
        f.Data().decoderType = c.decoder;
        f.Data().gemFlag = c.gem;
        GfxChip.init_iic_controller();
        int address = 0, offset = 0;
        GfxChip.iic_get_slave(&address, &offset);
        EXPECT_EQ(c.address, address) << c.decoder << "/" << c.gem;
    }
}

TEST_P(Iic, SlaveByNameExactlyAsTheTableSpellsIt) {
    GfxChip.iic_set_slave("iic_ddc_vdif1");
    int address = 0, offset = 0;
    GfxChip.iic_get_slave(&address, &offset);
    EXPECT_EQ(0xA0, address);
    EXPECT_EQ(0xC0, offset);
    // Near misses in case, length and a trailing space, then an empty and an unknown name. They
    // leave the slave chosen before in place and report nothing.
    for (const char* name : {"IIC_DDC_VDIF1", "iic_ddc_vdif", "iic_ddc_vdif1 ", "", "nothing"}) {
        GfxChip.iic_set_slave(name);
        GfxChip.iic_get_slave(&address, &offset);
        EXPECT_EQ(0xA0, address) << name;
        EXPECT_EQ(0xC0, offset) << name;
    }
    GfxChip.iic_set_slave(nullptr);
    GfxChip.iic_set_slave("iic_master");
    GfxChip.iic_get_slave(&address, &offset);
    EXPECT_EQ(0xB6, address);
    GfxChip.iic_set_slave("iic_7199_reg");
    GfxChip.iic_get_slave(&address, &offset);
    EXPECT_EQ(0xB0, address);
    EXPECT_EQ(2, offset);
    // Choosing a slave only stores address and offset; the bus sees nothing until a transfer.
    EXPECT_TRUE(f.Lines().empty());
}

TEST_P(Iic, RegisterWrite) {
    EXPECT_EQ(1, GfxChip.iic_write(0x88, 0x01, 0x53));
    // S is a start, A an acknowledge and P a stop: address 88, subaddress 01, then the data byte
    // 53.
    EXPECT_EQ(L({"I2C S 88 A 01 A 53 A P"}), f.Lines(TraceView::kI2c));
    EXPECT_EQ(0x53, f.Sim().Module(0).Slave(0x88)->Register(0x01));
    auto bus = f.Lines();
    EXPECT_EQ(0u, Resets(bus));
    // 0xC3 is the command that puts the stop on the bus, once for the whole transfer.
    EXPECT_EQ(1u, std::count(bus.begin(), bus.end(), "W reg 000E0028 00C30000"));
    // To the current slave.
    f.Sim().GetTrace().Clear();
    GfxChip.iic_set_slave(0x54, 0);
    EXPECT_EQ(1, GfxChip.iic_write(0x07, 0x9A));
    EXPECT_EQ(L({"I2C S 54 A 07 A 9A A P"}), f.Lines(TraceView::kI2c));
}

// Slave 0x54 acknowledges its address here but refuses the bytes that follow, so a transfer fails
// after the start has worked.
class IicNackData : public Iic {
protected:
    // Static, because it is called for the base constructor's argument, before the object's own
    // part exists.
    static SimConfig Config() {
        SimConfig c;
        c.nackDataAddress = 0x54;
        return c;
    }
    IicNackData() : Iic(Config()) {}
};
// gtest instantiates by fixture name, so the instantiation for Iic does not cover the tests of a
// derived fixture.
INSTANTIATE_TEST_SUITE_P(Paths, IicNackData, testing::Bool(), PathName);

TEST_P(IicNackData, SubaddressNotAcknowledgedFiveAttemptsFiveResets) {
    EXPECT_EQ(0, GfxChip.iic_write(0x54, 0x01, 0x53));
    auto i2c = f.Lines(TraceView::kI2c);
    EXPECT_EQ(5u, std::count(i2c.begin(), i2c.end(), "I2C S 54 A 01 N P"));
    auto bus = f.Lines();
    EXPECT_EQ(5u, Starts(bus));
    // Each failed attempt is followed by a reset, the last one too, so the controller is left set
    // up afresh for the next transfer.
    EXPECT_EQ(5u, Resets(bus));
    EXPECT_EQ(5u, std::count(bus.begin(), bus.end(), "W reg 000E0028 00C30000"));
    // The data byte was never offered.
    for (const auto& line : bus)
        EXPECT_NE("W reg 000E0008 00530000", line);
}

TEST_P(IicNackData, SingleByteWriteWithLrbSetStillSucceeds) {
    // The trace shows N for the byte, yet the result is 1: a refused data byte is not an error
    // here. A refused address is, as WriteToAnAbsentAddressResetsAfterEachAttempt shows.
    EXPECT_EQ(1, GfxChip.iic_write_byte(0x54, 0x20, 1));
    EXPECT_EQ(L({"I2C S 54 A 20 N P"}), f.Lines(TraceView::kI2c));
    EXPECT_EQ(0u, Resets(f.Lines()));
    // Without the stop flag no STOP is written.
    f.Sim().GetTrace().Clear();
    EXPECT_EQ(1, GfxChip.iic_write_byte(0x54, 0x20, 0));
    for (const auto& line : f.Lines())
        EXPECT_NE("W reg 000E0028 00C30000", line);
}

TEST_P(Iic, ThreeByteReadFromTheCurrentSlave) {
    f.Sim().Module(0).SetSignal(false); // register 0 without the video-present bit
    auto* slave = f.Sim().Module(0).Slave(0x88);
    ASSERT_NE(nullptr, slave);
    slave->SetRegister(0, 0x11);
    slave->SetRegister(1, 0x22);
    slave->SetRegister(2, 0x33);
    // Not asked for, but fetched all the same. The first read of the data register is discarded,
    // so three stored bytes take four reads, and the fourth brings in this register.
    slave->SetRegister(3, 0x44);
    GfxChip.iic_set_slave(0x88, 0);
    char buffer[4] = {0, 0, 0, 0x7E};
    EXPECT_EQ(1, GfxChip.iic_read(3, buffer));
    EXPECT_EQ(0x11, buffer[0]);
    EXPECT_EQ(0x22, buffer[1]);
    EXPECT_EQ(0x33, buffer[2]);
    EXPECT_EQ(0x7E, buffer[3]); // nothing beyond the count
    // The controller leaves the byte after the last unacknowledged.
    EXPECT_EQ(L({"I2C S 89 A R 11 A R 22 A R 33 A R 44 N P"}), f.Lines(TraceView::kI2c));
    std::vector<std::string> sequence;
    for (const auto& line : f.Lines()) {
        // How many polls there are depends on timing in the simulator and is not part of the
        // sequence.
        if (line.rfind(kStatusRead, 0) == 0)
            continue; // status polls
        if (line.rfind("R cfg", 0) == 0 || line.rfind("W cfg", 0) == 0)
            continue;
        if (line.find(" 000E00") == std::string::npos && line.rfind("R reg 000E0008", 0) != 0)
            continue;
        // A read line is cut to its 14 characters of direction and address, while a write line
        // keeps its value.
        sequence.push_back(line.substr(0, 14) + (line[0] == 'W' ? line.substr(14) : ""));
    }
    // 0x89, one discarded data read, three stored, 0x40, STOP; Windows 95
    // also reads the address write back.
    std::vector<std::string> expected = {"W reg 000E0008 00890000", "W reg 000E0028 00C50000",
                                         "R reg 000E0008",          "R reg 000E0008",
                                         "R reg 000E0008",          "R reg 000E0008",
                                         "W reg 000E0028 00400000", "W reg 000E0028 00C30000"};
    // The read-back follows the address write at index 0, so it goes in at index 1.
    if (GetParam())
        expected.insert(expected.begin() + 1, "R reg 000E0008");
    EXPECT_EQ(expected, sequence);
}

TEST_P(Iic, ReadAfterSubaddress) {
    auto* slave = f.Sim().Module(0).Slave(0x54);
    slave->SetRegister(0x10, 0xA5);
    char byte = 0;
    EXPECT_EQ(1, GfxChip.iic_read(0x54, 0x10, 1, &byte));
    // The cast keeps both sides char; where char is signed, a plain 0xA5 would be compared with a
    // negative number.
    EXPECT_EQ(char(0xA5), byte);
    // The lambda gives register 0x11 a known value, since the byte after the last one asked for is
    // fetched too, and then repeats the read on an empty trace. After the repeated start Sr, the
    // address is 0x55: 0x54 with the read bit set.
    EXPECT_EQ(L({"I2C S 54 A 10 A Sr 55 A R A5 A R A6 N P"}), [&] {
        slave->SetRegister(0x11, 0xA6);
        f.Sim().GetTrace().Clear();
        GfxChip.iic_read(0x54, 0x10, 1, &byte);
        return f.Lines(TraceView::kI2c);
    }());
}

// Nothing acknowledges address 0x88 in this configuration, so a transfer fails at its first byte.
class IicNack : public Iic {
protected:
    static SimConfig Config() {
        SimConfig c;
        c.nackAddress = 0x88;
        return c;
    }
    IicNack() : Iic(Config()) {}
};
INSTANTIATE_TEST_SUITE_P(Paths, IicNack, testing::Bool(), PathName);

TEST_P(IicNack, ReadWithoutAddressAcknowledgeRetriesWithoutReset) {
    char buffer[2];
    EXPECT_EQ(0, GfxChip.iic_read(0x88, 2, buffer));
    auto i2c = f.Lines(TraceView::kI2c);
    EXPECT_EQ(std::vector<std::string>(5, "I2C S 89 N P"), i2c);
    auto bus = f.Lines();
    // Unlike a write, a failed read only sends a stop between its attempts. The 0x40 command
    // belongs to the end of a data phase that was never reached.
    EXPECT_EQ(0u, Resets(bus));
    EXPECT_EQ(5u, std::count(bus.begin(), bus.end(), "W reg 000E0028 00C30000"));
    EXPECT_EQ(0u, std::count(bus.begin(), bus.end(), "W reg 000E0028 00400000"));
}

TEST_P(IicNack, WriteToAnAbsentAddressResetsAfterEachAttempt) {
    EXPECT_EQ(0, GfxChip.iic_write(0x88, 0, 0));
    EXPECT_EQ(0, GfxChip.iic_write_byte(0x88, 0, 1));
    // Five attempts for each of the two calls, with one reset after each attempt.
    EXPECT_EQ(10u, Resets(f.Lines()));
}

TEST_P(Iic, ReadCountOfZeroOrLessIsRefusedWithoutTraffic) {
    char buffer[1] = {0x5A};
    EXPECT_EQ(0, GfxChip.iic_read(0x88, 0, buffer));
    EXPECT_EQ(0, GfxChip.iic_read(0x88, -3, buffer));
    EXPECT_EQ(0, GfxChip.iic_read(0x88, 0, 0, buffer));
    // A null buffer is refused in the same way, even with a valid count.
    EXPECT_EQ(0, GfxChip.iic_read(0x88, 1, nullptr));
    EXPECT_EQ(0x5A, buffer[0]);
    EXPECT_TRUE(f.Lines().empty());
}

// The controller never reports a byte as finished, so each poll runs to its limit.
class IicPinStuck : public Iic {
protected:
    static SimConfig Config() {
        SimConfig c;
        c.pinStuck = true;
        return c;
    }
    IicPinStuck() : Iic(Config()) {}
};
INSTANTIATE_TEST_SUITE_P(Paths, IicPinStuck, testing::Bool(), PathName);

TEST_P(IicPinStuck, PollTimesOutAfterAHundredReads) {
    std::uint64_t start = f.Sim().NowMicroseconds();
    EXPECT_EQ(0, GfxChip.iic_poll());
    auto lines = f.Lines();
    EXPECT_EQ(100u, std::count_if(lines.begin(), lines.end(),
                                  [](const auto& l) { return l.rfind(kStatusRead, 0) == 0; }));
    // Each status read is paired with a wait of 10 us, so the limit is 100 * 10 = 1000 us.
    EXPECT_EQ(100u, std::count(lines.begin(), lines.end(), "DELAY us 10"));
    if (GetParam()) {
        EXPECT_EQ(1000u, f.Sim().NowMicroseconds() - start); // about 1 ms on Windows 95
    }
    f.Sim().GetTrace().Clear();
    // A poll that times out fails the attempt just as a refused byte does: five attempts, five
    // resets.
    EXPECT_EQ(0, GfxChip.iic_write(0x88, 0, 0));
    EXPECT_EQ(5u, Resets(f.Lines()));
}

// The bus never reads as free, so waiting for it runs to its limit.
class IicBusStuck : public Iic {
protected:
    static SimConfig Config() {
        SimConfig c;
        c.busStuck = true;
        return c;
    }
    IicBusStuck() : Iic(Config()) {}
};
INSTANTIATE_TEST_SUITE_P(Paths, IicBusStuck, testing::Bool(), PathName);

TEST_P(IicBusStuck, BusyAfterAHundredReadsAndTheTransferStillTries) {
    // 1 means still busy after 100 reads, with 100 us between them, or about 10 ms in all.
    EXPECT_EQ(1, GfxChip.iic_busy());
    auto lines = f.TakeLines();
    EXPECT_EQ(100u, std::count(lines.begin(), lines.end(), "DELAY us 100"));
    EXPECT_EQ(0, GfxChip.iic_write(0x88, 0, 0));
    // The busy result does not stop a transfer: each of the five attempts still sends its start.
    EXPECT_EQ(5u, Starts(f.Lines()));
}

TEST_P(Iic, PollResults) {
    // Acknowledged address: 1; a byte to a slave that refuses it: 2.
    GfxChip.iic_write_csr(0, 0x88);
    GfxChip.iic_write_csr(1, 0xC5);
    EXPECT_EQ(1, GfxChip.iic_poll());
    // The stop ends the first transfer, so that the next address goes out with a new start.
    GfxChip.iic_write_csr(1, 0xC3);
    GfxChip.iic_write_csr(0, 0x90); // nobody there
    GfxChip.iic_write_csr(1, 0xC5);
    EXPECT_EQ(2, GfxChip.iic_poll());
    GfxChip.iic_write_csr(1, 0xC3);
    // After the second stop the bus is free again, even though the last address was refused.
    EXPECT_EQ(0, GfxChip.iic_busy());
}
