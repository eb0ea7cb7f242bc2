#include "run/PlatformRun.h"

#include "platform/Files.h"
#include "platform/Tick.h"

namespace ravelin {

namespace {
// Shared with the conversion library, which registers the same name.
constexpr const char* kProgressMessageName = "IDM_CONVERT_PERCENT";

// Registered when the program loads.
[[maybe_unused]] const platform::MessageId kLoadTimeProgressId = ProgressMessageId();
} // namespace

platform::MessageId ProgressMessageId() {
    static const platform::MessageId id = platform::RegisterWindowMessage(kProgressMessageName);
    return id;
}

std::optional<std::uint64_t> PlatformRunSystem::FreeBytes(const std::string& folder) {
    return platform::FreeBytes(folder);
}

std::optional<std::int64_t> PlatformRunSystem::FileSize(const std::string& path) {
    return platform::FileSize(path);
}

bool PlatformRunSystem::FileExists(const std::string& path) {
    return platform::FileExists(path);
}

bool PlatformRunSystem::DeleteFile(const std::string& path) {
    return platform::DeleteFile(path);
}

std::uint32_t PlatformRunSystem::Tick() {
    return platform::GetTickCount();
}

std::intptr_t ProgressWindow::OnMessage(platform::MessageId message, std::uintptr_t wParam,
                                        std::intptr_t) {
    if (message != ProgressMessageId() || !run_)
        return 0;
    return run_->OnProgress(wParam);
}

} // namespace ravelin
