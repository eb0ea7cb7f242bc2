// ravelin-cli: the converter's run from a terminal or a script.
#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "app/Language.h"
#include "cli/TerminalRun.h"
#include "resources/Strings.h"
#include "run/ConversionRun.h"
#include "run/PlatformRun.h"
#include "run/SevrinConverter.h"

#ifndef RAVELIN_VERSION
#define RAVELIN_VERSION "1.1"
#endif

namespace {

using namespace ravelin;
using namespace ravelin::cli;

constexpr int kExitDone = 0;
constexpr int kExitNotAllDone = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;

constexpr int kOptionHelp = 256;
constexpr int kOptionVersion = 257;

struct FormatName {
    const char* name;
    int mode;
};
constexpr FormatName kFormats[] = {
    {"system", kModeSystem},
    {"audio", kModeAudio},
    {"video", kModeVideo},
    {"both", kModeAudioVideo},
};

int Usage(int language, bool error) {
    std::fputs(LoadString(kIdsCliUsage, language).c_str(), error ? stderr : stdout);
    return error ? kExitUsage : kExitDone;
}

// Fills the options; the exit status when the program is to end at once.
std::optional<int> ParseArguments(int argc, char** argv, int language, Options* options) {
    static const option kLong[] = {{"help", no_argument, nullptr, kOptionHelp},
                                   {"version", no_argument, nullptr, kOptionVersion},
                                   {nullptr, 0, nullptr, 0}};
    bool yes = false, no = false;
    std::string folder = ".";
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, "f:o:yn", kLong, nullptr)) != -1) {
        switch (c) {
        case 'f': {
            bool known = false;
            for (const FormatName& f : kFormats)
                if (std::strcmp(optarg, f.name) == 0) {
                    options->mode = f.mode;
                    known = true;
                }
            if (!known)
                return Usage(language, true);
            break;
        }
        case 'o':
            folder = optarg;
            break;
        case 'y':
            yes = true;
            break;
        case 'n':
            no = true;
            break;
        case kOptionHelp:
            return Usage(language, false);
        case kOptionVersion:
            std::printf("ravelin-cli %s\n", RAVELIN_VERSION);
            return kExitDone;
        default:
            return Usage(language, true);
        }
    }
    if ((yes && no) || optind >= argc || folder.empty())
        return Usage(language, true);
    options->overwrite = yes  ? OverwritePolicy::kYes
                         : no ? OverwritePolicy::kNo
                              : OverwritePolicy::kAsk;
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "%s\n",
                     FormatString1(LoadString(kIdsCliBadFolder, language), folder).c_str());
        return kExitUsage;
    }
    if (folder.back() != '/')
        folder += '/';
    options->folder = folder;
    for (int i = optind; i < argc; ++i)
        options->files.emplace_back(argv[i]);
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    const int language = FixLanguage();
    Options options;
    if (std::optional<int> status = ParseArguments(argc, argv, language, &options))
        return *status;

    RunState state;
    TerminalUi ui(options, state, language);
    PlatformRunSystem system;
    NoSettings settings;
    ProgressWindow window;
    SevrinConverter library(window.Handle());
    TerminalConverter converter(library, ui);
    ConversionRun run(state, ui, system, settings, converter, language);
    window.Attach(&run);
    ui.SetErrorSource(&library);
    InstallCancelHandlers(state);

    run.Start();

    const RunOutcome& outcome = run.Outcome();
    if (outcome.cancelled || CancelRequested())
        return kExitCancelled;
    if (outcome.failed || outcome.shortOfSpace || outcome.notDat > 0 || ui.KeptWithoutTerminal())
        return kExitNotAllDone;
    return kExitDone;
}
