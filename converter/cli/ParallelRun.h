#pragma once
// -j N: the run's sources converted N at once. Each source is one run of
// its own (its outputs, messages and summary as a run of it alone would
// have them) on one of N threads; each thread opens its sources through a
// catalog of its own, as a catalog keeps what it opened unguarded. What a
// run checks before its first conversion is checked over all the sources
// first: outputs apart, room for all in the destination, and every
// overwrite question.
#include "cli/TerminalRun.h"
#include "run/ConversionRun.h"

namespace ravelin::cli {

// The conversions of options.entries; ui (over all of them) asks the
// questions, says what the planning finds, and gathers the runs' summaries.
RunOutcome RunInParallel(const Options& options, RunState& state, TerminalUi& ui, int language);

// -j 0: one a core.
int JobsOf(int asked);

} // namespace ravelin::cli
