#pragma once
// The run's real surroundings: the platform layer's files and clock, and
// the sink that carries the conversion library's progress reports to the
// run.
#include "run/ConversionRun.h"
#include "run/RunInterfaces.h"
#include "sevrin/CallContext.h"

namespace ravelin {

class PlatformRunSystem : public RunSystem {
public:
    std::optional<std::uint64_t> FreeBytes(const std::string& folder) override;
    std::optional<std::int64_t> FileSize(const std::string& path) override;
    bool FileExists(const std::string& path) override;
    bool DeleteFile(const std::string& path) override;
    std::optional<bool> MakeFolder(const std::string& folder) override;
    void RemoveEmptyFolder(const std::string& folder) override;
    std::uint32_t Tick() override;
};

// Where the library's calls report their progress: the run's progress
// handler, for the dialog and the terminal program alike. Attach the run
// before the first conversion.
class LibraryProgress final : public sevrin::CProgressSink {
public:
    void Attach(ConversionRun* run) { run_ = run; }

private:
    void Report(std::uint8_t percent) override;

    ConversionRun* run_ = nullptr;
};

} // namespace ravelin
