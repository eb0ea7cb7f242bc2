#pragma once
// The program icon (resource 145), at every size it is drawn in.
#include <QIcon>

namespace dialogs {

QIcon ProgramIcon();

} // namespace dialogs
