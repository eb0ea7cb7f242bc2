// The bring-up commands of the halvard program: init, signal, capture and
// microcode. Each brings the module up first (the host order: discovery,
// module selection, microcode file type, init_output) unless --no-init.
#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>

#include "CommandTable.h"
#include "boardsim/Simulator.h"
#include "halvard/CChip.h"
#include "platform/MessageSink.h"

namespace halvard_tool {

namespace {

constexpr const char* kInitUsage =
    "[--standard N] [--input N] [--gem] [--no-microcode] [--video-option N] [--diag] [--burst] "
    "[--clock N] [--microcode-type N] [--no-init] [--trace[=bus|i2c]]";
constexpr long long kMaxInt = 0x7FFFFFFFLL;
constexpr long long kMinInt = -0x80000000LL;
constexpr int kBytesPerWord = 4;
constexpr std::int32_t kVideoControl = 0xE0000;
constexpr std::int32_t kCaptureRunning = 1 << 13;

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
bool ParseOptions(ToolContext& c, const Arguments& args, BringupOptions* o, int* status) {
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
        } else if (a == "--both") {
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
    if (o->trace && !c.sim) {
        *status = UsageError(c, "--trace needs --sim");
        return false;
    }
    return true;
}

// Messages while the command runs: printed as they come (into the trace
// when the command traces), and with --diag on a terminal each waits for
// Enter the way a message box waits to be closed.
struct MessageOutput {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    boardsim::Trace* trace = nullptr;
    bool wait = false;
};
MessageOutput gOutput;

int ShowMessage(void* context, const platform::MessageBoxRequest& request) {
    auto* output = static_cast<MessageOutput*>(context);
    const std::string line = "MSG \"" + request.title + "\" \"" + request.text + "\"";
    if (output->trace) {
        output->trace->Add(boardsim::Trace::Kind::kOther, line);
    } else {
        std::fprintf(output->out, "%s\n", line.c_str());
        std::fflush(output->out);
    }
    if (output->wait) {
        std::fprintf(output->err, "-- press Enter --");
        std::fflush(output->err);
        int ch;
        while ((ch = std::fgetc(stdin)) != EOF && ch != '\n') {
        }
    }
    return platform::kIdOk;
}

const char* DspName(int type) {
    switch (type) {
    case 0:
        return "AD2171";
    case 1:
        return "AD2181";
    default:
        return "unknown";
    }
}

const char* DecoderName(int type) {
    switch (type) {
    case 0:
        return "SAA7111";
    case 1:
        return "SAA7110";
    case 3:
        return "Bt819";
    default:
        return "unknown";
    }
}

const char* EncoderName(int type) {
    switch (type) {
    case 0:
        return "ADV7176";
    case 1:
        return "SAA7185";
    default:
        return "none";
    }
}

// Discovery, selection and (unless --no-init) the bring-up.
bool Start(ToolContext& c, const BringupOptions& o) {
    if (o.trace) {
        std::FILE* out = c.out;
        c.sim->GetTrace().SetObserver(
            [out](const std::string& line) { std::fprintf(out, "%s\n", line.c_str()); }, *o.trace);
    }
    if (o.diag || o.trace) {
        gOutput = MessageOutput{c.out, c.err, o.trace ? &c.sim->GetTrace() : nullptr,
                                o.diag && ::isatty(STDIN_FILENO) == 1};
        platform::SetMessageSink(ShowMessage, &gOutput);
    }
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

int Init(ToolContext& c, const Arguments& args) {
    BringupOptions o;
    int status = kExitOk;
    if (!ParseOptions(c, args, &o, &status))
        return status;
    if (!o.rest.empty())
        return UsageError(c, "init: unexpected \"" + o.rest[0] + "\"");
    if (!Start(c, o))
        return kExitFailed;
    const int decoder = GfxChip.GetDecoderType();
    std::fprintf(c.out, "dsp %d %s\n", GfxChip.GetDspType(), DspName(GfxChip.GetDspType()));
    if (decoder == 3)
        std::fprintf(c.out, "decoder %d %s revision %d\n", decoder, DecoderName(decoder),
                     GfxChip.GetBtDecoderType());
    else
        std::fprintf(c.out, "decoder %d %s\n", decoder, DecoderName(decoder));
    std::fprintf(c.out, "encoder %d %s\n", GfxChip.GetEncoderType(),
                 EncoderName(GfxChip.GetEncoderType()));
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
    if (!ParseOptions(c, args, &o, &status))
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
    // Without the bring-up the load-microcode flag is still 0: nothing loads.
    GfxChip.init_microcode();
    std::fprintf(c.out, "microcode %s\n", GfxChip.GetMicrocodeFilename());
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
