#include "CommandTable.h"

#include <cerrno>
#include <cstdlib>

#include "Messages.h"
#include "boardsim/Simulator.h"
#include "halvard/CChip.h"

namespace halvard_tool {

void CommandTable::Add(Command command) {
    for (Command& existing : commands_) {
        if (existing.name == command.name) {
            existing = std::move(command);
            return;
        }
    }
    commands_.push_back(std::move(command));
}

const Command* CommandTable::Find(const std::string& name) const {
    for (const Command& command : commands_) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

bool ParseNumber(const std::string& text, long long min, long long max, long long* value) {
    if (text.empty() || text[0] == ' ' || text[0] == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno || *end || v < min || v > max)
        return false;
    *value = v;
    return true;
}

void StartTrace(ToolContext& context, boardsim::TraceView view) {
    std::FILE* out = context.out;
    context.sim->GetTrace().SetObserver(
        [out](const std::string& line) { std::fprintf(out, "%s\n", line.c_str()); }, view);
    context.messages->TraceInto(&context.sim->GetTrace());
}

int UsageError(ToolContext& context, const std::string& text) {
    std::fprintf(context.err, "halvard: %s\n", text.c_str());
    return kExitUsage;
}

bool OpenModule(ToolContext& context) {
    int found = GfxChip.ModuleSize();
    if (found <= 0) {
        std::fprintf(context.err, "halvard: no module found\n");
        return false;
    }
    if (context.module >= found) {
        std::fprintf(context.err, "halvard: module %d not found (%d found)\n", context.module,
                     found);
        return false;
    }
    GfxChip.SetModuleToTest(context.module);
    return true;
}

} // namespace halvard_tool
