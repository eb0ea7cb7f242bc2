#include "AboutDialog.h"

#include <QPushButton>

#include "TemplateWidgets.h"
#include "resources/Strings.h"

CAboutDialog::CAboutDialog(int language, const QIcon& icon, QWidget* parent) : QDialog(parent) {
    int id = language == ravelin::kLanguageFrench ? resources::kAboutDialogFrench
                                                  : resources::kAboutDialogEnglish;
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(icon);
    const resources::DialogTemplate* dialogTemplate = resources::FindDialogTemplate(id);
    dialogs::TemplateWidgets built = dialogs::BuildFromTemplate(*this, *dialogTemplate, icon);
    if (auto it = built.byId.find(resources::kIdOk); it != built.byId.end()) {
        auto* ok = static_cast<QPushButton*>(it->second);
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        ok->setFocus();
    }
}
