// The bring-up commands of the halvard program: init, signal, capture and
// microcode. Each brings the module up first (the host order: discovery,
// module selection, microcode file type, init_output) unless --no-init.
#include <cstdio>
#include <optional>
#include <string>

#include "CommandTable.h"
#include "Messages.h"
#include "boardsim/Simulator.h"
#include "halvard/BringupRecord.h"
#include "halvard/CChip.h"
#include "halvard/ChipNames.h"
#include "halvard/ModuleMap.h"

namespace halvard_tool {

namespace {

constexpr const char* kInitUsage =
    "[--standard N] [--input N] [--gem] [--no-microcode] [--video-option N] [--diag] [--burst] "
    "[--clock N] [--microcode-type N] [--no-init] [--trace[=bus|i2c]]";
constexpr long long kMaxInt = 0x7FFFFFFFLL;
constexpr long long kMinInt = -0x80000000LL;
constexpr int kBytesPerWord = 4;
constexpr std::int32_t kVideoControl = halvard::kVideoControl;
constexpr std::uint32_t kCaptureRunning = std::uint32_t{1} << halvard::kCaptureRunningBit;

struct BringupOptions {
    int standard = 0;
    int input = 0;
    int gem = 0;
    int loadMicrocode = 1;
    int videoOption = 0;
    int diag = 0;
    int burst = 0;
    std::optional<int> clock;
    int microcodeType = 0;
    bool noInit = false;
    bool captureBoth = false;
    // --trace given after the command, as before it.
    std::optional<boardsim::TraceView> trace;
    Arguments rest; // what is not an option
};

// Options of the bring-up, anywhere among the command's arguments. False
// (after a usage message) on a bad one.
bool ParseOptions(ToolContext& c, const Arguments& args, BringupOptions* o, int* status,
                  bool bothAllowed = false) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto number = [&](long long min, long long max, int* out) {
            long long n = 0;
            if (i + 1 >= args.size() || !ParseNumber(args[i + 1], min, max, &n)) {
                *status = UsageError(c, a + " needs a number from " + std::to_string(min) + " to " +
                                            std::to_string(max));
                return false;
            }
            *out = int(n);
            ++i;
            return true;
        };
        if (a == "--standard") {
            if (!number(0, 3, &o->standard))
                return false;
        } else if (a == "--input") {
            if (!number(0, 1, &o->input))
                return false;
        } else if (a == "--video-option") {
            if (!number(0, 1, &o->videoOption))
                return false;
        } else if (a == "--clock") {
            int clock = 0;
            if (!number(0, 0xFF, &clock))
                return false;
            o->clock = clock;
        } else if (a == "--microcode-type") {
            if (!number(kMinInt, kMaxInt, &o->microcodeType))
                return false;
        } else if (a == "--gem") {
            o->gem = 1;
        } else if (a == "--no-microcode") {
            o->loadMicrocode = 0;
        } else if (a == "--diag") {
            o->diag = 1;
        } else if (a == "--burst") {
            o->burst = 1;
        } else if (a == "--no-init") {
            o->noInit = true;
        } else if (a == "--both" && bothAllowed) {
            o->captureBoth = true;
        } else if (a == "--trace" || a == "--trace=bus") {
            o->trace = boardsim::TraceView::kBus;
        } else if (a == "--trace=i2c") {
            o->trace = boardsim::TraceView::kI2c;
        } else if (a.rfind("--", 0) == 0) {
            *status = UsageError(c, "unknown option \"" + a + "\"");
            return false;
        } else {
            o->rest.push_back(a);
        }
    }
    if (o->captureBoth && !(o->rest.size() == 1 && o->rest[0] == "start")) {
        *status = UsageError(c, "--both belongs to capture start");
        return false;
    }
    if (o->trace && !c.sim) {
        *status = UsageError(c, "--trace needs --sim");
        return false;
    }
    return true;
}

// Discovery, selection and (unless --no-init) the bring-up.
bool Start(ToolContext& c, const BringupOptions& o) {
    if (o.trace)
        StartTrace(c, *o.trace);
    c.messages->SetDiag(o.diag != 0);
    if (!OpenModule(c))
        return false;
    if (o.noInit)
        return true;
    GfxChip.SetMicrocodeFileType(o.microcodeType);
    if (o.clock)
        GfxChip.init_output(o.loadMicrocode, o.standard, o.videoOption, o.input, o.gem, o.diag,
                            o.burst, *o.clock);
    else
        GfxChip.init_output(o.loadMicrocode, o.standard, o.videoOption, o.input, o.gem, o.diag,
                            o.burst);
    return true;
}

// The library reads the register templates without a word when they are
// missing; the program says which ones it could not open.
void WarnMissingTemplates(ToolContext& c) {
    for (const CDataFileFailure& failure : GfxChip.LastBringup().failedTemplates)
        std::fprintf(c.err, "halvard: warning: could not open the register template %s\n",
                     failure.path.c_str());
}

int Init(ToolContext& c, const Arguments& args) {
    BringupOptions o;
    int status = kExitOk;
    if (!ParseOptions(c, args, &o, &status))
        return status;
    if (!o.rest.empty())
        return UsageError(c, "init: unexpected \"" + o.rest[0] + "\"");
    if (!Start(c, o))
        return kExitFailed;
    if (!o.noInit)
        WarnMissingTemplates(c);
    const int decoder = GfxChip.GetDecoderType();
    std::fprintf(c.out, "dsp %d %s\n", GfxChip.GetDspType(), DspTypeName(GfxChip.GetDspType()));
    // A Bt819's revision, as its set-up read it.
    if (!o.noInit && GfxChip.LastBringup().decoderRevision >= 0)
        std::fprintf(c.out, "decoder %d %s revision %d\n", decoder, DecoderTypeName(decoder),
                     GfxChip.LastBringup().decoderRevision);
    else
        std::fprintf(c.out, "decoder %d %s\n", decoder, DecoderTypeName(decoder));
    std::fprintf(c.out, "encoder %d %s\n", GfxChip.GetEncoderType(),
                 EncoderTypeName(GfxChip.GetEncoderType()));
    std::fprintf(c.out, "pass %d\n", GfxChip.GetChipPass());
    std::fprintf(c.out, "dram %d words\n", GfxChip.GetDramSize() / kBytesPerWord);
    return kExitOk;
}

int Signal(ToolContext& c, const Arguments& args) {
    BringupOptions o;
    int status = kExitOk;
    if (!ParseOptions(c, args, &o, &status))
        return status;
    if (!o.rest.empty())
        return UsageError(c, "signal: unexpected \"" + o.rest[0] + "\"");
    if (!Start(c, o))
        return kExitFailed;
    std::fprintf(c.out, "present %d\n", GfxChip.video_signal_present());
    std::fprintf(c.out, "going %d\n", GfxChip.video_signal_going());
    std::fprintf(c.out, "absent %d\n", GfxChip.video_signal_absent());
    return kExitOk;
}

int Capture(ToolContext& c, const Arguments& args) {
    BringupOptions o;
    int status = kExitOk;
    if (!ParseOptions(c, args, &o, &status, true))
        return status;
    if (o.rest.size() != 1 || (o.rest[0] != "start" && o.rest[0] != "stop"))
        return UsageError(c, "capture start|stop");
    if (!Start(c, o))
        return kExitFailed;
    if (o.rest[0] == "start") {
        // After init_output, which resets the flag.
        GfxChip.SetCaptureBoth(o.captureBoth ? 1 : 0);
        GfxChip.video_signal_capture();
        const int going = GfxChip.video_signal_going();
        std::fprintf(c.out, "capture %s\n", going ? "running" : "not running");
        return going ? kExitOk : kExitFailed;
    }
    GfxChip.video_signal_shutdown();
    const bool running = (GfxChip.read_reg(kVideoControl) & kCaptureRunning) != 0;
    std::fprintf(c.out, "capture %s\n", running ? "still running" : "stopped");
    return running ? kExitFailed : kExitOk;
}

int Microcode(ToolContext& c, const Arguments& args) {
    BringupOptions o;
    int status = kExitOk;
    if (!ParseOptions(c, args, &o, &status))
        return status;
    if (!o.rest.empty())
        return UsageError(c, "microcode: unexpected \"" + o.rest[0] + "\"");
    if (!Start(c, o))
        return kExitFailed;
    // Without the bring-up the load-microcode flag is still 0: nothing loads;
    // nor does a chip pass without microcode names.
    GfxChip.init_microcode();
    const CBringupRecord& record = GfxChip.LastBringup();
    if (record.microcodeFiles.empty()) {
        std::fprintf(c.out, "microcode not loaded\n");
        return kExitFailed;
    }
    std::fprintf(c.out, "microcode %s\n", GfxChip.GetMicrocodeFilename());
    const std::size_t failed = record.failedMicrocode.size();
    if (failed > 0) {
        std::fprintf(c.err, "halvard: %zu microcode file%s failed to open\n", failed,
                     failed == 1 ? "" : "s");
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

void AddBringupCommands(CommandTable& table) {
    table.Add({"init", kInitUsage, Init});
    table.Add({"signal", "[init options]", Signal});
    table.Add({"capture", "start|stop [--both] [init options]", Capture});
    table.Add({"microcode", "[init options]", Microcode});
}

} // namespace halvard_tool
