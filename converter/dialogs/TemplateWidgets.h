#pragma once
// Builds the widgets of a dialog template on a Qt dialog, placed in pixels
// from the dialog font's base units.
#include <QFont>
#include <QIcon>
#include <QString>
#include <map>
#include <vector>

#include "resources/DialogTemplates.h"

class QDialog;
class QWidget;

namespace dialogs {

// The font that the template names; fonts of other systems give way to
// the nearest sans-serif face.
QFont TemplateFont(const resources::DialogTemplate& dialog);

// Average width of the 52 letters A-Z and a-z (rounded) and the height of
// the font, as dialog units measure them.
resources::BaseUnits BaseUnitsOf(const QFont& font);

// Object name of the widget of a control id ("control_1001").
QString ControlName(int id);

QString FromUtf8(std::string_view text);

struct TemplateWidgets {
    // Controls with an id of their own, by id.
    std::map<int, QWidget*> byId;
    // Every control, frames and labels too, in template order.
    std::vector<QWidget*> all;
    resources::BaseUnits units{};
};

// Gives the dialog its caption, font and size, and creates every control in
// tab order; icon controls show the program icon.
TemplateWidgets BuildFromTemplate(QDialog& dialog, const resources::DialogTemplate& dialog_template,
                                  const QIcon& programIcon);

} // namespace dialogs
