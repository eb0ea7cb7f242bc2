#include "DialogRules.h"

#include <algorithm>

#include "resources/DialogTemplates.h"
#include "resources/Strings.h"
#include "run/SourceCheck.h"
#include "sevrin/Escape.h"

namespace dialogs {

namespace {

char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

int CompareIgnoringCase(const std::string& a, const std::string& b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto ca = static_cast<unsigned char>(FoldCase(a[i]));
        auto cb = static_cast<unsigned char>(FoldCase(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string FolderWithSlash(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return path.substr(0, slash + 1);
}

void DialogRules::Initialise() {
    int mode = settings_.Mode();
    view_.SelectFormat(mode >= 0 && mode < view_.FormatCount() ? mode : -1);
    EnableListCommands(false);
    for (int bar : {resources::kIdFileProgress, resources::kIdRunProgress}) {
        view_.SetProgressRange(bar, 0, kProgressMax);
        view_.SetProgress(bar, 0);
    }
    view_.EnableControl(resources::kIdHelp, false);
    view_.ShowControl(resources::kIdHelp, false);
    view_.EnableControl(resources::kIdAbout, true);
    view_.ShowControl(resources::kIdAbout, true);
}

void DialogRules::Insert() {
    if (removing_)
        return;
    auto chosen = view_.ChooseFiles(settings_.Source());
    if (!chosen || chosen->empty())
        return;
    const std::vector<sevrin::sources::ConversionEntry> entries = ListSources(*chosen);
    if (entries.empty())
        return;
    InsertEntries(entries);
    settings_.SetSource(FolderWithSlash(entries.front().id.source));
}

int DialogRules::InsertSources(const std::vector<std::string>& paths) {
    if (removing_)
        return 0;
    return InsertEntries(ListSources(paths));
}

std::vector<sevrin::sources::ConversionEntry>
DialogRules::ListSources(const std::vector<std::string>& paths) {
    std::vector<sevrin::sources::ConversionEntry> entries;
    std::string errors;
    for (const std::string& path : paths) {
        if (const sevrin::Result<void> source = ravelin::CheckSource(path, false, language_);
            !source) {
            errors += "\n" + sevrin::EscapeMessage(source.Error().message);
            continue;
        }
        sevrin::sources::SourceEntries found = catalog_.EntriesOf(path);
        if (found.failure.code != sevrin::disc::DiscError::kNone)
            errors += "\n" + sevrin::EscapeMessage(found.failure.message);
        for (sevrin::sources::ConversionEntry& entry : found.entries)
            entries.push_back(std::move(entry));
    }
    if (!errors.empty())
        view_.SayNotAdded(ravelin::LoadString(ravelin::kIdsSourcesNotAdded, language_) + errors);
    return entries;
}

int DialogRules::InsertEntries(const std::vector<sevrin::sources::ConversionEntry>& entries) {
    if (removing_)
        return 0;
    int added = 0;
    for (const sevrin::sources::ConversionEntry& entry : entries)
        if (InsertCandidate(entry))
            ++added;
    if (view_.EntryCount() > 0)
        EnableListCommands(true);
    return added;
}

bool DialogRules::InsertCandidate(const sevrin::sources::ConversionEntry& entry) {
    // Any length: the library copies paths whole, and Linux paths run
    // beyond the 259 characters of the classic dialog.
    const std::string& path = entry.text;
    if (path.empty())
        return false;
    int count = view_.EntryCount();
    int position = count;
    for (int i = 0; i < count; ++i) {
        std::string entry = view_.EntryText(i);
        // Only the very same path is a duplicate: on a case-sensitive file
        // system /a/X.dat and /a/x.dat are two files, and /a/b.dat is not
        // /a/b.dat2.
        if (entry == path)
            return false;
        if (position == count && CompareIgnoringCase(path, entry) < 0)
            position = i;
    }
    view_.InsertEntry(position, entry);
    return true;
}

void DialogRules::Remove() {
    if (removing_)
        return;
    std::vector<int> selected = view_.SelectedPositions();
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    if (selected.empty())
        return;
    removing_ = true;
    int removed = 0;
    for (int position : selected) {
        int now = position - removed;
        if (now < 0 || now >= view_.EntryCount())
            continue;
        view_.DeleteEntry(now);
        ++removed;
        view_.DrainMessageQueue();
    }
    removing_ = false;
    if (view_.EntryCount() == 0)
        EnableListCommands(false);
}

void DialogRules::New() {
    if (removing_ || view_.EntryCount() == 0)
        return;
    view_.DeleteAllEntries();
    EnableListCommands(false);
    view_.SetProgress(resources::kIdFileProgress, 0);
    view_.SetProgress(resources::kIdRunProgress, 0);
}

void DialogRules::OnListEvent() {
    view_.DrainMessageQueue();
}

void DialogRules::EnableListCommands(bool enable) {
    for (int id : {resources::kIdRemove, resources::kIdNew, resources::kIdStart})
        view_.EnableControl(id, enable);
}

} // namespace dialogs
