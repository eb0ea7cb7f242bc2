// ravelin-cli: the converter's run from a terminal or a script.
#include <cerrno>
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

// What is wrong, then the usage text.
int BadUsage(int language, const std::string& what) {
    std::fprintf(stderr, "ravelin-cli: %s\n", what.c_str());
    return Usage(language, true);
}

// The option getopt_long stopped at, as the user wrote it.
std::string OptionText(char** argv) {
    if (optopt != 0)
        return std::string("-") + char(optopt);
    return argv[optind - 1];
}

// "-o" must name an existing folder.
std::optional<int> CheckFolder(const std::string& folder, int language) {
    struct stat st;
    int id = 0;
    if (::stat(folder.c_str(), &st) != 0)
        id = errno == ENOENT ? kIdsCliNoSuchFolder : kIdsCliBadFolder;
    else if (!S_ISDIR(st.st_mode))
        id = kIdsCliBadFolder;
    if (id == 0)
        return std::nullopt;
    std::fprintf(stderr, "%s\n", FormatString1(LoadString(id, language), folder).c_str());
    return kExitUsage;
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
    // The leading ':' tells a missing argument from an unknown option.
    while ((c = getopt_long(argc, argv, ":f:o:yn", kLong, nullptr)) != -1) {
        switch (c) {
        case 'f': {
            bool known = false;
            for (const FormatName& f : kFormats)
                if (std::strcmp(optarg, f.name) == 0) {
                    options->mode = f.mode;
                    known = true;
                }
            if (!known)
                return BadUsage(language,
                                FormatString1(LoadString(kIdsCliUnknownFormat, language), optarg));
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
        case ':':
            return BadUsage(language, FormatString1(LoadString(kIdsCliNeedsArgument, language),
                                                    OptionText(argv)));
        default:
            return BadUsage(language, FormatString1(LoadString(kIdsCliUnknownOption, language),
                                                    OptionText(argv)));
        }
    }
    if (yes && no)
        return BadUsage(language, LoadString(kIdsCliYesAndNo, language));
    if (optind >= argc)
        return BadUsage(language, LoadString(kIdsCliNoFile, language));
    options->overwrite = yes  ? OverwritePolicy::kYes
                         : no ? OverwritePolicy::kNo
                              : OverwritePolicy::kAsk;
    if (std::optional<int> status = CheckFolder(folder, language))
        return status;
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
    SevrinConverter converter(window.Handle());
    ConversionRun run(state, ui, system, settings, converter, language);
    window.Attach(&run);
    InstallSignalHandlers(state);

    run.Start();

    const RunOutcome& outcome = run.Outcome();
    if (outcome.cancelled || CancelRequested())
        return kExitCancelled;
    if (outcome.failed || outcome.shortOfSpace || outcome.notDat > 0 ||
        outcome.nothingWritten > 0 || ui.KeptWithoutTerminal())
        return kExitNotAllDone;
    return kExitDone;
}
