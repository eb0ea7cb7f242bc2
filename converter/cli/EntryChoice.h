#pragma once
// What -t chooses of a disc, for conversions and checks alike.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "sevrin/SourceCatalog.h"

namespace ravelin::cli {

// The entries of a disc that the choices name, in disc order, each once:
// a sequence number as --list shows it (1 for the disc's first MPEG track)
// or a name in any case; all of them when there is no choice. Nothing,
// with the first choice the disc lacks, when one is not there.
std::optional<std::vector<std::size_t>>
ChosenEntries(const std::vector<sevrin::sources::ConversionEntry>& entries,
              const std::vector<std::string>& choices, std::string* missing);

} // namespace ravelin::cli
