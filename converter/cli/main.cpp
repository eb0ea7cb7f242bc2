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
#include "cli/EntryChoice.h"
#include "cli/JoinRun.h"
#include "cli/ListView.h"
#include "cli/TerminalRun.h"
#include "cli/TrackExtras.h"
#include "resources/Strings.h"
#include "run/ConversionRun.h"
#include "run/PlatformRun.h"
#include "run/SevrinConverter.h"
#include "run/SourceCheck.h"
#include "sevrin/Escape.h"
#include "sevrin/SourceCatalog.h"
#include "sevrin/SourceNames.h"
#include "sevrin/SourceReport.h"
#include "sevrin/TrackChapters.h"

#ifndef RAVELIN_VERSION
#define RAVELIN_VERSION "1.1"
#endif

namespace {

using namespace ravelin;
using namespace ravelin::cli;

constexpr int kOptionHelp = 256;
constexpr int kOptionVersion = 257;
constexpr int kOptionList = 258;
constexpr int kOptionCheck = 259;
constexpr int kOptionRetryTime = 260;
constexpr int kOptionChapters = 261;
constexpr int kOptionSplit = 262;
constexpr int kOptionJson = 263;
constexpr int kOptionJoin = 264;

struct FormatName {
    const char* name;
    int mode;
};
constexpr FormatName kFormats[] = {
    {"system", kModeSystem},   {"audio", kModeAudio},  {"video", kModeVideo},
    {"both", kModeAudioVideo}, {"mkv", kModeMatroska}, {"mp4", kModeMp4},
};

int Usage(int language, bool error) {
    const std::string usage = FormatString1(LoadString(kIdsCliUsage, language),
                                            sevrin::sources::ImageExtensionList(", "));
    std::fputs(usage.c_str(), error ? stderr : stdout);
    return error ? kExitUsage : kExitDone;
}

// What is wrong, then the usage text.
int BadUsage(int language, const std::string& what) {
    std::fprintf(stderr, "%s%s\n", kProgramPrefix, sevrin::EscapeMessage(what).c_str());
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
        std::size_t comma = list.find(',', at);
        std::string choice = list.substr(at, comma == std::string::npos ? comma : comma - at);
        if (choice.empty() || choice.size() > kLongestChoice ||
            choice.find_first_not_of(
                "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_") !=
                std::string::npos)
            return false;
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
    const std::string digits = text;
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos || std::stoi(digits) > kDay)
        return false;
    *seconds = std::stoi(digits);
    return true;
}

const char* TrackKindWord(sevrin::disc::TrackKind kind) {
    switch (kind) {
    case sevrin::disc::TrackKind::kVideoCd:
        return "video-cd";
    case sevrin::disc::TrackKind::kSuperVideoCd:
        return "super-video-cd";
    case sevrin::disc::TrackKind::kNone:
        break;
    }
    return "none";
}

const char* SegmentKindWord(sevrin::disc::SegmentKind kind) {
    using sevrin::disc::SegmentKind;
    switch (kind) {
    case SegmentKind::kAudioOnly:
        return "audio-only";
    case SegmentKind::kStill:
        return "still";
    case SegmentKind::kHighResStill:
        return "high-resolution-still";
    case SegmentKind::kMotion:
        return "motion";
    case SegmentKind::kUnknown:
        break;
    }
    return "unknown";
}

// What a disc says of itself, when its first track holds the files that
// say it.
std::optional<ListedDisc> DiscOf(const sevrin::disc::DiscInfo& info) {
    if (!info.hasFileSystem)
        return std::nullopt;
    ListedDisc disc;
    disc.kind = sevrin::disc::DiscKindName(info.kind);
    disc.albumId = info.albumId;
    disc.volume = info.volumeNumber;
    disc.volumes = info.volumeCount;
    disc.norm = sevrin::disc::VideoNormName(info.norm);
    disc.volumeId = info.volumeId;
    return disc;
}

// What --list shows of a source: a DAT file's one entry, or a disc's MPEG
// tracks numbered in disc order as -t takes them.
ListedSource ListingOf(const sevrin::sources::SourceListing& listing,
                       sevrin::sources::CSourceCatalog& catalog) {
    using sevrin::sources::SourceKind;
    ListedSource shown;
    shown.path = listing.path;
    shown.notes = listing.notes;
    shown.sourceKind = listing.kind == SourceKind::kDatFile ? "dat"
                       : listing.kind == SourceKind::kImage ? "image"
                                                            : "drive";
    if (listing.kind != SourceKind::kDatFile) {
        shown.disc = DiscOf(listing.info);
        shown.playback = listing.info.playback;
        shown.extendedPlayback = listing.info.extendedPlayback;
    }
    int sequence = 0;
    for (const sevrin::sources::ConversionEntry& entry : listing.entries) {
        // A part of a disc that is no track: its segment items.
        if (!entry.IsTrack() && entry.id.kind != sevrin::sources::EntryKind::kDatFile) {
            ListedItem item;
            item.number = entry.id.number;
            item.name = entry.name;
            item.kind = SegmentKindWord(entry.segment);
            item.sectors = entry.sectors;
            if (entry.segment == sevrin::disc::SegmentKind::kMotion)
                if (auto play = sevrin::sources::SegmentPlayTimeOf(catalog, entry.id))
                    item.playSeconds = play->Seconds();
            shown.items.push_back(std::move(item));
            continue;
        }
        ListedTrack track;
        track.name = entry.name;
        track.kind = TrackKindWord(entry.kind);
        track.sectors = entry.sectors;
        if (entry.IsTrack()) {
            track.sequence = ++sequence;
            track.discTrack = entry.id.number;
            for (const sevrin::disc::DiscTrack& onDisc : listing.tracks)
                if (onDisc.number == entry.id.number)
                    track.firstSector = onDisc.firstLsn;
            // The stream's own times: its play time from its time stamps,
            // each entry point's from the clock of the pack at it.
            std::string error;
            if (auto times = sevrin::sources::TrackTimesOf(catalog, entry.id, error)) {
                if (times->play)
                    track.playSeconds = times->play->Seconds();
                int number = 0;
                for (const sevrin::EntryTime& time : times->entries)
                    track.entryPoints.push_back({++number, time.sector, time.Seconds()});
            }
        }
        shown.tracks.push_back(std::move(track));
    }
    return shown;
}

// The disc module's word on a disc that cannot be opened, as ravelin-cli's.
void SayDiscError(const std::string& error) {
    std::fprintf(stderr, "%s%s\n", kProgramPrefix, sevrin::EscapeMessage(error).c_str());
}

// --list: the table of each SOURCE, with its path above when there are
// several. Something that is no source at all (missing, a folder, a device
// that is no drive, a file that is neither DAT nor image) is bad usage:
// each is named and nothing is listed.
int ListSources(const Options& options, sevrin::sources::CSourceCatalog& catalog, int language) {
    int status = kExitDone;
    for (const std::string& path : options.files)
        if (SourceProblem problem = CheckSource(path, true); problem != SourceProblem::kNone) {
            SayDiscError(SourceProblemText(problem, path, language));
            status = kExitUsage;
        }
    if (status != kExitDone)
        return status;
    std::vector<ListedSource> listed;
    for (const std::string& path : options.files) {
        std::string error;
        const sevrin::sources::SourceListing* listing = catalog.Describe(path, error);
        if (!listing) {
            SayDiscError(error);
            status = kExitNotAllDone;
            continue;
        }
        listed.push_back(ListingOf(*listing, catalog));
        if (options.json)
            continue;
        if (options.files.size() > 1)
            std::printf("%s%s:\n", listed.size() > 1 ? "\n" : "",
                        sevrin::EscapeForDisplay(path).c_str());
        std::fputs(ListText(listed.back(), language).c_str(), stdout);
        for (const std::string& note : listed.back().notes)
            std::printf("Note: %s\n", note.c_str());
    }
    // One document, also when a source could not be listed.
    if (options.json)
        std::fputs(ListJson(listed).c_str(), stdout);
    return status;
}

// The run's entries: each DAT file as given, each chosen MPEG track of each
// disc. A disc that cannot be opened, a folder, a device that is no drive,
// a pipe: each is said and left out, and counted in *failedSources, while
// the others are converted. A track asked for that a disc lacks ends the
// program before anything is converted. (A missing DAT file is the run's
// to report: its conversion fails.)
std::optional<int> ExpandSources(Options& options, sevrin::sources::CSourceCatalog& catalog,
                                 int language, int* failedSources) {
    for (const std::string& path : options.files) {
        if (SourceProblem problem = CheckSource(path, false);
            problem != SourceProblem::kNone && problem != SourceProblem::kMissing) {
            SayDiscError(SourceProblemText(problem, path, language));
            ++*failedSources;
            continue;
        }
        sevrin::sources::SourceEntries found = catalog.EntriesOf(path);
        if (!found.error.empty()) {
            SayDiscError(found.error);
            ++*failedSources;
            continue;
        }
        // A DAT file is converted whatever -t says.
        const bool dat = found.entries.size() == 1 &&
                         found.entries.front().id.kind == sevrin::sources::EntryKind::kDatFile;
        std::string missing;
        const auto chosen = ChosenEntries(
            found.entries, dat ? std::vector<std::string>{} : options.tracks, &missing);
        if (!chosen)
            return BadUsage(language, FormatString2(LoadString(kIdsCliNoSuchTrack, language),
                                                    sevrin::EscapeForDisplay(path), missing));
        for (std::size_t index : *chosen)
            options.entries.push_back(found.entries[index]);
    }
    return std::nullopt;
}

// Fills the options; the exit status when the program is to end at once.
std::optional<int> ParseArguments(int argc, char** argv, int language, Options* options) {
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
            if (!ParseChoices(optarg, &options->tracks))
                return BadUsage(language,
                                FormatString1(LoadString(kIdsCliBadTracks, language), optarg));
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
    if (options->json && !options->list)
        return BadUsage(language, LoadString(kIdsCliJsonWithoutList, language));
    // A joined film is Matroska unless MP4 is asked for.
    if (options->join && !options->formatGiven)
        options->mode = kModeMatroska;
    if (options->join && options->mode != kModeMatroska && options->mode != kModeMp4)
        return BadUsage(language, LoadString(kIdsCliJoinFormat, language));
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
    int failedSources = 0;
    std::optional<JoinedFilm> joined;
    if (options.join) {
        std::string error;
        if (!(joined = JoinedFilmOf(options, catalog, error))) {
            SayDiscError(error);
            return kExitNotAllDone;
        }
        options.entries = {joined->entry};
    } else if (std::optional<int> status =
                   ExpandSources(options, catalog, language, &failedSources)) {
        return *status;
    }

    RunState state;
    TerminalUi ui(options, state, language);
    PlatformRunSystem system;
    NoSettings settings;
    LibraryProgress progress;
    SevrinConverter library(catalog, progress);
    library.SetRetryPolicy(RetryPolicyOf(options));
    ExtrasConverter converter(library, library.CancelToken(), options, catalog, ui, language);
    std::optional<JoinConverter> joinConverter;
    if (joined) {
        joinConverter.emplace(*joined, catalog, progress, library.CancelToken(),
                              RetryPolicyOf(options), ui);
        for (const std::string& note : joined->plan.notes)
            ui.Say("note: " + note);
    }
    ConversionRun run(state, ui, system, settings,
                      joinConverter ? static_cast<Converter&>(*joinConverter) : converter);
    progress.Attach(&run);
    InstallSignalHandlers(state, library.CancelToken());

    run.Start();

    const RunOutcome& outcome = run.Outcome();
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
    return status;
}
