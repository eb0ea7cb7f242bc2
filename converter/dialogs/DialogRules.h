#pragma once
// The main dialog's rules: its initial state, the file list operations
// (Insert, Remove, New) and the control states that follow from them.
#include <string>
#include <vector>

#include "DialogView.h"

namespace dialogs {

inline constexpr int kProgressMax = 100;
inline constexpr int kModeCount = 4;

// Orders paths ascending, folding only the letters A to Z.
int CompareIgnoringCase(const std::string& a, const std::string& b);

// The folder of a path with its trailing "/" ("/" for the root).
std::string FolderWithSlash(const std::string& path);

class DialogRules {
public:
    DialogRules(DialogView& view, DialogSettings& settings) : view_(view), settings_(settings) {}

    // Preselects the stored format and puts the controls into the idle state
    // with an empty list.
    void Initialise();
    // Asks for files and adds them; the folder of the selection becomes
    // "Source". Nothing changes when the user cancels.
    void Insert();
    // Adds full paths as Insert adds the files it is given (command line,
    // drag and drop); "Source" is left alone. Returns how many were added.
    int InsertPaths(const std::vector<std::string>& paths);
    void Remove();
    void New();
    // Double-click on an entry and the list's out-of-space notification.
    void OnListEvent();

    // True while Remove deletes entries; the queue it drains may carry
    // clicks, which wait until it is done.
    bool Busy() const { return removing_; }

private:
    bool InsertCandidate(const std::string& path);
    void EnableListCommands(bool enable);

    DialogView& view_;
    DialogSettings& settings_;
    bool removing_ = false;
};

} // namespace dialogs
