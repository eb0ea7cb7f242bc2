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
    // The catalog lists the sources inserted and keeps their discs open
    // for the run.
    DialogRules(DialogView& view, DialogSettings& settings,
                sevrin::sources::CSourceCatalog& catalog, int language)
        : view_(view), settings_(settings), catalog_(catalog), language_(language) {}

    // Preselects the stored format and puts the controls into the idle state
    // with an empty list.
    void Initialise();
    // Asks for files and adds them (InsertSources); the folder of the
    // selection becomes "Source". Nothing changes when the user cancels.
    void Insert();
    // Adds full paths as Insert adds the files it is given (command line,
    // drag and drop), as the catalog lists them: a DAT file as it is, a
    // disc's MPEG tracks and segment items one entry each. What is left out
    // (a disc that cannot be opened, a missing path, a folder, a device
    // that is no drive, a pipe) is said, with why, at once. "Source" is left
    // alone. Returns how many entries were added.
    int InsertSources(const std::vector<std::string>& paths);
    // Adds entries to the list in order, each path once. Returns how many
    // were added.
    int InsertEntries(const std::vector<sevrin::sources::ConversionEntry>& entries);
    void Remove();
    void New();
    // Double-click on an entry and the list's out-of-space notification.
    void OnListEvent();

    // True while Remove deletes entries; the queue it drains may carry
    // clicks, which wait until it is done.
    bool Busy() const { return removing_; }

private:
    // The entries of the paths, as the catalog lists them; what is left out
    // is said.
    std::vector<sevrin::sources::ConversionEntry>
    ListSources(const std::vector<std::string>& paths);
    bool InsertCandidate(const sevrin::sources::ConversionEntry& entry);
    void EnableListCommands(bool enable);

    DialogView& view_;
    DialogSettings& settings_;
    sevrin::sources::CSourceCatalog& catalog_;
    int language_;
    bool removing_ = false;
};

} // namespace dialogs
