#include "MessagePump.h"

#include <QCoreApplication>

#include "platform/Messages.h"

namespace dialogs {

namespace {

void ProcessQtEvents(void*) { QCoreApplication::processEvents(QEventLoop::AllEvents); }

} // namespace

QtMessagePump::QtMessagePump() { platform::InstallMessagePump(&ProcessQtEvents, nullptr); }

QtMessagePump::~QtMessagePump() { platform::InstallMessagePump(nullptr, nullptr); }

} // namespace dialogs
