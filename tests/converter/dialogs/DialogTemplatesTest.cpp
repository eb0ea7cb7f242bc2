// The dialog templates: both languages carry the same controls, with the
// texts and positions of each language, and dialog units become pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "resources/DialogTemplates.h"

using namespace resources;

namespace {

// Compares the built-in dialog templates with tables written out by hand, then checks rules that
// hold for each template whatever its contents. A template is looked up by its id, its controls
// are read in order or found by control id, and the two languages are checked side by side. The
// main dialog is compared row by row, so the order of the table matters as well as its values. The
// conversion from dialog units to pixels is checked apart from the templates, with base units
// given by the test.
struct Expected {
    int id;
    const char* english;
    const char* french;
    // Both rectangles are x, y, width and height in dialog units, measured from the dialog's own
    // corner.
    DialogRect englishRect;
    DialogRect frenchRect;
};

// The main dialog's controls in tab order.
const Expected kMainControls[] = {
    {kIdInsert, "&Insert", "&Ajouter", {160, 48, 50, 14}, {158, 47, 50, 14}},
    {kIdRemove, "&Remove", "&Enlever", {160, 70, 50, 14}, {158, 69, 50, 14}},
    {kIdNew, "&New", "&Nouveau", {160, 92, 50, 14}, {158, 91, 50, 14}},
    {kIdStart, "&Start", "&Démarrer", {160, 114, 50, 14}, {158, 113, 50, 14}},
    {kIdExit, "&Exit", "&Quitter", {160, 136, 50, 14}, {158, 135, 50, 14}},
    {kIdHelp, "Help", "Aide", {160, 161, 50, 14}, {158, 161, 50, 14}},
    {kIdStatic, "COMMANDS", "COMMANDES", {137, 37, 96, 147}, {136, 36, 92, 148}},
    {kIdStatic, "FILES TO CONVERT", "FICHIERS A CONVERTIR", {7, 7, 122, 177}, {7, 7, 122, 177}},
    {kIdFileList, "", "", {11, 18, 114, 131}, {11, 18, 114, 132}},
    {kIdFileProgress, "", "", {11, 153, 114, 11}, {11, 154, 114, 11}},
    {kIdRunProgress, "", "", {11, 167, 114, 11}, {11, 168, 114, 11}},
    {kIdFormatList, "", "", {137, 11, 96, 55}, {136, 11, 92, 55}},
    {kIdAbout, "About...", "A propos...", {160, 161, 50, 14}, {158, 161, 50, 14}},
};

bool SameRect(const DialogRect& a, const DialogRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(DialogTemplates, MainDialogInBothLanguages) {
    const DialogTemplate* english = FindDialogTemplate(kMainDialogEnglish);
    const DialogTemplate* french = FindDialogTemplate(kMainDialogFrench);
    // The lookup gives null for an unknown id, so the test has to stop here before the pointers
    // are used.
    ASSERT_TRUE(english && french);
    EXPECT_EQ(english->caption, "VideoCD DAT to MPEG-1 Conversion");
    EXPECT_EQ(french->caption, "Conversion VidéoCD DAT vers MPEG-1");
    EXPECT_TRUE(SameRect(english->rect, {0, 0, 240, 191}));
    EXPECT_TRUE(SameRect(french->rect, {0, 0, 235, 191}));
    // The sizes must match before the loop, which indexes both control lists by the table's row
    // number. A surplus control in either language also fails here.
    ASSERT_EQ(english->controls.size(), std::size(kMainControls));
    ASSERT_EQ(french->controls.size(), std::size(kMainControls));
    for (std::size_t i = 0; i < std::size(kMainControls); ++i) {
        const Expected& e = kMainControls[i];
        // Names the row in a failure message; rows without a text, such as the progress bars, give
        // an empty trace.
        SCOPED_TRACE(e.english);
        EXPECT_EQ(english->controls[i].id, e.id);
        EXPECT_EQ(french->controls[i].id, e.id);
        // The table holds no kinds, so this shows only that the languages agree with each other,
        // not which kind is right.
        EXPECT_EQ(english->controls[i].kind, french->controls[i].kind);
        EXPECT_EQ(english->controls[i].text, e.english);
        EXPECT_EQ(french->controls[i].text, e.french);
        EXPECT_TRUE(SameRect(english->controls[i].rect, e.englishRect));
        EXPECT_TRUE(SameRect(french->controls[i].rect, e.frenchRect));
    }
    // Copied into string views so that both sides have the same type and compare by content and
    // order.
    EXPECT_EQ(std::vector<std::string_view>(english->listItems.begin(), english->listItems.end()),
              (std::vector<std::string_view>{"MPEG-1 System (VCD)", "MPEG-1 Audio", "MPEG-1 Video",
                                             "MPEG-1 Audio and Video", "Matroska (MKV)"}));
    EXPECT_EQ(std::vector<std::string_view>(french->listItems.begin(), french->listItems.end()),
              (std::vector<std::string_view>{"MPEG-1 Système (VCD)", "MPEG-1 Audio", "MPEG-1 Vidéo",
                                             "MPEG-1 Audio et Vidéo", "Matroska (MKV)"}));
    // The five command buttons are drawn as default buttons.
    for (int id : {kIdInsert, kIdRemove, kIdNew, kIdStart, kIdExit})
        EXPECT_TRUE(FindControl(*english, id)->style & style::kDefault) << id;
    EXPECT_TRUE(FindControl(*english, kIdFileList)->style & style::kToggleSelect);
}

TEST(DialogTemplates, AboutBoxInBothLanguages) {
    const DialogTemplate* english = FindDialogTemplate(kAboutDialogEnglish);
    const DialogTemplate* french = FindDialogTemplate(kAboutDialogFrench);
    ASSERT_TRUE(english && french);
    EXPECT_EQ(english->caption, "About");
    EXPECT_EQ(french->caption, "A Propos");
    EXPECT_TRUE(SameRect(english->rect, {0, 0, 174, 246}));
    EXPECT_TRUE(SameRect(french->rect, {0, 0, 174, 259}));
    // Collects the labels in template order and leaves out other kinds of control, such as the OK
    // button. The views point into the template's texts, so the template must outlive the result.
    auto texts = [](const DialogTemplate& t) {
        std::vector<std::string_view> out;
        for (const ControlTemplate& c : t.controls)
            if (c.kind == ControlKind::Label)
                out.push_back(c.text);
        return out;
    };
    EXPECT_EQ(
        texts(*english),
        (std::vector<std::string_view>{
            "Video CD To MPEG-1 Converter", "Version 1.1",
            "This application converts VideoCD DAT files to:", "    - MPEG-1 System Video CD.",
            "    - MPEG-1 Audio stream.", "    - MPEG-1 Video stream.",
            "    - both MPEG-1 Audio and Video streams.", "To use it, you just have to :",
            "    - select Video CD DAT files in the MPEGAV directory.",
            "    - choose output format.", "    - Click on Start.."}));
    // French needs twelve labels against eleven in English, because the line about selecting files
    // is split in two. The two boxes therefore can't be compared control by control as the main
    // dialog is.
    EXPECT_EQ(
        texts(*french),
        (std::vector<std::string_view>{
            "Convertisseur de Vidéo CD à MPEG-1", "Version 1.1",
            "Ce logiciel convertit des fichiers VidéoCD DAT en:",
            "    - fichier MPEG-1 Système Vidéo CD.", "    - fichier MPEG-1 Audio.",
            "    - fichier MPEG-1 Vidéo.", "    - fichiers MPEG-1 Audio et Vidéo.",
            "Pour l'utiliser, il suffit de :", "    - sélectionner les fichiers Vidéo CD DAT ",
            "      dans le répertoire MPEGAV.", "    - choisir le format du fichier de sortie.",
            "    - clicker sur Démarrer."}));
    for (const DialogTemplate* t : {english, french}) {
        const ControlTemplate* ok = FindControl(*t, kIdOk);
        ASSERT_TRUE(ok);
        EXPECT_EQ(ok->text, "&OK");
        // Every control lies inside the box.
        for (const ControlTemplate& c : t->controls) {
            // Control positions count from the dialog's corner, so the limit is the width alone,
            // without the dialog's own x.
            EXPECT_LE(c.rect.x + c.rect.width, t->rect.width) << c.text;
            EXPECT_LE(c.rect.y + c.rect.height, t->rect.height) << c.text;
        }
    }
}

TEST(DialogTemplates, FolderLayout) {
    const DialogTemplate* folder = FindDialogTemplate(kFolderDialog);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->caption, "Directory");
    EXPECT_TRUE(SameRect(folder->rect, {36, 24, 200, 134}));
    EXPECT_EQ(folder->fontName, "Helv");
    std::vector<int> ids;
    for (const ControlTemplate& c : folder->controls)
        ids.push_back(c.id);
    // Compares the ids in template order, so moving a control fails here even if its id and
    // rectangle stay the same.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, -1, 1088, 1121, 1091, 1137}));
    EXPECT_TRUE(SameRect(FindControl(*folder, 1121)->rect, {7, 32, 132, 68}));
    // An id that belongs to no template gives null, which the other tests rely on when they assert
    // their pointers.
    EXPECT_EQ(FindDialogTemplate(4242), nullptr);
}

TEST(DialogUnits, QuarterOfTheWidthAndEighthOfTheHeight) {
    // The base units of an 8-point font of 6 by 13 pixels.
    BaseUnits units{6, 13};
    // Horizontal values are multiplied by 6 and divided by 4, vertical ones by 13 and divided by
    // 8: 160 * 6 / 4 = 240 and 48 * 13 / 8 = 78.
    PixelRect insert = DialogUnitsToPixels({160, 48, 50, 14}, units);
    EXPECT_EQ(insert.x, 240);
    EXPECT_EQ(insert.y, 78);
    EXPECT_EQ(insert.width, 75);
    EXPECT_EQ(insert.height, 23); // 22.75 rounds up
    // Position and size are rounded separately: y is 153 * 13 / 8 = 248.625, giving 249, and the
    // height is 11 * 13 / 8 = 17.875, giving 18.
    PixelRect bar = DialogUnitsToPixels({11, 153, 114, 11}, units);
    EXPECT_EQ(bar.x, 17);      // 16.5 rounds away from zero
    EXPECT_EQ(bar.y, 249);     // 248.6
    EXPECT_EQ(bar.height, 18); // 17.9
}

} // namespace

// Properties of every template, so that a slip in one cell of the tables
// above shows even where no row names it.
const int kAllTemplates[] = {kMainDialogEnglish, kMainDialogFrench, kAboutDialogEnglish,
                             kAboutDialogFrench, kFolderDialog};

TEST(DialogTemplates, EveryControlLiesInsideItsDialog) {
    for (int id : kAllTemplates) {
        const DialogTemplate* dialog = FindDialogTemplate(id);
        // A missing template ends the whole test, so those after it in the list are not checked in
        // that run.
        ASSERT_TRUE(dialog) << id;
        for (const ControlTemplate& c : dialog->controls) {
            SCOPED_TRACE(testing::Message()
                         << "template " << id << ", control " << c.id << " '" << c.text << "'");
            EXPECT_GE(c.rect.x, 0);
            EXPECT_GE(c.rect.y, 0);
            // A position may be 0, but a size of 0 would make the control invisible, so sizes must
            // be greater.
            EXPECT_GT(c.rect.width, 0);
            EXPECT_GT(c.rect.height, 0);
            EXPECT_LE(c.rect.x + c.rect.width, dialog->rect.width);
            // A drop-down list's height is its dropped height, which may
            // reach beyond the dialog; its closed field lies inside.
            if (c.kind != ControlKind::DropDownList)
                EXPECT_LE(c.rect.y + c.rect.height, dialog->rect.height);
            else
                EXPECT_LT(c.rect.y, dialog->rect.height);
        }
    }
}

TEST(DialogTemplates, BothLanguagesCarryTheSameControlIds) {
    // Ids that the program addresses, in tab order, with their kinds.
    auto addressed = [](int templateId) {
        // Controls with kIdStatic are left out because several share that id; the main dialog
        // alone has two. An unknown template gives an empty list instead of a failure.
        std::vector<std::pair<int, ControlKind>> ids;
        const DialogTemplate* dialog = FindDialogTemplate(templateId);
        if (dialog)
            for (const ControlTemplate& c : dialog->controls)
                if (c.id != kIdStatic)
                    ids.emplace_back(c.id, c.kind);
        return ids;
    };
    for (auto [english, french] : {std::pair{kMainDialogEnglish, kMainDialogFrench},
                                   std::pair{kAboutDialogEnglish, kAboutDialogFrench}}) {
        SCOPED_TRACE(english);
        // Two missing templates would give two empty lists, which compare as equal, so emptiness
        // has to be ruled out first.
        EXPECT_FALSE(addressed(english).empty());
        EXPECT_EQ(addressed(english), addressed(french));
    }
    // No id is used twice within a dialog.
    for (int id : kAllTemplates) {
        std::vector<std::pair<int, ControlKind>> ids = addressed(id);
        // adjacent_find sees only neighbours, so equal ids must first be brought together. Pairs
        // sort by id before kind, so an id used for two different kinds is found too.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids.end(),
                  std::adjacent_find(ids.begin(), ids.end(),
                                     [](auto& a, auto& b) { return a.first == b.first; }))
            << id;
    }
}
