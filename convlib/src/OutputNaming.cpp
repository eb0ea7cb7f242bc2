#include "OutputNaming.h"

namespace sevrin {

std::string CutAtExtension(const std::string& base) {
    std::string::size_type slash = base.rfind('/');
    std::string::size_type component = slash == std::string::npos ? 0 : slash + 1;
    std::string::size_type dot = base.find('.', component);
    return dot == std::string::npos ? base : base.substr(0, dot);
}

} // namespace sevrin
