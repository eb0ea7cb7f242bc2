#include "AboutDialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "TemplateWidgets.h"
#include "resources/Strings.h"

namespace {

// Room for a label's text: its own width, and inside the frame no more than
// keeps the text as far from the frame's right edge as from its left one.
int TextRoom(const QLabel& label, const QGroupBox* frame) {
    if (!frame || !frame->geometry().contains(label.geometry()))
        return label.width();
    int gap = label.x() - frame->x();
    return std::min(label.width(), frame->geometry().right() + 1 - gap - label.x());
}

// The template was laid out for a narrower font than the fonts found here:
// when a line of text does not fit, the box, its frame and its lines widen
// by what is missing, and the button stays centred.
void WidenToFitTheText(QDialog& dialog) {
    const QGroupBox* frame = dialog.findChild<QGroupBox*>();
    int missing = 0;
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    for (QLabel* label : labels)
        if (label->pixmap().isNull())
            missing = std::max(missing, label->sizeHint().width() - TextRoom(*label, frame));
    if (missing <= 0)
        return;
    for (QLabel* label : labels)
        if (label->pixmap().isNull())
            label->resize(label->width() + missing, label->height());
    for (QGroupBox* box : dialog.findChildren<QGroupBox*>())
        box->resize(box->width() + missing, box->height());
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        button->move(button->x() + missing / 2, button->y());
    dialog.setFixedSize(dialog.width() + missing, dialog.height());
}

} // namespace

CAboutDialog::CAboutDialog(int language, const QIcon& icon, QWidget* parent) : QDialog(parent) {
    int id = language == ravelin::kLanguageFrench ? resources::kAboutDialogFrench
                                                  : resources::kAboutDialogEnglish;
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(icon);
    const resources::DialogTemplate* dialogTemplate = resources::FindDialogTemplate(id);
    dialogs::TemplateWidgets built = dialogs::BuildFromTemplate(*this, *dialogTemplate, icon);
    WidenToFitTheText(*this);
    if (auto it = built.byId.find(resources::kIdOk); it != built.byId.end()) {
        auto* ok = static_cast<QPushButton*>(it->second);
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        ok->setFocus();
    }
}
