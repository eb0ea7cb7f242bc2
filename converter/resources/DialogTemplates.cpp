#include "resources/DialogTemplates.h"

#include <array>

namespace resources {

namespace {

using K = ControlKind;
using namespace style;

constexpr unsigned kCommandButton = kTabStop | kDefault;
constexpr unsigned kFileListStyle =
    kBorder | kVScroll | kHScroll | kSorted | kToggleSelect | kNoIntegralHeight | kTabStop;
constexpr unsigned kMainStyle =
    dialogstyle::kSystemMenu | dialogstyle::kMinimizeBox | dialogstyle::kModalFrame;
constexpr unsigned kAboutStyle = dialogstyle::kSystemMenu | dialogstyle::kModalFrame;

// The tables read as the templates do, one control a line.
// clang-format off
constexpr std::array<ControlTemplate, 13> kMainEnglishControls{{
    {kIdInsert, K::PushButton, "&Insert", kCommandButton, {160, 48, 50, 14}},
    {kIdRemove, K::PushButton, "&Remove", kCommandButton, {160, 70, 50, 14}},
    {kIdNew, K::PushButton, "&New", kCommandButton, {160, 92, 50, 14}},
    {kIdStart, K::PushButton, "&Start", kCommandButton, {160, 114, 50, 14}},
    {kIdExit, K::PushButton, "&Exit", kCommandButton, {160, 136, 50, 14}},
    {kIdHelp, K::PushButton, "Help", kTabStop, {160, 161, 50, 14}},
    {kIdStatic, K::GroupBox, "COMMANDS", 0, {137, 37, 96, 147}},
    {kIdStatic, K::GroupBox, "FILES TO CONVERT", 0, {7, 7, 122, 177}},
    {kIdFileList, K::ListBox, "", kFileListStyle, {11, 18, 114, 131}},
    {kIdFileProgress, K::ProgressBar, "", kBorder, {11, 153, 114, 11}},
    {kIdRunProgress, K::ProgressBar, "", kBorder, {11, 167, 114, 11}},
    {kIdFormatList, K::DropDownList, "", kTabStop | kVScroll, {137, 11, 96, 55}},
    {kIdAbout, K::PushButton, "About...", kTabStop, {160, 161, 50, 14}},
}};

constexpr std::array<ControlTemplate, 13> kMainFrenchControls{{
    {kIdInsert, K::PushButton, "&Ajouter", kCommandButton, {158, 47, 50, 14}},
    {kIdRemove, K::PushButton, "&Enlever", kCommandButton, {158, 69, 50, 14}},
    {kIdNew, K::PushButton, "&Nouveau", kCommandButton, {158, 91, 50, 14}},
    {kIdStart, K::PushButton, "&Démarrer", kCommandButton, {158, 113, 50, 14}},
    {kIdExit, K::PushButton, "&Quitter", kCommandButton, {158, 135, 50, 14}},
    {kIdHelp, K::PushButton, "Aide", kTabStop, {158, 161, 50, 14}},
    {kIdStatic, K::GroupBox, "COMMANDES", 0, {136, 36, 92, 148}},
    {kIdStatic, K::GroupBox, "FICHIERS A CONVERTIR", 0, {7, 7, 122, 177}},
    {kIdFileList, K::ListBox, "", kFileListStyle, {11, 18, 114, 132}},
    {kIdFileProgress, K::ProgressBar, "", kBorder, {11, 154, 114, 11}},
    {kIdRunProgress, K::ProgressBar, "", kBorder, {11, 168, 114, 11}},
    {kIdFormatList, K::DropDownList, "", kTabStop | kVScroll, {136, 11, 92, 55}},
    {kIdAbout, K::PushButton, "A propos...", kTabStop, {158, 161, 50, 14}},
}};

// The four streams, then the film (the run's modes, in this order).
constexpr std::array<std::string_view, 5> kFormatsEnglish{
    "MPEG-1 System (VCD)", "MPEG-1 Audio", "MPEG-1 Video", "MPEG-1 Audio and Video",
    "Matroska (MKV)"};
constexpr std::array<std::string_view, 5> kFormatsFrench{
    "MPEG-1 Système (VCD)", "MPEG-1 Audio", "MPEG-1 Vidéo", "MPEG-1 Audio et Vidéo",
    "Matroska (MKV)"};

// The About box: the icon beside the program's name and version, the usage
// text in a frame, one label a line, and the OK button below.
constexpr int kUsageTop = 52;
constexpr int kUsageStep = 16;
constexpr int UsageLine(int n) { return kUsageTop + n * kUsageStep; }

constexpr std::array<ControlTemplate, 14> kAboutEnglishControls{{
    {kIdStatic, K::Icon, "145", 0, {11, 10, 20, 20}},
    {kIdStatic, K::Label, "Video CD To MPEG-1 Converter", kNoPrefix, {40, 10, 125, 8}},
    {kIdStatic, K::Label, "Version 1.1", kNoPrefix, {40, 22, 125, 8}},
    {kIdStatic, K::GroupBox, "", 0, {7, 40, 160, 162}},
    {kIdStatic, K::Label, "This application converts VideoCD DAT files to:", kNoPrefix,
     {10, UsageLine(0), 156, 10}},
    {kIdStatic, K::Label, "    - MPEG-1 System Video CD.", kNoPrefix, {10, UsageLine(1), 156, 10}},
    {kIdStatic, K::Label, "    - MPEG-1 Audio stream.", kNoPrefix, {10, UsageLine(2), 156, 10}},
    {kIdStatic, K::Label, "    - MPEG-1 Video stream.", kNoPrefix, {10, UsageLine(3), 156, 10}},
    {kIdStatic, K::Label, "    - both MPEG-1 Audio and Video streams.", kNoPrefix,
     {10, UsageLine(4), 156, 10}},
    {kIdStatic, K::Label, "To use it, you just have to :", kNoPrefix, {10, UsageLine(5), 156, 10}},
    {kIdStatic, K::Label, "    - select Video CD DAT files in the MPEGAV directory.", kNoPrefix,
     {10, UsageLine(6), 156, 10}},
    {kIdStatic, K::Label, "    - choose output format.", kNoPrefix, {10, UsageLine(7), 156, 10}},
    {kIdStatic, K::Label, "    - Click on Start..", kNoPrefix, {10, UsageLine(8), 156, 10}},
    {kIdOk, K::PushButton, "&OK", kTabStop | kDefault, {62, 222, 50, 14}},
}};

constexpr std::array<ControlTemplate, 15> kAboutFrenchControls{{
    {kIdStatic, K::Icon, "145", 0, {11, 10, 20, 20}},
    {kIdStatic, K::Label, "Convertisseur de Vidéo CD à MPEG-1", kNoPrefix, {40, 10, 125, 8}},
    {kIdStatic, K::Label, "Version 1.1", kNoPrefix, {40, 22, 125, 8}},
    {kIdStatic, K::GroupBox, "", 0, {7, 40, 160, 178}},
    {kIdStatic, K::Label, "Ce logiciel convertit des fichiers VidéoCD DAT en:", kNoPrefix,
     {10, UsageLine(0), 156, 10}},
    {kIdStatic, K::Label, "    - fichier MPEG-1 Système Vidéo CD.", kNoPrefix,
     {10, UsageLine(1), 156, 10}},
    {kIdStatic, K::Label, "    - fichier MPEG-1 Audio.", kNoPrefix, {10, UsageLine(2), 156, 10}},
    {kIdStatic, K::Label, "    - fichier MPEG-1 Vidéo.", kNoPrefix, {10, UsageLine(3), 156, 10}},
    {kIdStatic, K::Label, "    - fichiers MPEG-1 Audio et Vidéo.", kNoPrefix,
     {10, UsageLine(4), 156, 10}},
    {kIdStatic, K::Label, "Pour l'utiliser, il suffit de :", kNoPrefix,
     {10, UsageLine(5), 156, 10}},
    {kIdStatic, K::Label, "    - sélectionner les fichiers Vidéo CD DAT ", kNoPrefix,
     {10, UsageLine(6), 156, 10}},
    {kIdStatic, K::Label, "      dans le répertoire MPEGAV.", kNoPrefix,
     {10, UsageLine(7), 156, 10}},
    {kIdStatic, K::Label, "    - choisir le format du fichier de sortie.", kNoPrefix,
     {10, UsageLine(8), 156, 10}},
    {kIdStatic, K::Label, "    - clicker sur Démarrer.", kNoPrefix, {10, UsageLine(9), 156, 10}},
    {kIdOk, K::PushButton, "&OK", kTabStop | kDefault, {62, 235, 50, 14}},
}};

// The reduced folder layout; the ids are those of the classic open dialog.
constexpr int kIdCurrentFolder = 1088;
constexpr int kIdDriveLabel = 1091;
constexpr int kIdFolderList = 1121;
constexpr int kIdDriveList = 1137;

constexpr std::array<ControlTemplate, 7> kFolderControls{{
    {kIdOk, K::PushButton, "OK", kTabStop | kDefault, {144, 8, 55, 14}},
    {kIdExit, K::PushButton, "Cancel", kTabStop, {144, 25, 55, 14}},
    {kIdStatic, K::Label, "&Folders:", 0, {7, 8, 96, 9}},
    {kIdCurrentFolder, K::Label, "", kNoPrefix, {7, 19, 96, 8}},
    {kIdFolderList, K::ListBox, "", kOwnerDraw | kSorted | kVScroll | kTabStop, {7, 32, 132, 68}},
    {kIdDriveLabel, K::Label, "Dri&ves:", 0, {7, 103, 96, 9}},
    {kIdDriveList, K::DropDownList, "", kOwnerDraw | kSorted | kTabStop, {7, 113, 96, 68}},
}};

// clang-format on

constexpr std::array<DialogTemplate, 5> kTemplates{{
    {kMainDialogEnglish,
     "VideoCD DAT to MPEG-1 Conversion",
     {0, 0, 240, 191},
     "MS Sans Serif",
     8,
     kMainStyle,
     kMainEnglishControls,
     kFormatsEnglish},
    {kMainDialogFrench,
     "Conversion VidéoCD DAT vers MPEG-1",
     {0, 0, 235, 191},
     "MS Sans Serif",
     8,
     kMainStyle,
     kMainFrenchControls,
     kFormatsFrench},
    {kAboutDialogEnglish,
     "About",
     {0, 0, 174, 246},
     "MS Sans Serif",
     8,
     kAboutStyle,
     kAboutEnglishControls,
     {}},
    {kAboutDialogFrench,
     "A Propos",
     {0, 0, 174, 259},
     "MS Sans Serif",
     8,
     kAboutStyle,
     kAboutFrenchControls,
     {}},
    {kFolderDialog, "Directory", {36, 24, 200, 134}, "Helv", 8, kAboutStyle, kFolderControls, {}},
}};

// Rounds a * b / c to the nearest integer, halves away from zero.
int MulDivRound(int a, int b, int c) {
    long long product = static_cast<long long>(a) * b;
    long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

constexpr int kHorizontalUnitsPerChar = 4;
constexpr int kVerticalUnitsPerChar = 8;

} // namespace

const DialogTemplate* FindDialogTemplate(int id) {
    for (const DialogTemplate& t : kTemplates)
        if (t.id == id)
            return &t;
    return nullptr;
}

const ControlTemplate* FindControl(const DialogTemplate& dialog, int id) {
    for (const ControlTemplate& c : dialog.controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

PixelRect DialogUnitsToPixels(const DialogRect& rect, const BaseUnits& units) {
    return {MulDivRound(rect.x, units.averageCharWidth, kHorizontalUnitsPerChar),
            MulDivRound(rect.y, units.charHeight, kVerticalUnitsPerChar),
            MulDivRound(rect.width, units.averageCharWidth, kHorizontalUnitsPerChar),
            MulDivRound(rect.height, units.charHeight, kVerticalUnitsPerChar)};
}

} // namespace resources
