#pragma once
// The converter's dialog templates as data: the main dialog (138 English,
// 102 French), the About box (111 English, 104 French) and the destination
// folder layout (1537). Positions are in dialog units; DialogUnitsToPixels
// turns them into pixels from the dialog font's base units.
#include <span>
#include <string_view>

namespace resources {

// Template ids.
inline constexpr int kMainDialogEnglish = 138;
inline constexpr int kMainDialogFrench = 102;
inline constexpr int kAboutDialogEnglish = 111;
inline constexpr int kAboutDialogFrench = 104;
inline constexpr int kFolderDialog = 1537;
inline constexpr int kProgramIcon = 145;

// Control ids of the main dialog.
inline constexpr int kIdStart = 1; // the dialog's OK command
inline constexpr int kIdExit = 2;  // the dialog's cancel command
inline constexpr int kIdRemove = 4;
inline constexpr int kIdNew = 5;
inline constexpr int kIdInsert = 1001;
inline constexpr int kIdFileList = 1005;
inline constexpr int kIdFileProgress = 1007;
inline constexpr int kIdRunProgress = 1008;
inline constexpr int kIdFormatList = 1011;
inline constexpr int kIdAbout = 1021;
inline constexpr int kIdHelp = 57670;
// Controls that nobody addresses (frames, labels).
inline constexpr int kIdStatic = -1;
// The About box's button.
inline constexpr int kIdOk = 1;
// The system-menu command of the About entry.
inline constexpr int kCommandAbout = 16;

enum class ControlKind {
    PushButton,
    GroupBox,
    ListBox,
    ProgressBar,
    DropDownList,
    Label,
    Icon,
};

// Control styles, as the templates state them.
namespace style {
inline constexpr unsigned kTabStop = 1u << 0;
inline constexpr unsigned kDefault = 1u << 1; // drawn as the default button
inline constexpr unsigned kBorder = 1u << 2;
inline constexpr unsigned kVScroll = 1u << 3;
inline constexpr unsigned kHScroll = 1u << 4;
inline constexpr unsigned kSorted = 1u << 5;
inline constexpr unsigned kToggleSelect = 1u << 6; // a click toggles one entry
inline constexpr unsigned kNoPrefix = 1u << 7;     // "&" is shown as it is
inline constexpr unsigned kOwnerDraw = 1u << 8;
inline constexpr unsigned kNoIntegralHeight = 1u << 9;
} // namespace style

// Dialog styles.
namespace dialogstyle {
inline constexpr unsigned kSystemMenu = 1u << 0;
inline constexpr unsigned kMinimizeBox = 1u << 1;
inline constexpr unsigned kModalFrame = 1u << 2;
} // namespace dialogstyle

struct DialogRect {
    int x;
    int y;
    int width;
    int height;
};

struct ControlTemplate {
    int id;
    ControlKind kind;
    std::string_view text; // UTF-8
    unsigned style;
    DialogRect rect;
};

struct DialogTemplate {
    int id;
    std::string_view caption; // UTF-8
    DialogRect rect;
    std::string_view fontName;
    int pointSize;
    unsigned style;
    std::span<const ControlTemplate> controls; // in tab order
    // The items that initialise the drop-down list (the format list).
    std::span<const std::string_view> listItems;
};

// Null for an unknown id.
const DialogTemplate* FindDialogTemplate(int id);

// First control with the id, or null.
const ControlTemplate* FindControl(const DialogTemplate& dialog, int id);

// The dialog font's base units in pixels: its average character width and
// its height.
struct BaseUnits {
    int averageCharWidth;
    int charHeight;
};

struct PixelRect {
    int x;
    int y;
    int width;
    int height;
};

// A horizontal dialog unit is a quarter of the average character width, a
// vertical one an eighth of the height; results are rounded to the nearest
// pixel.
PixelRect DialogUnitsToPixels(const DialogRect& rect, const BaseUnits& units);

} // namespace resources
