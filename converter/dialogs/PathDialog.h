#pragma once
// The destination folder question: Qt's own file dialog reduced to
// choosing a folder.
#include <QFileDialog>
#include <string>

class CPathDialog : public QFileDialog {
public:
    inline static constexpr int kResultOk = 1;
    inline static constexpr int kResultCancel = 2;

    // Opens in initialFolder, or in the process's current folder when that is
    // empty or no folder. language: 33 French, 1 English.
    CPathDialog(QWidget* parent, const std::string& initialFolder, int language);

    // Runs the dialog modally: kResultOk or kResultCancel. After OK the chosen
    // folder is the process's current folder; when it cannot be made so, the
    // user is told and the result is kResultCancel.
    int Show();
    // The chosen folder with its trailing "/" ("/" for the root); empty
    // before an OK.
    const std::string& ChosenFolder() const { return chosen_; }

private:
    std::string chosen_;
    int language_;
};
