#pragma once
// ravelin-cli's sources: what --list shows of each, and what the run
// converts of each, as the catalog lists them.
#include <optional>
#include <string>

#include "cli/TerminalRun.h"
#include "sevrin/SourceCatalog.h"

namespace ravelin::cli {

// --list: the table of each SOURCE, with its path above when there are
// several. Something that is no source at all (missing, a folder, a device
// that is no drive, a file that is neither DAT nor image) is bad usage:
// each is named and nothing is listed. The exit status.
int ListSources(const Options& options, sevrin::sources::CSourceCatalog& catalog, int language);

// The run's entries, into options.entries: each DAT file as given, each
// chosen MPEG track of each disc. A disc that cannot be opened, a folder, a
// device that is no drive, a pipe: each is said and left out, and counted
// in *failedSources, while the others are converted. A track asked for
// that a disc lacks ends the program before anything is converted: the
// text of that bad usage. (A missing DAT file is the run's to report: its
// conversion fails.)
std::optional<std::string> ExpandSources(Options& options, sevrin::sources::CSourceCatalog& catalog,
                                         int language, int* failedSources);

} // namespace ravelin::cli
