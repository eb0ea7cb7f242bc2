// halvard: a command-line host for a capture/encoder module, real (through
// Linux sysfs) or simulated.
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "CommandTable.h"
#include "Messages.h"
#include "boardsim/SimConfig.h"
#include "boardsim/Simulator.h"
#include "halvard/CChip.h"

using namespace halvard_tool;

namespace {

void PrintUsage(std::FILE* to, const CommandTable& table) {
    std::fprintf(to, "usage: halvard [--sim[=KEY=VALUE,...]] [--windows95] [--module N]\n"
                     "               [--trace[=bus|i2c]] COMMAND ...\n\ncommands:\n");
    for (const Command& command : table.All())
        std::fprintf(to, "  %s %s\n", command.name.c_str(), command.usage.c_str());
    std::fprintf(to, "\n--sim keys (KEY=VALUE, numbers in C notation):\n%s",
                 boardsim::SimKeysHelp().c_str());
}

} // namespace

int main(int argc, char** argv) {
    CommandTable table;
    AddCoreCommands(table);
    AddBringupCommands(table);
    ToolContext context;
    std::optional<std::string> simOptions;
    std::optional<boardsim::TraceView> traceView;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        std::string option = argv[i];
        long long n = 0;
        if (option == "--help" || option == "-h") {
            PrintUsage(stdout, table);
            return kExitOk;
        } else if (option == "--sim") {
            simOptions = "";
        } else if (option.rfind("--sim=", 0) == 0) {
            simOptions = option.substr(6);
        } else if (option == "--windows95") {
            context.windows95 = true;
        } else if (option == "--module" || option.rfind("--module=", 0) == 0) {
            std::string value;
            if (option == "--module") {
                if (i + 1 >= argc)
                    return UsageError(context, "--module needs a number");
                value = argv[++i];
            } else {
                value = option.substr(9);
            }
            if (!ParseNumber(value, 0, kMaxModules - 1, &n))
                return UsageError(context, "bad module \"" + value + "\" (0 to 5)");
            context.module = int(n);
        } else if (option == "--trace" || option == "--trace=bus") {
            traceView = boardsim::TraceView::kBus;
        } else if (option == "--trace=i2c") {
            traceView = boardsim::TraceView::kI2c;
        } else {
            PrintUsage(stderr, table);
            return UsageError(context, "unknown option \"" + option + "\"");
        }
    }
    if (i >= argc) {
        PrintUsage(stderr, table);
        return kExitUsage;
    }
    const Command* command = table.Find(argv[i]);
    if (!command) {
        PrintUsage(stderr, table);
        return UsageError(context, std::string("unknown command \"") + argv[i] + "\"");
    }
    Arguments arguments(argv + i + 1, argv + argc);

    MessageOutput messages(context.out, context.err);
    context.messages = &messages;
    std::unique_ptr<boardsim::Simulator> sim;
    std::unique_ptr<boardsim::SimInstallation> installation;
    if (simOptions) {
        boardsim::SimConfig config;
        std::string error;
        if (!boardsim::ParseSimOptions(*simOptions, &config, &error))
            return UsageError(context, error);
        if (context.windows95)
            config.personality = boardsim::Personality::kVxd;
        sim = std::make_unique<boardsim::Simulator>(config);
        sim->GetTrace().SetRecording(false); // printed as it comes, kept nowhere
        // The messages are the program's to write, not the simulator's.
        installation = std::make_unique<boardsim::SimInstallation>(*sim, false);
        context.sim = sim.get();
        if (traceView)
            StartTrace(context, *traceView);
    } else {
        if (context.windows95)
            return UsageError(context, "--windows95 needs --sim: only the simulator offers the "
                                       "Windows 95 driver");
        if (traceView)
            return UsageError(context, "--trace needs --sim");
    }
    messages.Install();

    int status = command->run(context, arguments);
    GfxChip.ExitHandler();
    std::fflush(context.out);
    return status;
}
