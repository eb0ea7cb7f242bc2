#include "cli/JoinRun.h"

#include "sevrin/SourceConversion.h"

namespace ravelin::cli {

namespace src = sevrin::sources;

namespace {
constexpr char kJoinSeparator[] = " + ";
} // namespace

sevrin::Result<JoinedFilm> JoinedFilmOf(const Options& options, src::CSourceCatalog& catalog) {
    sevrin::Result<src::JoinPlan> plan = src::PlanJoin(catalog, options.files);
    if (!plan)
        return plan.Error();
    JoinedFilm film{std::move(*plan), {}};
    RunEntry& entry = film.entry;
    entry.id = film.plan.tracks.front().id;
    for (const std::string& path : options.files)
        entry.text += (entry.text.empty() ? "" : kJoinSeparator) + path;
    entry.name = film.plan.name;
    entry.folder = film.plan.name;
    entry.bytes = film.plan.bytes;
    return film;
}

int JoinConverter::Convert(const RunEntry&, src::OutputKind output,
                           const std::string& destination) {
    const sevrin::FilmContainer container = output == src::OutputKind::kMp4
                                                ? sevrin::FilmContainer::kMp4
                                                : sevrin::FilmContainer::kMatroska;
    sevrin::CallContext call{&progress_, &cancel_};
    std::vector<std::string> notes;
    const int result =
        src::JoinTracks(catalog_, film_.plan, destination + sevrin::FilmExtension(container),
                        container, call, retry_, &notes);
    failure_ = {};
    if (result != 1)
        failure_ = {call.error, call.fileFailure};
    for (const std::string& note : notes)
        ui_.Say("note: " + note);
    return result;
}

void JoinConverter::Cancel() {
    cancel_.Request();
}

} // namespace ravelin::cli
