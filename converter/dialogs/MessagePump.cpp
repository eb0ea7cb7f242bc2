#include "MessagePump.h"

#include <QCoreApplication>
#include <chrono>

#include "platform/Messages.h"

namespace dialogs {

struct PumpState {
    std::chrono::steady_clock::time_point last{};
};

namespace {

using Clock = std::chrono::steady_clock;

// The library drains the queue at every sector, some hundred thousand times
// a second. Processing Qt's events costs microseconds even when none wait,
// so the pump runs them at most once a millisecond: a click or a repaint
// still waits no longer than that, and the conversion keeps its speed.
constexpr auto kPumpInterval = std::chrono::milliseconds(1);

void ProcessQtEvents(void* context) {
    auto* state = static_cast<PumpState*>(context);
    Clock::time_point now = Clock::now();
    if (now - state->last < kPumpInterval)
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    state->last = Clock::now();
}

} // namespace

QtMessagePump::QtMessagePump() : state_(new PumpState) {
    platform::InstallMessagePump(&ProcessQtEvents, state_.get());
}

QtMessagePump::~QtMessagePump() {
    platform::InstallMessagePump(nullptr, nullptr);
}

} // namespace dialogs
