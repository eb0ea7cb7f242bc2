// The simulated module on its own: what each register answers.
#include <gtest/gtest.h>

#include "boardsim/SimConfig.h"
#include "boardsim/SimModule.h"
#include "boardsim/Simulator.h"

using namespace boardsim;

namespace {

SimConfig Make(const std::string& options) {
    SimConfig c;
    std::string error;
    EXPECT_TRUE(ParseSimOptions(options, &c, &error)) << error;
    return c;
}

// One I2C transaction through the controller registers: START with the
// address, then the bytes; the status is read after each byte as the
// library does.
// Memory space on and the video port selected, as the library leaves a
// module before it talks to it.
SimModule& On(SimModule& m) {
    m.ConfigWrite(kCfgCommand, kCommandMemorySpace);
    m.ConfigWrite(kCfgModuleControl, kVideoPortBit);
    return m;
}

struct Bus {
    SimModule& m;
    void Control(std::uint8_t v) { m.Write(kIicControl, std::uint32_t(v) << 16); }
    void Data(std::uint8_t v) { m.Write(kIicData, std::uint32_t(v) << 16); }
    // The status once the byte on the wire is done (or after 1 ms).
    std::uint8_t Status() {
        std::uint8_t status = std::uint8_t(m.Read(kIicControl));
        for (int i = 0; i < 100 && (status & 0x80); ++i) {
            m.Elapse(10);
            status = std::uint8_t(m.Read(kIicControl));
        }
        return status;
    }
    std::uint8_t ReadData() { return std::uint8_t(m.Read(kIicData)); }
    void On() { Control(0xC1); }
    bool Write(std::uint8_t address, std::vector<std::uint8_t> bytes) {
        Data(address);
        Control(0xC5);
        bool ack = !(Status() & 0x08);
        for (std::uint8_t b : bytes) {
            if (!ack)
                break;
            Data(b);
            ack = !(Status() & 0x08);
        }
        Control(0xC3);
        return ack;
    }
    std::vector<std::uint8_t> Read(std::uint8_t address, int count) {
        std::vector<std::uint8_t> got;
        Data(address | 1);
        Control(0xC5);
        if (Status() & 0x08) {
            Control(0xC3);
            return got;
        }
        ReadData();
        for (int i = 0; i < count; ++i) {
            Status();
            got.push_back(ReadData());
        }
        Control(0x40);
        Status();
        Control(0xC3);
        return got;
    }
};

} // namespace

TEST(SimOptions, KeysAndBadValues) {
    SimConfig c = Make("pass=1,decoder=saa7111,btid=0xC0,encoder=none,dsp=ad2171,dram=2,"
                       "signal=no,modules=6,nack=0x89");
    EXPECT_EQ(1, c.pass);
    EXPECT_EQ(Decoder::kSaa7111, c.decoder);
    EXPECT_EQ(0xC0, c.btId);
    EXPECT_EQ(Encoder::kNone, c.encoder);
    EXPECT_EQ(Dsp::kAd2171, c.dsp);
    EXPECT_EQ(2, c.dramMiB);
    EXPECT_FALSE(c.signal);
    EXPECT_EQ(6, c.modules);
    EXPECT_EQ(0x88, c.nackAddress);
    SimConfig d;
    std::string error;
    for (const char* bad : {"pass", "pass=", "dram=3", "modules=7", "modules=0", "decoder=bt",
                            "signal=maybe", "nack=0x100", "speed=1", "btid=-1"}) {
        EXPECT_FALSE(ParseSimOptions(bad, &d, &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(ParseSimOptions("", &d, &error));
}

TEST(SimModule, ConfigurationSpace) {
    SimModule m(Make("pass=1,subsystem=0x55661011"), 0, nullptr);
    On(m);
    EXPECT_EQ(0x000A1011u, m.ConfigRead(0));
    EXPECT_EQ(1u, m.ConfigRead(8) & 0xF);
    EXPECT_EQ(0x55661011u, m.ConfigRead(0x2C));
    m.ConfigWrite(0, 0);
    m.ConfigWrite(0x2C, 0);
    EXPECT_EQ(0x000A1011u, m.ConfigRead(0));
    EXPECT_EQ(0x55661011u, m.ConfigRead(0x2C));
    m.ConfigWrite(4, 0xF0010006);
    EXPECT_EQ(0x02800006u, m.ConfigRead(4));
    // The module control register is configuration dword 0xF8 and region
    // offset 0x700F8 alike.
    m.Write(0x700F8, 0x80000001);
    EXPECT_EQ(0x80000001u, m.ConfigRead(0xF8));
    EXPECT_EQ(1u, m.ResetPulses());
}

TEST(SimModule, DramKeepsNothingBeyondItsSize) {
    for (int mib : {1, 2, 4}) {
        SimModule m(Make("dram=" + std::to_string(mib)), 0, nullptr);
        On(m);
        for (std::uint32_t offset : {0x000004u, 0x100004u, 0x200004u, 0x3FFFFCu}) {
            m.Write(kDramBase + offset, 0x12345678);
            bool kept = offset < std::uint32_t(mib) * 0x100000;
            EXPECT_EQ(kept ? 0x12345678u : 0u, m.Read(kDramBase + offset)) << mib << " " << offset;
        }
    }
    SimModule m(SimConfig(), 0, nullptr);
    On(m);
    EXPECT_EQ(kNoDevice, m.Read(kRegionSize));
    m.Write(kSecondWindow + 0x1C, 0xABC);
    EXPECT_EQ(0xABCu, m.Read(kSecondWindow + 0x1C));
}

TEST(SimModule, VideoControlStatusBits) {
    struct Case {
        const char* options;
        std::uint32_t bits;
    } cases[] = {
        {"decoder=saa7111", 0x00000000},
        {"decoder=saa7110", 0x80000000},
        {"decoder=bt819", 0x80001000},
        {"decoder=badbits", 0x00001000},
        {"signal=no,decoder=saa7111", 0x00004000},
    };
    for (const Case& c : cases) {
        SimModule m(Make(c.options), 0, nullptr);
        On(m);
        m.Write(kVideoControl, 0xFFFFFFFF & ~0x280u); // status bits cannot be written
        EXPECT_EQ(c.bits, m.Read(kVideoControl) & 0x80007000) << c.options;
    }
}

TEST(SimModule, CaptureRunningFollowsTheEnableAfterSomeReads) {
    for (int pass : {1, 2}) {
        SimModule m(Make("capturereads=3,pass=" + std::to_string(pass)), 0, nullptr);
        On(m);
        std::uint32_t enable = pass == 1 ? 0x80 : 0x200;
        m.Write(kVideoControl, enable);
        EXPECT_FALSE(m.Read(kVideoControl) & 0x2000);
        EXPECT_FALSE(m.Read(kVideoControl) & 0x2000);
        EXPECT_TRUE(m.Read(kVideoControl) & 0x2000) << pass;
        m.Write(kVideoControl, 0);
        EXPECT_TRUE(m.Read(kVideoControl) & 0x2000);
        EXPECT_TRUE(m.Read(kVideoControl) & 0x2000);
        EXPECT_FALSE(m.Read(kVideoControl) & 0x2000);
        // The other pass's enable bit does not start capture.
        m.Write(kVideoControl, pass == 1 ? 0x200 : 0x80);
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE(m.Read(kVideoControl) & 0x2000);
    }
}

TEST(SimModule, MicrocodeBusyClearsAfterSomeReads) {
    SimModule m(Make("busyreads=2"), 0, nullptr);
    On(m);
    m.Write(kMicrocodeControl, 0x00FF0001);
    EXPECT_EQ(0x01FF0001u, m.Read(kMicrocodeControl));
    EXPECT_TRUE(m.Read(kMicrocodeControl) & 0x01000000);
    EXPECT_EQ(0x00FF0001u, m.Read(kMicrocodeControl));
    m.Write(kMicrocodeControl, 0x00000001); // already started: no new busy spell
    EXPECT_EQ(0x00000001u, m.Read(kMicrocodeControl));
}

TEST(SimModule, DspProbe) {
    for (bool ad2171 : {true, false}) {
        SimModule m(Make(ad2171 ? "dsp=ad2171" : "dsp=ad2181"), 0, nullptr);
        On(m);
        m.ConfigWrite(0xF8, 0); // DSP port
        m.Write(0x1C, 0x40);
        m.Write(0x00, 0x12345678);
        m.Read(0x18);
        EXPECT_EQ(ad2171 ? 0x12340001u : 0u, m.Read(0x18));
    }
    SimModule video(Make("dsp=ad2171"), 0, nullptr);
    On(video);
    video.ConfigWrite(0xF8, 1); // video port: the DSP does not answer
    video.Write(0x00, 0x12345678);
    EXPECT_EQ(0u, video.Read(0x18));
}

TEST(SimModule, ControllerRegistersThroughEs1) {
    SimModule m(SimConfig(), 0, nullptr);
    On(m);
    Bus bus{m};
    bus.Control(0x80);
    bus.Data(0x55);
    bus.Control(0xA0);
    bus.Data(0x1C);
    EXPECT_EQ(0x55, m.Iic().OwnAddress());
    EXPECT_EQ(0x1C, m.Iic().ClockRegister());
    bus.On();
    EXPECT_EQ(0x81, bus.Status()); // PIN, bus free
}

TEST(SimModule, SlavesAnswerTheirAddressesAndAutoIncrement) {
    Trace trace;
    SimModule m(Make("encoder=saa7185,btid=0xE0"), 0, &trace);
    On(m);
    Bus bus{m};
    bus.On();
    EXPECT_TRUE(bus.Write(0x88, {0x10, 1, 2, 3})); // the SAA7185 holds 0x88
    EXPECT_EQ(3, m.Slave(0x88)->Register(0x12));
    EXPECT_EQ("SAA7185", m.Slave(0x88)->Name());
    EXPECT_EQ("Bt819", m.Slave(0x8A)->Name());
    // Bt819: status and ID registers are read-only; reads go on from the
    // pointer.
    EXPECT_TRUE(bus.Write(0x8A, {0x17, 0x00}));
    EXPECT_TRUE(bus.Write(0x8A, {0x16}));
    EXPECT_EQ((std::vector<std::uint8_t>{0x00, 0xE0}), bus.Read(0x8A, 2));
    EXPECT_TRUE(bus.Write(0x8A, {0x00, 0x00}));
    EXPECT_TRUE(bus.Write(0x8A, {0x00}));
    EXPECT_EQ((std::vector<std::uint8_t>{0x80}), bus.Read(0x8A, 1)); // video present
    EXPECT_FALSE(bus.Write(0x54, {0}));                              // no ADV7176 here
    EXPECT_TRUE(bus.Read(0x54, 1).empty());
    auto lines = trace.Lines(TraceView::kI2c);
    EXPECT_EQ("I2C S 88 A 10 A 01 A 02 A 03 A P", lines.at(0));
    EXPECT_EQ("I2C S 54 N P", lines.at(lines.size() - 2));
}

TEST(SimModule, Saa7111AndSaa7110) {
    for (bool signal : {true, false}) {
        SimModule m(Make(std::string("decoder=saa7111,signal=") + (signal ? "yes" : "no")), 0,
                    nullptr);
        On(m);
        Bus bus{m};
        bus.On();
        EXPECT_TRUE(bus.Write(0x48, {0x1F}));
        EXPECT_EQ(signal ? 0x00 : 0x40, bus.Read(0x48, 1).at(0) & 0x40);
    }
    SimModule m(Make("decoder=saa7110"), 0, nullptr);
    On(m);
    Bus bus{m};
    bus.On();
    EXPECT_TRUE(bus.Write(0x9C, {0x01, 0x77}));
    EXPECT_TRUE(bus.Write(0x9C, {0x01}));
    EXPECT_EQ(0x00, bus.Read(0x9C, 1).at(0)); // keeps nothing
}

TEST(SimModule, Faults) {
    {
        SimModule m(Make("nack=0x88"), 0, nullptr);
        On(m);
        Bus bus{m};
        bus.On();
        EXPECT_FALSE(bus.Write(0x88, {0x05, 0x6F}));
        EXPECT_FALSE(bus.Write(0x8A, {0x05, 0x6F})); // the Bt819 answers at its strap only
        EXPECT_EQ(0u, m.Slave(0x88)->Writes(0x05));
    }
    {
        SimModule m(Make("wrongreg=0x05"), 0, nullptr);
        On(m);
        Bus bus{m};
        bus.On();
        EXPECT_TRUE(bus.Write(0x88, {0x05, 0x6F}));
        EXPECT_TRUE(bus.Write(0x88, {0x05}));
        EXPECT_EQ(0x6E, bus.Read(0x88, 1).at(0));
    }
    {
        SimModule m(Make("pinstuck=yes"), 0, nullptr);
        On(m);
        Bus bus{m};
        bus.On();
        bus.Data(0x88);
        bus.Control(0xC5);
        EXPECT_TRUE(bus.Status() & 0x80);
    }
    {
        SimModule m(Make("busstuck=yes"), 0, nullptr);
        On(m);
        Bus bus{m};
        bus.On();
        EXPECT_FALSE(bus.Status() & 0x01);
        bus.Data(0x88);
        bus.Control(0xC5); // no START on a busy bus: nothing finishes
        EXPECT_TRUE(bus.Status() & 0x80);
    }
}

TEST(Simulator, VirtualTimeAndPersonalities) {
    Simulator nt;
    EXPECT_FALSE(nt.SystemVersion() & 0x80000000u);
    EXPECT_EQ(nullptr, nt.Open("\\\\.\\40871cfg.vxd", 0, 0, 0));
    std::uint32_t t0 = nt.TickCount();
    for (int i = 0; i < 2000; ++i)
        nt.TickCount();
    EXPECT_EQ(t0 + 2, nt.TickCount());
    nt.PortWrite8(0xED, 0); // no port outside Windows 95
    EXPECT_EQ("FAULT PORT W 000000ED 00", nt.Lines().back());
    EXPECT_EQ(t0 + 2, nt.TickCount());

    SimConfig c;
    c.personality = Personality::kVxd;
    Simulator vxd(c);
    EXPECT_EQ(0xC0000004u, vxd.SystemVersion());
    EXPECT_EQ(nullptr, vxd.Open("\\\\.\\tarn", 0, 0, 0));
    std::uint64_t start = vxd.NowMicroseconds();
    vxd.PortWrite8(0xED, 0);
    vxd.PortRead8(0xED);
    EXPECT_EQ(start + 1, vxd.NowMicroseconds());
    // Selectors exist only while the VxD is open.
    EXPECT_EQ(kNoDevice, vxd.SelectorRead(vxd.SelectorOf(0), 0x700F8));
    auto device = vxd.Open("\\\\.\\40871cfg.vxd", 0, 0, 0);
    ASSERT_NE(nullptr, device);
    // Memory space off: the window gives what an unanswered PCI read gives.
    EXPECT_EQ(kNoDevice, vxd.SelectorRead(vxd.SelectorOf(0), 0x700F8));
    vxd.Module(0).ConfigWrite(kCfgCommand, kCommandMemorySpace);
    EXPECT_EQ(0u, vxd.SelectorRead(vxd.SelectorOf(0), 0x700F8));
    EXPECT_EQ(kNoDevice, vxd.SelectorRead(vxd.SelectorOf(1), 0x700F8)); // one module
    std::uint32_t answer = 0, got = 0;
    std::int32_t module = 0;
    EXPECT_TRUE(device->IoControl(0, &module, 4, &answer, 4, &got));
    EXPECT_EQ(4u, got);
    EXPECT_FALSE(device->IoControl(13, &module, 4, &answer, 4, &got));
    EXPECT_EQ(0u, got);
}
