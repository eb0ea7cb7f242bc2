#pragma once
// Qt's own texts (the buttons and labels of its file dialog and message
// boxes) in the interface language, for as long as the object lives.
#include <QTranslator>

namespace dialogs {

class QtTexts {
public:
    // language: 33 French, 1 English (Qt's own texts are English already).
    explicit QtTexts(int language);
    ~QtTexts();
    QtTexts(const QtTexts&) = delete;
    QtTexts& operator=(const QtTexts&) = delete;

    // False when Qt's French translation is not installed.
    bool Loaded() const { return loaded_; }

private:
    QTranslator translator_;
    bool loaded_ = false;
};

} // namespace dialogs
