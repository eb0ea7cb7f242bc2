#pragma once
// The run's real surroundings: the platform layer's files and clock, and a
// window that carries the conversion library's progress reports to the run.
#include "platform/Messages.h"
#include "run/ConversionRun.h"
#include "run/RunInterfaces.h"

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

// The id of "IDM_CONVERT_PERCENT", registered when the program loads.
platform::MessageId ProgressMessageId();

// A window whose "IDM_CONVERT_PERCENT" reports go to the run's progress
// handler: the one place that takes the message, for the dialog and the
// terminal program alike. Attach the run before the first conversion.
class ProgressWindow : public platform::Window {
public:
    void Attach(ConversionRun* run) { run_ = run; }
    std::intptr_t OnMessage(platform::MessageId message, std::uintptr_t wParam,
                            std::intptr_t lParam) override;

private:
    ConversionRun* run_ = nullptr;
};

} // namespace ravelin
