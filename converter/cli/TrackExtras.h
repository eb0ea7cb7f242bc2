#pragma once
// --chapters and --split: what ravelin-cli writes beside each track that
// it converts, right after the track. The chapter file "AVSEQ01.ffmeta"
// (FFmpeg's metadata format, one chapter an entry point) and the parts
// "AVSEQ01-01.mpg", "AVSEQ01-02.mpg" ... (the track's system stream cut at
// its entry points) follow the outputs' rules: an existing one is replaced
// only as the overwrite question allows (-y, -n or the answer), and one
// that cannot be written fails the track's conversion.
#include "cli/TerminalRun.h"
#include "run/RunInterfaces.h"
#include "sevrin/SourceCatalog.h"

namespace ravelin::cli {

// The run's converter, with a track's extras written after each call that
// converted it.
class ExtrasConverter : public Converter {
public:
    // cancel: what Cancel requests of the inner converter; a track's parts
    // stop at it too.
    ExtrasConverter(Converter& inner, sevrin::CCancelToken& cancel, const Options& options,
                    sevrin::sources::CSourceCatalog& catalog, TerminalUi& ui)
        : inner_(inner), cancel_(cancel), options_(options), catalog_(catalog), ui_(ui) {}

    int Convert(const RunEntry& entry, sevrin::sources::OutputKind output,
                const std::string& destination) override;
    void Cancel() override { inner_.Cancel(); }
    ConversionFailure LastFailure() const override;
    std::vector<PassedRange> LastPassedOver() const override { return inner_.LastPassedOver(); }
    bool LastFoundMpeg() const override { return inner_.LastFoundMpeg(); }
    // The call's outputs, then the parts of its track.
    std::vector<WrittenFile> LastWritten() const override;

private:
    // After a call's result: the extras of a converted track; 0 when one
    // could not be written.
    // base: where the call wrote, without extension ("out/AVSEQ01").
    int WithExtras(int result, const RunEntry& entry, const std::string& base,
                   sevrin::sources::OutputKind output);
    bool MayWrite(const std::vector<std::string>& names);

    Converter& inner_;
    sevrin::CCancelToken& cancel_;
    const Options& options_;
    sevrin::sources::CSourceCatalog& catalog_;
    TerminalUi& ui_;
    std::optional<ConversionFailure> failure_; // of the latest extras
    std::vector<WrittenFile> parts_;           // written by the latest extras
};

} // namespace ravelin::cli
