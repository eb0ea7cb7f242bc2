#pragma once
// ravelin-cli --check: every sector of each SOURCE's MPEG tracks read and
// each Form 2 sector's EDC checked; nothing is written.
#include "cli/TerminalRun.h"
#include "sevrin/DiscTypes.h"
#include "sevrin/SourceCatalog.h"

namespace ravelin::cli {

// Exit status: 0 when every sector read and matched, 1 when one did not or
// a SOURCE cannot be checked, 130 when interrupted.
int CheckSources(const Options& options, sevrin::sources::CSourceCatalog& catalog, int language);

// The retry policy of --retry-time, the library's own without it.
sevrin::disc::RetryPolicy RetryPolicyOf(const Options& options);

} // namespace ravelin::cli
