#pragma once
// The converter's texts, French and English, under their resource ids.
#include <initializer_list>
#include <string>
#include <string_view>

namespace ravelin {

// Interface language codes.
inline constexpr int kLanguageFrench = 33;
inline constexpr int kLanguageEnglish = 1;

// The application title: the caption of the Yes/No questions.
inline constexpr const char* kApplicationTitle = "Ravelin";

// French ids; the English text of each sits at the next id, except the
// filters (French 2114, English 2113) and 2125 (one text for both).
enum StringId : int {
    kIdsAbout = 101,
    kIdsFilters = 2114,
    kIdsInsertTitle = 2115,
    kIdsCancel = 2119,
    kIdsRunTitle = 2121,
    kIdsSummary = 2123,
    kIdsMinimizedTitle = 2125,
    kIdsCancelled = 2135,
    kIdsFailed = 2137,
    kIdsFolderTitle = 2140,
    kIdsPassed = 2142,
    kIdsOverwrite = 2146,
    kIdsDiscFull = 2148,
    // Asked for when no output format is selected.
    kIdsChooseFormat = 2150,
    // The chosen destination folder could not be made current.
    kIdsFolderNotCurrent = 2152,

    // Texts of ravelin-cli; %1 of the usage is the disc images' extensions.
    kIdsCliUsage = 2200,
    kIdsCliNotDat = 2202,
    kIdsCliNoRoom = 2204,
    kIdsCliKept = 2206,
    kIdsCliFailed = 2208,
    kIdsCliProgress = 2210,
    kIdsCliDiscFull = 2212,
    kIdsCliBadFolder = 2214,
    kIdsCliKeptNoTerminal = 2216,
    kIdsCliYesNo = 2218,
    // Meanings of the library's error codes.
    kIdsErrOpen = 2230,
    kIdsErrCreate = 2232,
    kIdsErrNotRiff = 2234,
    kIdsErrMemory = 2236,
    kIdsErrRead = 2238,
    kIdsErrStream = 2240,
    kIdsErrUnknown = 2242,
    // Why a call failed, from the file operation that failed.
    kIdsWhyOpen = 2244,
    kIdsWhyRead = 2246,
    kIdsWhyCreate = 2248,
    kIdsWhyWrite = 2250,
    kIdsWhyIsSource = 2252,
    kIdsWhyNotRegular = 2254,
    kIdsNothingWritten = 2256,
    // What is wrong with a command line.
    kIdsCliUnknownFormat = 2258,
    kIdsCliYesAndNo = 2260,
    kIdsCliNoFile = 2262,
    kIdsCliUnknownOption = 2264,
    kIdsCliNeedsArgument = 2266,
    kIdsCliNoSuchFolder = 2268,
    // Tracks of disc images and drives.
    kIdsWhyUnreadable = 2270,
    kIdsPassedOver = 2272,
    kIdsPassedOverWhere = 2274,
    kIdsPassedOverMore = 2276,
    // The Insert dialog's filter for disc images, shown after the DAT one;
    // %1 is the images' patterns.
    kIdsImageFilter = 2278,
    // The --list table: headings, then the kinds, one a line.
    kIdsTrackHeadings = 2280,
    kIdsTrackKinds = 2282,
    kIdsCliBadTracks = 2284,
    kIdsCliNoSuchTrack = 2286,

    // What keeps a path from being a source.
    kIdsSourceMissing = 2400,
    kIdsSourceFolder = 2402,
    kIdsSourceDevice = 2404,
    kIdsSourceSpecial = 2406,
    kIdsSourceNotDat = 2408,
    // The dialog's message over the paths it did not add.
    kIdsSourcesNotAdded = 2410,
    // The caption of ravelin-cli's summary when the run went on to its end
    // but left something out.
    kIdsCliIncomplete = 2412,
    // --list: the tables' headings (one a line), titles and words.
    kIdsListHeadings = 2414,
    kIdsListItemsTitle = 2416,
    kIdsListItemHeadings = 2418,
    kIdsListEntriesTitle = 2420,
    kIdsListEntryHeadings = 2422,
    kIdsListDisc = 2424,
    kIdsSegmentKinds = 2426,
    kIdsCliJsonWithoutList = 2428,
    // Two entries of a run would write one file.
    kIdsOutputsCollide = 2430,
    kIdsCliOutputsCollide = 2432,
    // A source path whose links lead round in a loop.
    kIdsSourceLinkLoop = 2434,
    // Outputs with gaps, the time spent on unreadable sectors, --check.
    kIdsCliGaps = 2600,
    kIdsCliBadRetryTime = 2602,
    kIdsCheckUnreadable = 2604,
    kIdsCheckWrongEdc = 2606,
    kIdsCheckSummary = 2608,
    kIdsCheckStopped = 2610,
    kIdsCheckCopiesMended = 2660,
    kIdsCheckCopiesPassedOver = 2662,
    kIdsCheckNotForm2Mended = 2664,
    kIdsCheckNotForm2PassedOver = 2666,
    kIdsCheckHeadersSummary = 2668,
    kIdsCheckSumMatches = 2612,
    kIdsCheckSumDiffers = 2614,
    kIdsCliBadJobs = 2616,
    // Entries without the stream chosen, in the summary.
    kIdsNoAudioStream = 2640,
    kIdsNoVideoStream = 2642,
    kIdsNoStreams = 2644,
    // --list: the words of the playback control, one a line.
    kIdsListPlayback = 2700,
    // --join with a format that is no film.
    kIdsCliJoinFormat = 2800,
    kIdsCliJoinAlone = 2802,
};

// The text stored under a resource id; empty when there is none.
std::string_view ResourceString(int id);
// The id of the text for the French id in the language.
int StringIdFor(int frenchId, int language);
// The text for the French id in the language.
std::string LoadString(int frenchId, int language);

// Replaces %1 ... %9 by the arguments (a '%' not followed by a digit of a
// given argument stays as it is), as AfxFormatString1/2 do.
std::string FormatString(std::string_view format, std::initializer_list<std::string_view> args);
std::string FormatString1(std::string_view format, std::string_view arg1);
std::string FormatString2(std::string_view format, std::string_view arg1, std::string_view arg2);

// The meaning of a library error code in the language.
std::string ErrorCodeMeaning(unsigned code, int language);

} // namespace ravelin
