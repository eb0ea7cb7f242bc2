#pragma once
// --join: the discs' tracks as one film. The run converts one entry that
// stands for the film (named and placed after the first disc, counted with
// every track's sectors), which the join converter writes.
#include <optional>
#include <string>

#include "cli/TerminalRun.h"
#include "run/RunInterfaces.h"
#include "sevrin/FilmJoin.h"
#include "sevrin/Result.h"

namespace ravelin::cli {

struct JoinedFilm {
    sevrin::sources::JoinPlan plan;
    RunEntry entry;
};

// The film of the options' SOURCEs; a failure when a disc cannot be
// opened or has nothing to join.
sevrin::Result<JoinedFilm> JoinedFilmOf(const Options& options,
                                        sevrin::sources::CSourceCatalog& catalog);

class JoinConverter : public Converter {
public:
    // progress and cancel: those of the run's other calls.
    JoinConverter(const JoinedFilm& film, sevrin::sources::CSourceCatalog& catalog,
                  sevrin::CProgressSink& progress, sevrin::CCancelToken& cancel,
                  sevrin::disc::RetryPolicy retry, TerminalUi& ui)
        : film_(film), catalog_(catalog), progress_(progress), cancel_(cancel),
          retry_(std::move(retry)), ui_(ui) {}
    // destination: the film's base.
    int Convert(const RunEntry& entry, sevrin::sources::OutputKind output,
                const std::string& destination) override;
    void Cancel() override;
    ConversionFailure LastFailure() const override { return failure_; }

private:
    const JoinedFilm& film_;
    sevrin::sources::CSourceCatalog& catalog_;
    sevrin::CProgressSink& progress_;
    sevrin::CCancelToken& cancel_;
    sevrin::disc::RetryPolicy retry_;
    TerminalUi& ui_;
    ConversionFailure failure_;
};

} // namespace ravelin::cli
