#pragma once
// The About box: the program icon, name and version, and the usage text.
#include <QDialog>

class CAboutDialog : public QDialog {
public:
    // language: 33 French, 1 English.
    CAboutDialog(int language, const QIcon& icon, QWidget* parent = nullptr);
};
