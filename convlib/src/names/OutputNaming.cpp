#include "sevrin/OutputNaming.h"

#include "sevrin/Film.h"
#include "sevrin/SourceConversion.h"

namespace sevrin {

std::string CutAtExtension(const std::string& base) {
    std::string::size_type slash = base.rfind('/');
    std::string::size_type component = slash == std::string::npos ? 0 : slash + 1;
    // Leading dots belong to the name (".hidden"), not to an extension.
    std::string::size_type name = base.find_first_not_of('.', component);
    std::string::size_type dot = name == std::string::npos ? name : base.find('.', name);
    return dot == std::string::npos ? base : base.substr(0, dot);
}

std::string OutputName(const std::string& base, const char* extension) {
    // No name at all (a null or empty base, or a folder): ".abs" would be a
    // hidden file that every such call shares; the output cannot be made.
    if (base.empty() || base.back() == '/')
        return std::string();
    return base + extension;
}

namespace {
// The first stream keeps the plain extension; the n-th adds "-n".
std::string NumberedExtension(int index, const char* extension) {
    return index <= 0 ? std::string(extension) : "-" + std::to_string(index + 1) + extension;
}
} // namespace

std::string AudioStreamExtension(int stream) {
    return NumberedExtension(stream, ".abs");
}

std::string VideoStreamExtension(int order) {
    return NumberedExtension(order, kVideoExtension);
}

std::string StreamOutputName(const std::string& destinationBase, const std::string& extension) {
    return OutputName(destinationBase, extension.c_str());
}

namespace {

void AddAudioNames(std::vector<std::string>& names, const std::string& base) {
    for (int stream = 1; stream < kAudioStreams; ++stream)
        names.push_back(StreamOutputName(base, AudioStreamExtension(stream)));
}
void AddVideoNames(std::vector<std::string>& names, const std::string& base) {
    for (int order = 1; order < kVideoStreams; ++order)
        names.push_back(StreamOutputName(base, VideoStreamExtension(order)));
}

} // namespace

std::vector<std::string> OutputNames(sources::OutputKind kind, const std::string& base) {
    using sources::OutputKind;
    std::vector<std::string> names;
    switch (kind) {
    case OutputKind::kSystemStream:
        names = {base + kSystemExtension};
        break;
    case OutputKind::kAudio:
        names = {StreamOutputName(base, AudioStreamExtension(0))};
        AddAudioNames(names, base);
        break;
    case OutputKind::kVideo:
        names = {StreamOutputName(base, kVideoExtension)};
        AddVideoNames(names, base);
        break;
    case OutputKind::kAudioVideo:
        names = {StreamOutputName(base, AudioStreamExtension(0)),
                 StreamOutputName(base, kVideoExtension)};
        AddAudioNames(names, base);
        AddVideoNames(names, base);
        break;
    case OutputKind::kMatroska:
    case OutputKind::kMp4:
        // A still item gives pictures in place of the film.
        names = {StreamOutputName(base, FilmExtension(kind == OutputKind::kMatroska
                                                          ? FilmContainer::kMatroska
                                                          : FilmContainer::kMp4)),
                 StreamOutputName(base, StillPictureExtension(0)),
                 StreamOutputName(base, StillPictureExtension(1))};
        break;
    }
    return names;
}

} // namespace sevrin
