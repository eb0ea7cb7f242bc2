// Operating system check, the NT driver, the VxD requests and closing.
#include "SimBoard.h"

#include "platform/DriverLinux.h"
#include "platform/MessageSink.h"

using boardsim::SimConfig;

namespace {

// Follows the driver channel through its life: opening, a missing or refused driver, requests with
// good and bad answers, closing and opening again. NT works through one driver handle, while
// Windows 95 goes through a VxD whose version has to be accepted before other requests are
// answered. The simulator counts openings and open handles, which shows reopening and leaks that
// the return values hide. MessageLog takes the place of the message boxes, so that their title,
// text and flags can be compared.
struct MessageLog {
    std::vector<platform::MessageBoxRequest> seen;
    // The sink is a plain function pointer, so the log object comes back through the context given
    // in Install.
    static int Sink(void* context, const platform::MessageBoxRequest& request) {
        static_cast<MessageLog*>(context)->seen.push_back(request);
        return platform::kIdOk;
    }
    void Install() { platform::SetMessageSink(Sink, this); }
};

} // namespace

TEST(GetOs, NtIsOneAndWindows95IsZeroWithoutMessages) {
    {
        SimBoard f;
        EXPECT_EQ(1, GfxChip.GetOs());
        // The system is told apart without opening the driver, so nothing shows in the trace.
        EXPECT_TRUE(f.Lines().empty());
    }
    {
        SimBoard f(Vxd());
        EXPECT_EQ(0, GfxChip.GetOs());
        EXPECT_TRUE(f.Lines().empty());
    }
}

TEST(GetOsDeathTest, OldWindowsOutsideNtShowsVersionErrorAndEnds) {
    // The threadsafe style runs the test binary afresh for the child process instead of going on
    // from a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SimConfig c = Vxd();
    // The major version is in the lowest byte and the minor in the next: 03 and 0A give 3.10. The
    // top bit marks a system other than NT.
    c.systemVersion = 0x80000A03; // 3.10
    // The board is built inside the statement, so that it lives in the child process that ends.
    // EXPECT_EXIT matches its pattern against the child's standard error, which is why the message
    // must go there and not to a sink.
    EXPECT_EXIT(
        {
            SimBoard f(c);
            platform::SetMessageSink(nullptr, nullptr); // to standard error
            GfxChip.GetOs();
        },
        testing::ExitedWithCode(1), "\\[Windows 95 Must Be Installed\\] Version Error");
}

TEST(GetNThandle, OpensTheDriverReadWrite) {
    SimBoard f;
    CDriverHandle h = GfxChip.GetNThandle();
    EXPECT_NE(kInvalidDriverHandle, h);
    EXPECT_EQ(L({"OPEN \"\\\\.\\tarn\""}), f.Lines());
    // A second opening closes the first: the driver admits one opener.
    CDriverHandle again = GfxChip.GetNThandle();
    EXPECT_NE(kInvalidDriverHandle, again);
    // The value changes with the reopening, so a copy of the first handle is of no use afterwards.
    EXPECT_NE(h, again);
    GfxChip.ExitHandler();
}

TEST(GetNThandle, MissingDriverGivesTheKernelDriverMessage) {
    SimConfig c;
    c.driverPresent = false;
    SimBoard f(c);
    MessageLog log;
    log.Install();
    EXPECT_EQ(kInvalidDriverHandle, GfxChip.GetNThandle());
    // ASSERT ends the test here when the log is empty, because the lines below read seen[0].
    ASSERT_EQ(1u, log.seen.size());
    EXPECT_EQ("Windows NT Kernel Driver", log.seen[0].title);
    EXPECT_EQ("Kernel Driver Not Loaded...Use Service Manager To Install", log.seen[0].text);
    EXPECT_EQ(platform::kMbSetForeground | platform::kMbIconInformation, log.seen[0].flags);
}

TEST(GetNThandle, DefaultBackendWithoutModuleFails) {
    // No backend chosen: the Linux backend, and this machine has no module.
    platform::SetDriverBackend(nullptr);
    MessageLog log;
    log.Install();
    // There is no SimBoard in this test, so driver data left from an earlier one is cleared by
    // hand.
    CChipTestAccess::Reset(GfxChip);
    if (platform::FindModuleDevice(platform::kSysfsPciDevices))
        GTEST_SKIP() << "a module is installed here";
    EXPECT_EQ(kInvalidDriverHandle, GfxChip.GetNThandle());
    EXPECT_EQ(1u, log.seen.size());
    // The sink holds a pointer to the log, which ends with this test.
    platform::SetMessageSink(nullptr, nullptr);
}

TEST(GetVxdInfo, VersionBelow0x100IsRefusedAndRetriedAtTheNextRequest) {
    SimBoard f(Vxd());
    // One below the lowest version accepted, 0x100.
    f.Sim().vxdVersion = 0xFF;
    // The request is for code 3, but the version is checked first, and its refusal makes the
    // answer 0.
    EXPECT_EQ(0u, GfxChip.get_vxd_info(3));
    EXPECT_EQ(1u, f.Sim().Opens("\\\\.\\40871cfg.vxd"));
    f.Sim().vxdVersion = 0x100;
    EXPECT_EQ(1u, GfxChip.get_vxd_info(3));
    EXPECT_EQ(2u, f.Sim().Opens("\\\\.\\40871cfg.vxd"));
    // Accepted once: no more openings, every request goes to that handle.
    EXPECT_EQ(1u, GfxChip.get_vxd_info(3));
    EXPECT_EQ(2u, f.Sim().Opens("\\\\.\\40871cfg.vxd"));
    EXPECT_EQ(1, f.Sim().OpenVxdHandles()); // the refused handle was not left open
}

TEST(GetVxdInfo, AnswerLengths) {
    struct Case {
        int code;
        int bytes; // -1: the driver's normal length
        bool answered;
    } cases[] = {
        {1, 3, false}, // a version in 3 bytes is no version
        {3, 4, true},    {3, 3, false},  {3, 5, false},  {4, 0, false},
        {8, 359, false}, {8, 360, true}, {8, 361, false}, {12, -1, true}, {2, 8, false},
        {1, 5, false}, // nor one in 5
    };
    // An answer counts only at its exact length: 4 bytes for code 3 and 360 for code 8, while one
    // byte more or less gives 0.
    for (const Case& c : cases) {
        SimBoard f(Vxd());
        // No discovery has run here, so the module index is put in by hand.
        CChipTestAccess::Data(GfxChip).moduleIndex = 0;
        if (c.code == 1) {
            // Code 1 is the version request made ahead of the others, so a wrong length there
            // shows as a 0 from request 3.
            f.Sim().answerBytes[1] = c.bytes;
            EXPECT_EQ(0u, GfxChip.get_vxd_info(3)) << "version in " << c.bytes << " bytes";
            continue;
        }
        f.Sim().answerBytes[std::size_t(c.code)] = c.bytes;
        std::uint32_t answer = GfxChip.get_vxd_info(c.code);
        EXPECT_EQ(c.answered, answer != 0) << "code " << c.code << " bytes " << c.bytes;
        if (c.code == 8 && c.answered) {
            // Code 8 answers with the address of the adapter data cut to 32 bits. On a 64-bit host
            // that is only half of the pointer, so the data itself is reached through GetVxDPtr.
            EXPECT_EQ(std::uint32_t(reinterpret_cast<std::uintptr_t>(GfxChip.GetVxDPtr())), answer);
            EXPECT_EQ(kModulePciId, GfxChip.GetVxDPtr()[0].pciId);
        }
    }
}

TEST(GetVxdInfo, PciServicesZeroLooksLikeAFailure) {
    SimBoard f(Vxd());
    f.Sim().pciServices = false;
    // Code 3 returns the driver's own value, so a true answer of 0 looks the same as a request
    // that failed.
    EXPECT_EQ(0u, GfxChip.get_vxd_info(3));
    EXPECT_EQ(1, f.Sim().OpenVxdHandles()); // the channel itself is fine
}

TEST(GetVxdInfo, AdapterBlockOfSixModulesAndSelectors) {
    SimConfig c = Vxd();
    c.modules = 6;
    SimBoard f(c);
    ASSERT_TRUE(f.Attach());
    EXPECT_EQ(6, GfxChip.GetSlotsFound());
    CDriver_data d;
    GfxChip.GetDriverData(&d);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(f.Sim().SelectorOf(k), d.moduleSelector[k]);
        // Bits 3-7 of the slot hold the device number and bits 0-2 the function: a slot of 0x48 is
        // device 9.
        EXPECT_EQ(std::uint32_t(f.Sim().Module(k).DeviceNumber()),
                  (d.adapters[k].slot & 0xF8) >> 3);
    }
}

TEST(GetVxdInfo, OnNtEveryAnswerIsZeroAndTheNtHandleStays) {
    SimBoard f;
    ASSERT_TRUE(f.Attach());
    CDriverHandle nt = f.Data().driverHandle;
    for (int code = 0; code <= 12; ++code)
        EXPECT_EQ(0u, GfxChip.get_vxd_info(code)) << code;
    // The VxD requests must not replace the NT handle; the register path still needs it, as the
    // device type read below shows.
    EXPECT_EQ(nt, f.Data().driverHandle);
    GfxChip.SetModuleToTest(0);
    EXPECT_EQ(std::int32_t(kModulePciId), GfxChip.GetModuleDeviceType());
}

TEST(ExitHandler, ClosesTheDriverAndNothingReachesTheModuleAfterwards) {
    for (bool vxd : {false, true}) {
        SimBoard f(vxd ? Vxd() : SimConfig());
        f.Select(0);
        GfxChip.ExitHandler();
        EXPECT_EQ(kInvalidDriverHandle, f.Data().driverHandle);
        f.Sim().GetTrace().Clear();
        EXPECT_EQ(std::int32_t(0xFFFFFFFF), GfxChip.read_reg(0xE0000)) << vxd;
        GfxChip.write_reg(0xE0004, 1);
        // Other kinds of line may still appear after closing, so only register accesses are ruled
        // out.
        for (const std::string& line : f.Lines())
            EXPECT_EQ(std::string::npos, line.find(" reg ")) << line;
        EXPECT_EQ(0u, f.Sim().Module(0).Writes(0xE0004));
    }
}

TEST(ExitHandler, ANewDiscoveryOpensTheDriverAgain) {
    for (bool vxd : {false, true}) {
        SimBoard f(vxd ? Vxd() : SimConfig());
        f.Select(0);
        GfxChip.ExitHandler();
        // What a second module discovery does: the driver data cleared,
        // then the channel asked again.
        CChipTestAccess::Reset(GfxChip);
        ASSERT_TRUE(f.Attach()) << vxd;
        GfxChip.SetModuleToTest(0);
        EXPECT_EQ(std::int32_t(kModulePciId), GfxChip.GetModuleDeviceType()) << vxd;
        GfxChip.write_reg(0xE0004, 7);
        EXPECT_EQ(7u, f.Sim().Module(0).Peek(0xE0004)) << vxd;
    }
}

TEST(GetVxdInfo, ClearedHandleAfterAcceptanceOpensAgain) {
    // A second discovery clears the driver data while the VxD is accepted:
    // the requests must not go to the cleared handle.
    SimBoard f(Vxd());
    ASSERT_TRUE(f.Attach());
    CChipTestAccess::Reset(GfxChip);
    EXPECT_NE(0u, GfxChip.get_vxd_info(8));
    // One opening comes from Attach and one from the request after the reset.
    EXPECT_EQ(2u, f.Sim().Opens("\\\\.\\40871cfg.vxd"));
    // Two openings but one open handle: the earlier one was closed although its value had been
    // cleared from the driver data.
    EXPECT_EQ(1, f.Sim().OpenVxdHandles());
}

TEST(ModuleDiscovery, ASecondDiscoveryFindsTheModulesAgain) {
    for (bool vxd : {false, true}) {
        SimConfig c = vxd ? Vxd() : SimConfig();
        c.modules = 2;
        SimBoard f(c);
        // NT finds one module even though the simulator holds two; Windows 95 finds both.
        int expected = vxd ? 2 : 1;
        EXPECT_EQ(expected, GfxChip.ModuleSize()) << vxd;
        EXPECT_EQ(expected, GfxChip.ModuleSize()) << vxd;
        // A discovery ends with no module selected, so SetModuleToTest has to come before any
        // register access.
        EXPECT_EQ(-1, GfxChip.GetModuleToTest());
        GfxChip.SetModuleToTest(expected - 1);
        GfxChip.write_reg(0xE0004, 3);
        EXPECT_EQ(3u, f.Sim().Module(expected - 1).Peek(0xE0004)) << vxd;
        // One driver handle open, not two.
        if (vxd) {
            EXPECT_EQ(1, f.Sim().OpenVxdHandles());
        }
        GfxChip.ExitHandler();
        EXPECT_EQ(0, f.Sim().OpenVxdHandles());
        // ... and after ExitHandler a discovery opens the driver again.
        EXPECT_EQ(expected, GfxChip.ModuleSize()) << vxd;
        GfxChip.ExitHandler();
    }
}

TEST(ModuleDiscovery, SetModuleToTestAfterModuleSizeTouchesNoOtherModule) {
    SimConfig c = Vxd();
    c.modules = 3;
    SimBoard f(c);
    ASSERT_EQ(3, GfxChip.ModuleSize());
    f.Sim().GetTrace().Clear();
    GfxChip.SetModuleToTest(1);
    for (const auto& line : f.Lines()) {
        if (line.rfind("IOCTL 0A", 0) == 0 || line.rfind("IOCTL 0B", 0) == 0) {
            // The 9 characters after "IOCTL 0A" are a space and the module number.
            EXPECT_EQ(" 00000001", line.substr(8, 9)) << line;
        }
    }
    // Selecting module 1 sets bits 1 and 2 of its command word, mask 0x6; in modules 0 and 2 they
    // must stay clear.
    for (int k : {0, 2})
        EXPECT_EQ(0u, f.Sim().Module(k).CommandStatus() & 0x6) << k;
    EXPECT_EQ(0x6u, f.Sim().Module(1).CommandStatus() & 0x6);
    GfxChip.ExitHandler();
}
