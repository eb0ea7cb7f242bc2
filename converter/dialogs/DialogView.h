#pragma once
// What the main dialog's rules need of its window: the file list, the
// controls, the file chooser and the settings. The Qt dialog provides it in
// the program; tests provide a scripted double.
#include <optional>
#include <string>
#include <vector>

#include "sevrin/SourceCatalog.h"

namespace dialogs {

class DialogView {
public:
    virtual ~DialogView() = default;

    // The file list, in display order: each entry shows its text and keeps
    // its id.
    virtual int EntryCount() = 0;
    virtual std::string EntryText(int position) = 0;
    virtual void InsertEntry(int position, const sevrin::sources::ConversionEntry& entry) = 0;
    virtual void DeleteEntry(int position) = 0;
    virtual void DeleteAllEntries() = 0;
    // Positions of the selected entries, ascending.
    virtual std::vector<int> SelectedPositions() = 0;

    virtual void EnableControl(int id, bool enabled) = 0;
    virtual void ShowControl(int id, bool show) = 0;
    virtual void SetProgressRange(int id, int low, int high) = 0;
    virtual void SetProgress(int id, int position) = 0;
    // -1 leaves no item selected.
    virtual void SelectFormat(int index) = 0;
    virtual int FormatCount() = 0;

    virtual void DrainMessageQueue() = 0;

    // The Insert file dialog, opening in folder: the full paths chosen, or
    // nothing when the user cancels.
    virtual std::optional<std::vector<std::string>> ChooseFiles(const std::string& folder) = 0;
    // What was left out of an insertion, with why, one source a line after
    // the heading: said in one message box.
    virtual void SayNotAdded(const std::string& text) = 0;
};

// The settings that the dialog reads and writes; each call reaches the
// profile afresh.
class DialogSettings {
public:
    virtual ~DialogSettings() = default;
    virtual int Mode() = 0;
    virtual std::string Source() = 0;
    virtual void SetSource(const std::string& folder) = 0;
};

} // namespace dialogs
