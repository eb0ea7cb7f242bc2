#pragma once
// The commands of the halvard program and what they share.
//
// Extension point: a file of commands adds them to the table from a
// function of its own, called by the program at start. The bring-up
// commands (init, signal, capture, microcode) live in BringupCommands.cpp,
// which defines
//     void AddBringupCommands(CommandTable& table);
// The program calls it at start; a new file of commands adds its own
// function the same way.
#include <cstdio>
#include <string>
#include <vector>

#include "boardsim/Trace.h"

namespace boardsim {
class Simulator;
}

namespace halvard_tool {

class MessageOutput;

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1; // a failed transfer, no module
inline constexpr int kExitUsage = 2;  // a bad command line

struct ToolContext {
    int module = 0;                     // --module
    boardsim::Simulator* sim = nullptr; // --sim, null on a real module
    bool windows95 = false;             // --windows95
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    MessageOutput* messages = nullptr; // the library's messages go there
};

using Arguments = std::vector<std::string>;
using CommandFunction = int (*)(ToolContext& context, const Arguments& arguments);

struct Command {
    std::string name;
    std::string usage; // arguments, for the help text
    CommandFunction run;
};

class CommandTable {
public:
    // A later command of the same name replaces an earlier one.
    void Add(Command command);
    const Command* Find(const std::string& name) const;
    const std::vector<Command>& All() const { return commands_; }

private:
    std::vector<Command> commands_;
};

void AddCoreCommands(CommandTable& table);
void AddBringupCommands(CommandTable& table);

// Module discovery and selection of the --module module, as every command
// that talks to a module begins; prints why and returns false when there
// is no such module.
bool OpenModule(ToolContext& context);
// A number in C notation (0x for hexadecimal) within [min, max].
bool ParseNumber(const std::string& text, long long min, long long max, long long* value);
// Prints the simulator's trace as it comes, in the view asked for; the
// messages go into it too.
void StartTrace(ToolContext& context, boardsim::TraceView view);
// Prints "halvard: " and the text to the error stream; returns kExitUsage.
int UsageError(ToolContext& context, const std::string& text);

} // namespace halvard_tool
