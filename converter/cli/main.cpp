// ravelin-cli: the converter's run from a terminal or a script.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/Language.h"
#include "cli/DiscCheck.h"
#include "cli/TerminalRun.h"
#include "cli/TrackExtras.h"
#include "resources/Strings.h"
#include "run/ConversionRun.h"
#include "run/PlatformRun.h"
#include "run/SevrinConverter.h"
#include "sevrin/SourceCatalog.h"
#include "sevrin/SourceReport.h"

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
constexpr int kOptionList = 258;
constexpr int kOptionCheck = 259;
constexpr int kOptionRetryTime = 260;
constexpr int kOptionChapters = 261;
constexpr int kOptionSplit = 262;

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

// "2", "2,3": track numbers, each from 1 to 99.
bool ParseTracks(const char* text, std::vector<int>* tracks) {
    constexpr int kLastTrack = 99;
    std::string list = text;
    std::size_t at = 0;
    for (;;) {
        std::size_t comma = list.find(',', at);
        std::string number = list.substr(at, comma == std::string::npos ? comma : comma - at);
        if (number.empty() || number.size() > 2 ||
            number.find_first_not_of("0123456789") != std::string::npos)
            return false;
        int track = std::stoi(number);
        if (track < 1 || track > kLastTrack)
            return false;
        tracks->push_back(track);
        if (comma == std::string::npos)
            return true;
        at = comma + 1;
    }
}

// "--retry-time": whole seconds, 0 to a day.
bool ParseSeconds(const char* text, std::optional<int>* seconds) {
    constexpr int kDay = 86400;
    const std::string digits = text;
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos || std::stoi(digits) > kDay)
        return false;
    *seconds = std::stoi(digits);
    return true;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    lines.push_back(text.substr(at));
    return lines;
}

sevrin::sources::TableTexts TableTextsFor(int language) {
    std::vector<std::string> headings = Lines(LoadString(kIdsTrackHeadings, language));
    std::vector<std::string> kinds = Lines(LoadString(kIdsTrackKinds, language));
    headings.resize(5);
    kinds.resize(3);
    return {headings[0], headings[1], headings[2], headings[3],
            headings[4], kinds[0],    kinds[1],    kinds[2]};
}

// The disc module's word on a disc that cannot be opened, as ravelin-cli's.
void SayDiscError(const std::string& error) {
    std::fprintf(stderr, "ravelin-cli: %s\n", error.c_str());
}

// --list: the table of each SOURCE, with its path above when there are
// several.
int ListSources(const Options& options, sevrin::sources::CSourceCatalog& catalog, int language) {
    int status = kExitDone;
    for (const std::string& path : options.files) {
        std::string error;
        const sevrin::sources::SourceListing* listing = catalog.Describe(path, error);
        if (!listing) {
            SayDiscError(error);
            status = kExitNotAllDone;
            continue;
        }
        if (options.files.size() > 1)
            std::printf("%s:\n", path.c_str());
        std::fputs(sevrin::sources::FormatTrackTable(*listing, TableTextsFor(language)).c_str(),
                   stdout);
        for (const std::string& note : listing->notes)
            std::printf("Note: %s\n", note.c_str());
    }
    return status;
}

// The run's entries: each DAT file as given, each chosen MPEG track of each
// disc. A disc that cannot be opened, or lacks a track asked for, ends the
// program before anything is converted.
std::optional<int> ExpandSources(Options& options, sevrin::sources::CSourceCatalog& catalog,
                                 int language) {
    for (const std::string& path : options.files) {
        sevrin::sources::SourceEntries found = catalog.EntriesOf(path, options.tracks);
        if (!found.error.empty()) {
            SayDiscError(found.error);
            return kExitNotAllDone;
        }
        if (found.missingTrack != 0)
            return BadUsage(language, FormatString2(LoadString(kIdsCliNoSuchTrack, language), path,
                                                    std::to_string(found.missingTrack)));
        for (RunEntry& entry : found.entries)
            options.entries.push_back(std::move(entry));
    }
    return std::nullopt;
}

// Fills the options; the exit status when the program is to end at once.
std::optional<int> ParseArguments(int argc, char** argv, int language, Options* options) {
    static const option kLong[] = {{"help", no_argument, nullptr, kOptionHelp},
                                   {"version", no_argument, nullptr, kOptionVersion},
                                   {"list", no_argument, nullptr, kOptionList},
                                   {"check", no_argument, nullptr, kOptionCheck},
                                   {"retry-time", required_argument, nullptr, kOptionRetryTime},
                                   {"chapters", no_argument, nullptr, kOptionChapters},
                                   {"split", no_argument, nullptr, kOptionSplit},
                                   {nullptr, 0, nullptr, 0}};
    bool yes = false, no = false;
    std::string folder = ".";
    opterr = 0;
    int c;
    // The leading ':' tells a missing argument from an unknown option.
    while ((c = getopt_long(argc, argv, ":f:o:ynt:", kLong, nullptr)) != -1) {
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
        case 't':
            if (!ParseTracks(optarg, &options->tracks))
                return BadUsage(language,
                                FormatString1(LoadString(kIdsCliBadTracks, language), optarg));
            break;
        case kOptionList:
            options->list = true;
            break;
        case kOptionCheck:
            options->check = true;
            break;
        case kOptionRetryTime:
            if (!ParseSeconds(optarg, &options->retrySeconds))
                return BadUsage(language,
                                FormatString1(LoadString(kIdsCliBadRetryTime, language), optarg));
            break;
        case kOptionChapters:
            options->chapters = true;
            break;
        case kOptionSplit:
            options->split = true;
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
    // A listing or a check writes nothing: its folder is not looked at.
    if (std::optional<int> status =
            options->list || options->check ? std::nullopt : CheckFolder(folder, language))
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
    // A reader that went away (`| head -1`) makes writes fail, not the
    // program die by a signal: the exit status stays 0, 1, 2 or 130.
    std::signal(SIGPIPE, SIG_IGN);
    const int language = FixLanguage();
    Options options;
    if (std::optional<int> status = ParseArguments(argc, argv, language, &options))
        return *status;

    sevrin::sources::CSourceCatalog catalog;
    if (options.list)
        return ListSources(options, catalog, language);
    if (options.check)
        return CheckSources(options, catalog, language);
    if (std::optional<int> status = ExpandSources(options, catalog, language))
        return *status;

    RunState state;
    TerminalUi ui(options, state, language);
    PlatformRunSystem system;
    NoSettings settings;
    ProgressWindow window;
    SevrinConverter library(catalog, window.Handle());
    library.SetRetryPolicy(RetryPolicyOf(options));
    ExtrasConverter converter(library, options, catalog, ui, language);
    ConversionRun run(state, ui, system, settings, converter);
    window.Attach(&run);
    InstallSignalHandlers(state);

    run.Start();

    const RunOutcome& outcome = run.Outcome();
    if (outcome.cancelled || CancelRequested())
        return kExitCancelled;
    // An output with gaps is not the whole track: a script must not take it
    // for one.
    if (outcome.failed || outcome.shortOfSpace || outcome.notDat > 0 ||
        outcome.nothingWritten > 0 || ui.KeptWithoutTerminal() || ui.OutputsWithGaps() > 0)
        return kExitNotAllDone;
    return kExitDone;
}
