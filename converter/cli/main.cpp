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
#include "cli/JoinRun.h"
#include "cli/ParallelRun.h"
#include "cli/Sources.h"
#include "cli/TerminalRun.h"
#include "cli/TrackExtras.h"
#include "resources/Strings.h"
#include "run/ConversionRun.h"
#include "run/PlatformRun.h"
#include "run/SevrinConverter.h"
#include "sevrin/Escape.h"
#include "sevrin/SourceCatalog.h"
#include "sevrin/SourceNames.h"

#ifndef RAVELIN_VERSION
// A build that defines RAVELIN_VERSION itself keeps its own value; this one serves where none is
// given.
#define RAVELIN_VERSION "1.1"
#endif

namespace {

using namespace ravelin;
using namespace ravelin::cli;

// Options with no short form take values from 256 up: getopt_long returns a short option as its
// character, so none of these can meet one in the switch of ParseArguments. A new one needs a
// number of its own.
constexpr int kOptionHelp = 256;
constexpr int kOptionVersion = 257;
constexpr int kOptionList = 258;
constexpr int kOptionCheck = 259;
constexpr int kOptionRetryTime = 260;
constexpr int kOptionChapters = 261;
constexpr int kOptionSplit = 262;
constexpr int kOptionJson = 263;
constexpr int kOptionJoin = 264;

// A name that -f takes and the mode it sets. The comparison is exact: "MKV" is not "mkv".
struct FormatName {
    const char* name;
    int mode;
};
constexpr FormatName kFormats[] = {
    {"system", kModeSystem},   {"audio", kModeAudio},  {"video", kModeVideo},
    {"both", kModeAudioVideo}, {"mkv", kModeMatroska}, {"mp4", kModeMp4},
};

// Help that was asked for goes to stdout with kExitDone, so it can be piped; after a mistake the
// same text goes to stderr with kExitUsage, which keeps it out of a script's output.
int Usage(int language, bool error) {
    const std::string usage = FormatString1(LoadString(kIdsCliUsage, language),
                                            sevrin::sources::ImageExtensionList(", "));
    std::fputs(usage.c_str(), error ? stderr : stdout);
    return error ? kExitUsage : kExitDone;
}

// What is wrong, then the usage text.
int BadUsage(int language, const std::string& what) {
    // The message may quote an argument just as it was typed, so it is escaped before it reaches
    // the terminal.
    std::fprintf(stderr, "%s%s\n", kProgramPrefix, sevrin::EscapeMessage(what).c_str());
    return Usage(language, true);
}

// The option getopt_long stopped at, as the user wrote it.
std::string OptionText(char** argv) {
    if (optopt != 0)
        return std::string("-") + char(optopt);
    // For an unknown long option optopt is 0 and getopt_long has already stepped past it, so the
    // argument before optind is the one to quote.
    return argv[optind - 1];
}

// "-o" must name an existing folder.
std::optional<int> CheckFolder(const std::string& folder, int language) {
    struct stat st;
    // Stays 0 while nothing is wrong. A path that does not exist has a message of its own; other
    // stat failures share the one for a path that is no folder. Since stat follows symbolic links,
    // a link to a folder passes.
    int id = 0;
    if (::stat(folder.c_str(), &st) != 0)
        id = errno == ENOENT ? kIdsCliNoSuchFolder : kIdsCliBadFolder;
    else if (!S_ISDIR(st.st_mode))
        id = kIdsCliBadFolder;
    if (id == 0)
        return std::nullopt;
    std::fprintf(stderr, "%s%s\n", kProgramPrefix,
                 sevrin::EscapeForDisplay(FormatString1(LoadString(id, language), folder)).c_str());
    return kExitUsage;
}

// "2", "2,AVSEQ03", "ITEM0001": what -t chooses of each disc, as --list
// shows it: a sequence number (1 for the disc's first MPEG track, AVSEQ01),
// or a name of the disc's (any case).
bool ParseChoices(const char* text, std::vector<std::string>* choices) {
    constexpr std::size_t kLongestChoice = 32;
    std::string list = text;
    std::size_t at = 0;
    for (;;) {
        // With "2,AVSEQ03" the comma is at 1, so the first choice is "2" and at becomes 2; the
        // next search finds no comma and substr takes the rest, "AVSEQ03".
        std::size_t comma = list.find(',', at);
        std::string choice = list.substr(at, comma == std::string::npos ? comma : comma - at);
        // An empty choice fails the whole text, so "", "2," and ",2" are refused. Choices before a
        // bad one are already in the vector by then; the caller ends the program, so they are not
        // used.
        if (choice.empty() || choice.size() > kLongestChoice ||
            choice.find_first_not_of(
                "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_") !=
                std::string::npos)
            return false;
        // The rule on zero holds for all-digit choices alone: "00" is refused, while "AVSEQ00"
        // passes here as a name.
        const bool number = choice.find_first_not_of("0123456789") == std::string::npos;
        // Sequence numbers start at 1; "01" is 1.
        if (number && choice.find_first_not_of('0') == std::string::npos)
            return false;
        choices->push_back(choice);
        if (comma == std::string::npos)
            return true;
        at = comma + 1;
    }
}

// "--retry-time": whole seconds, 0 to a day.
bool ParseSeconds(const char* text, std::optional<int>* seconds) {
    constexpr int kDay = 86400;
    // The tests run in this order so that std::stoi sees one to five digits and can neither throw
    // nor overflow: "90000" parses and is then over the day, "86400" passes, and "-5" or "1.5"
    // fail on their characters.
    const std::string digits = text;
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos || std::stoi(digits) > kDay)
        return false;
    *seconds = std::stoi(digits);
    return true;
}

// "-j": 0 (one a core) to kMostJobs conversions at once.
bool ParseJobs(const char* text, int* jobs) {
    // At most three digits keep std::stoi in range, as in ParseSeconds. What JobsOf makes of the
    // number is what main compares with 1 to choose the parallel run.
    const std::string digits = text;
    if (digits.empty() || digits.size() > 3 ||
        digits.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(digits) > kMostJobs)
        return false;
    *jobs = JobsOf(std::stoi(digits));
    return true;
}

// Fills the options; the exit status when the program is to end at once.
std::optional<int> ParseArguments(int argc, char** argv, int language, Options* options) {
    // The null flag pointers make getopt_long return the row's value, which the switch then
    // handles; the row of nulls ends the table.
    static const option kLong[] = {{"help", no_argument, nullptr, kOptionHelp},
                                   {"version", no_argument, nullptr, kOptionVersion},
                                   {"list", no_argument, nullptr, kOptionList},
                                   {"json", no_argument, nullptr, kOptionJson},
                                   {"check", no_argument, nullptr, kOptionCheck},
                                   {"retry-time", required_argument, nullptr, kOptionRetryTime},
                                   {"chapters", no_argument, nullptr, kOptionChapters},
                                   {"split", no_argument, nullptr, kOptionSplit},
                                   {"join", no_argument, nullptr, kOptionJoin},
                                   {nullptr, 0, nullptr, 0}};
    // Both answers are just noted in the loop and weighed after it, so -y and -n conflict in
    // either order.
    bool yes = false, no = false;
    std::string folder = ".";
    // getopt_long prints nothing itself: the messages come from BadUsage, in the user's language
    // and escaped.
    opterr = 0;
    int c;
    // The leading ':' tells a missing argument from an unknown option.
    while ((c = getopt_long(argc, argv, ":f:o:ynt:j:", kLong, nullptr)) != -1) {
        switch (c) {
        case 'f': {
            bool known = false;
            for (const FormatName& f : kFormats)
                if (std::strcmp(optarg, f.name) == 0) {
                    options->mode = f.mode;
                    // Tells a format that was asked for from the default one, which --join may
                    // replace below. With -f given twice, the last one holds.
                    options->formatGiven = true;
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
            // A repeated -t adds to the choices: "-t 2 -t 5" is the same as "-t 2,5".
            if (!ParseChoices(optarg, &options->tracks))
                return BadUsage(language,
                                FormatString1(LoadString(kIdsCliBadTracks, language), optarg));
            break;
        case 'j':
            if (!ParseJobs(optarg, &options->jobs))
                return BadUsage(language,
                                FormatString1(LoadString(kIdsCliBadJobs, language), optarg));
            break;
        case kOptionList:
            options->list = true;
            break;
        case kOptionJson:
            options->json = true;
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
        case kOptionJoin:
            options->join = true;
            break;
        case kOptionHelp:
            // Help ends the program as soon as it is met, as the version does: later options are
            // not read, but a mistake before it has already been reported.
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
    // From here the options are judged together, once all are read, so their order on the command
    // line does not matter.
    if (yes && no)
        return BadUsage(language, LoadString(kIdsCliYesAndNo, language));
    if (options->json && !options->list)
        return BadUsage(language, LoadString(kIdsCliJsonWithoutList, language));
    // A joined film is Matroska unless MP4 is asked for.
    if (options->join && !options->formatGiven)
        options->mode = kModeMatroska;
    // The default above must be set first, or a bare --join would be judged by the mode it started
    // with. "--join -f mp4" passes and "--join -f audio" is refused.
    if (options->join && options->mode != kModeMatroska && options->mode != kModeMp4)
        return BadUsage(language, LoadString(kIdsCliJoinFormat, language));
    // A joined film holds every track and its chapters: a choice of tracks,
    // chapter files or parts would be silently ignored.
    if (options->join && (!options->tracks.empty() || options->chapters || options->split))
        return BadUsage(language, LoadString(kIdsCliJoinAlone, language));
    // By default getopt_long has moved the sources behind the options, so they start at optind.
    // Having none is a usage error for --list and --check too.
    if (optind >= argc)
        return BadUsage(language, LoadString(kIdsCliNoFile, language));
    options->overwrite = yes  ? OverwritePolicy::kYes
                         : no ? OverwritePolicy::kNo
                              : OverwritePolicy::kAsk;
    // A listing or a check writes nothing: its folder is not looked at.
    if (std::optional<int> status =
            options->list || options->check ? std::nullopt : CheckFolder(folder, language))
        return status;
    // The folder is kept with a closing slash: "out" becomes "out/", while "out/" and "/" stay as
    // they are.
    if (folder.back() != '/')
        folder += '/';
    options->folder = folder;
    for (int i = optind; i < argc; ++i)
        options->files.emplace_back(argv[i]);
    return std::nullopt;
}

// One conversion after another: the run of all the entries.
RunOutcome RunInSeries(const Options& options, const std::optional<JoinedFilm>& joined,
                       sevrin::sources::CSourceCatalog& catalog, RunState& state, TerminalUi& ui) {
    // These objects refer to one another, so their order counts: library takes progress, the
    // converters take the library or its token, and run takes a converter. They go in reverse
    // order, so run ends before what it uses.
    PlatformRunSystem system;
    NoSettings settings;
    LibraryProgress progress;
    SevrinConverter library(catalog, progress);
    library.SetRetryPolicy(RetryPolicyOf(options));
    // The extras share the library's own cancel token, so one cancel stops both a track's
    // conversion and the cutting of its parts.
    ExtrasConverter converter(library, library.CancelToken(), options, catalog, ui);
    std::optional<JoinConverter> joinConverter;
    if (joined) {
        // For a joined film the run uses this converter in place of the one with extras; it is
        // given the same token.
        joinConverter.emplace(*joined, catalog, progress, library.CancelToken(),
                              RetryPolicyOf(options), ui);
        for (const std::string& note : joined->plan.notes)
            ui.Say("note: " + note);
    }
    ConversionRun run(state, ui, system, settings,
                      joinConverter ? static_cast<Converter&>(*joinConverter) : converter);
    // progress has to exist before run but reports to it, so the link is closed here, before
    // Start.
    progress.Attach(&run);
    // The run's state and the token are handed over before Start, or an interrupt early in the run
    // would not reach them.
    InstallSignalHandlers(state);
    AddCancelToken(library.CancelToken());

    run.Start();
    // The token belongs to library, which ends with this function, so it is withdrawn before the
    // return.
    RemoveCancelToken(library.CancelToken());
    return run.Outcome();
}

} // namespace

// Reads the options, then takes one of three ways: a listing, a check, or a run whose outcome
// becomes the exit status. The returns before the run print no summary.
int main(int argc, char** argv) {
    // A reader that went away (`| head -1`) makes writes fail, not the
    // program die by a signal: the exit status stays 0, 1, 2 or 130.
    std::signal(SIGPIPE, SIG_IGN);
    // The language comes first because ParseArguments already words its errors in it.
    const int language = FixLanguage();
    Options options;
    if (std::optional<int> status = ParseArguments(argc, argv, language, &options))
        return *status;

    sevrin::sources::CSourceCatalog catalog;
    // Tested before --check, so when both are given the sources are listed.
    if (options.list)
        return ListSources(options, catalog, language);
    if (options.check)
        return CheckSources(options, catalog, language);
    // ExpandSources counts the sources that failed here while the others go on to the run; a count
    // above 0 is enough to make the status kExitNotAllDone.
    int failedSources = 0;
    std::optional<JoinedFilm> joined;
    if (options.join) {
        sevrin::Result<JoinedFilm> film = JoinedFilmOf(options, catalog);
        if (!film) {
            std::fprintf(stderr, "%s%s\n", kProgramPrefix,
                         sevrin::EscapeMessage(film.Error().message).c_str());
            return kExitNotAllDone;
        }
        joined = std::move(*film);
        // The film stands as the run's single entry, in place of the sources it is made of.
        options.entries = {joined->entry};
    } else if (std::optional<std::string> bad =
                   ExpandSources(options, catalog, language, &failedSources)) {
        return BadUsage(language, *bad);
    }

    RunState state;
    TerminalUi ui(options, state, language);
    // A joined film is one conversion.
    const RunOutcome outcome = options.jobs > 1 && !joined
                                   ? RunInParallel(options, state, ui, language)
                                   : RunInSeries(options, joined, catalog, state, ui);
    // The order of the tests ranks the outcomes: a collision is a usage error even if the run was
    // also cancelled, and a cancelled run says so even if entries failed before it.
    int status = kExitDone;
    if (outcome.collision)
        status = kExitUsage;
    else if (outcome.cancelled || CancelRequested())
        status = kExitCancelled;
    // An output with gaps is not the whole track: a script must not take it
    // for one.
    else if (outcome.failed || outcome.shortOfSpace || outcome.notDat > 0 ||
             outcome.nothingWritten > 0 || ui.KeptWithoutTerminal() || ui.OutputsWithGaps() > 0 ||
             failedSources > 0)
        status = kExitNotAllDone;
    ui.PrintSummary(status);
    // A signal that came while the summary was written (the work all done)
    // still tells a script that the run was interrupted.
    if (!outcome.collision && CancelRequested())
        status = kExitCancelled;
    return status;
}
