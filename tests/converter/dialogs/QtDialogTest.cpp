// The real dialogs on Qt's offscreen platform: clicks on the real buttons,
// the real file, folder and message boxes answered by the test, real
// conversions through libsevrin.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "AboutDialog.h"
#include "ConverterApp.h"
#include "ConverterDialog.h"
#include "PathDialog.h"
#include "ProgramIcon.h"
#include "QtTexts.h"
#include "TemplateWidgets.h"
#include "resources/DialogTemplates.h"
#include "resources/Strings.h"
#include "sevrin/Escape.h"
#include "sevrin/Sevrin.h"

using namespace resources;

namespace {

constexpr int kEnglish = ravelin::kLanguageEnglish;
constexpr int kFrench = ravelin::kLanguageFrench;
// Interval of the timer in ModalAnswers and of the poll in ProgramStart. kGiveUpMs below is the
// patience of the tests: a window or dialog still open after 20 seconds is closed by force and
// counted as a failure.
constexpr int kPollMs = 5;
constexpr int kGiveUpMs = 20000;

QString Sample() {
    return QStringLiteral(RAVELIN_SAMPLES_DIR "/avseq01.dat");
}

// An unreadable file and an empty one both give an empty array, so two missing files would compare
// equal. Tests that compare an output with a reference therefore also check that one side is not
// empty.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers the modal windows that open, one after the other, in order.
class ModalAnswers {
public:
    using Answer = std::function<void(QWidget*)>;

    // Polling starts with construction, but the timer fires only while an event loop runs, which
    // includes the loop of a modal window. A test therefore queues its answers first and then
    // makes the click that opens the window, because that click does not return until the window
    // has been closed. Polling ends when the object goes out of scope.
    ModalAnswers() {
        timer_.setInterval(kPollMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    // Queues one answer for one window. Answers are used first in, first out, whatever kind of
    // window comes up, so they must be queued in the order in which the windows will open.
    void Then(Answer answer) { answers_.push_back(std::move(answer)); }
    // Run at every poll while no modal window waits.
    void WhileIdle(std::function<void()> watch) { watch_ = std::move(watch); }
    // An answer leaves the queue before it runs, so true means that as many windows opened as
    // answers were queued. It does not tell whether the answers did their work; a failed assertion
    // inside one reports that by itself.
    bool AllAnswered() const { return answers_.empty(); }

private:
    // The converter's own dialog does not count as a waiting window even when it is modal itself,
    // as it is under exec(). It is the thing under test, not a question to be answered.
    static bool NoneWaits() {
        QWidget* modal = QApplication::activeModalWidget();
        return !modal || dynamic_cast<CConverterDialog*>(modal);
    }

    void Poll() {
        if (NoneWaits()) {
            // Forgetting the last window here lets the same window object, shown a second time, be
            // answered as a new one.
            last_ = nullptr;
            // Qt does not run a timer's slot again while it is still running,
            // so the watch runs apart from the poll: a window that it opens
            // is then answered like any other.
            if (watch_)
                QTimer::singleShot(0, &timer_, [this] {
                    if (NoneWaits())
                        watch_();
                });
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        // One window gets one answer. While it is still closing, later polls see the same pointer
        // in last_ and must not spend the next answer on it, which is meant for the window after
        // it.
        if (modal != last_ && !answers_.empty()) {
            last_ = modal;
            // The answer is moved out and popped before it is called. If an assertion makes it
            // return early, it is gone from the queue, and the window it left open falls to the
            // waiting branch below.
            Answer answer = std::move(answers_.front());
            answers_.pop_front();
            answer(modal);
            return;
        }
        // A box that nobody answers, or that a failed answer left open, is
        // closed after a while: a fault fails the test instead of hanging it.
        if (modal != stuck_) {
            // First poll that finds this window without an answer: note it and start the clock.
            // Later polls find the same pointer and compare the elapsed time with kGiveUpMs.
            stuck_ = modal;
            stuckSince_.start();
        } else if (stuckSince_.elapsed() > kGiveUpMs) {
            ADD_FAILURE() << "unanswered " << modal->metaObject()->className() << " \""
                          << modal->windowTitle().toStdString() << "\"";
            // Cleared so that, if the window survives the attempt to close it, the next poll
            // starts a new wait instead of reporting a failure every 5 ms.
            stuck_ = nullptr;
            // A message box without a cancel or escape button ignores a request to close, so one
            // of its buttons is clicked. Other dialogs are rejected, which ends their exec(), and
            // a plain window is closed.
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box && !box->buttons().isEmpty())
                box->buttons().front()->click();
            else if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
    }

    QTimer timer_;
    std::deque<Answer> answers_;
    std::function<void()> watch_;
    // Guarded: a closed box may leave its address to the next one.
    QPointer<QWidget> last_;
    QPointer<QWidget> stuck_;
    QElapsedTimer stuckSince_;
};

// A failed ASSERT leaves this function and not the test that called it, so a missing or hidden
// widget is recorded as a failure and the test goes on. When the click opens a modal window, the
// function returns after that window is gone; for Start this means after the whole run and its
// summary box.
void Click(QWidget* widget) {
    ASSERT_TRUE(widget);
    ASSERT_TRUE(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton);
}

// Finds the standard button by its role, so it works in both languages whatever the button's text.
// The result is null when the dialog has no button box or the box has no such button.
QPushButton* ButtonOf(QWidget* dialog, QDialogButtonBox::StandardButton which) {
    auto* box = dialog->findChild<QDialogButtonBox*>();
    return box ? box->button(which) : nullptr;
}

// What a message box showed, copied out while it was open. The default icon differs from the
// Information and Warning icons the tests expect, so a box that did not appear cannot pass for one
// that did.
struct Summary {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Makes an answer that copies the box's texts and icon into the caller's Summary, then closes the
// box. The answer keeps a reference and runs later, from the poll, so the Summary must still exist
// when the box opens.
ModalAnswers::Answer ReadAndClose(Summary& into) {
    return [&into](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box) << modal->metaObject()->className();
        // All three values are read before the click, since the box may be destroyed as soon as
        // its event loop ends.
        into.caption = box->windowTitle();
        into.text = box->text();
        into.icon = box->icon();
        // A box without an OK button is closed with No, the answer that agrees to nothing.
        QPushButton* ok = qobject_cast<QPushButton*>(box->button(QMessageBox::Ok));
        if (!ok)
            ok = qobject_cast<QPushButton*>(box->button(QMessageBox::No));
        QTest::mouseClick(ok, Qt::LeftButton);
    };
}

// Makes an answer that steers the folder dialog to the given folder and accepts it with Open. The
// folder is captured by value because the answer runs later; a title pointer, when given, must
// stay valid until then.
ModalAnswers::Answer ChooseFolder(const QString& folder, QString* title = nullptr) {
    return [folder, title](QWidget* modal) {
        auto* dialog = dynamic_cast<CPathDialog*>(modal);
        ASSERT_TRUE(dialog) << modal->metaObject()->className();
        if (title)
            *title = dialog->windowTitle();
        dialog->setDirectory(folder);
        QTest::mouseClick(ButtonOf(dialog, QDialogButtonBox::Open), Qt::LeftButton);
    };
}

// Yes to a question box.
ModalAnswers::Answer AnswerYes() {
    return [](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box) << modal->metaObject()->className();
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    };
}

bool WriteBigDat(const QString& path, int copies);

// Gives each test a temporary folder of its own, which is also the user's configuration folder, so
// that the profile ravelin.ini is read and written there and not in the real one. Sources go by
// habit into its "in" folder and results into "out". The dialog under test is opened without
// exec(), so the test keeps control and drives it by events.
class QtDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        // Must be set before a dialog is made, since the dialog finds its profile through it. The
        // variable outlives the test, but the next SetUp overwrites it with its own folder.
        ASSERT_EQ(::setenv("XDG_CONFIG_HOME", qPrintable(home_.path()), 1), 0);
        QDir(home_.path()).mkpath(QStringLiteral("out"));
        QDir(home_.path()).mkpath(QStringLiteral("in"));
        oldCurrent_ = QDir::currentPath();
    }
    // Choosing a folder in the folder dialog makes it the current folder of the whole process,
    // usually one inside home_. Going back here, before home_ is destroyed and deletes its tree,
    // keeps the next test from starting in a folder that no longer exists.
    void TearDown() override { QDir::setCurrent(oldCurrent_); }

    QString Path(const QString& name) const { return home_.filePath(name); }
    // Replaces the whole profile. Call it before Open() or before the program starts, so that the
    // dialog finds these settings.
    void WriteProfile(const QString& text) {
        QFile file(Path(QStringLiteral("ravelin.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    QString Profile() { return QString::fromUtf8(ReadAll(Path(QStringLiteral("ravelin.ini")))); }

    // Shows the dialog and waits until the window system has exposed it; before that, clicks,
    // focus and geometry cannot be relied on. If the wait runs out the failure is recorded, and
    // the dialog is returned all the same.
    std::unique_ptr<CConverterDialog> Open(int language) {
        auto dialog = std::make_unique<CConverterDialog>(dialogs::ProgramIcon(), language);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    QTemporaryDir home_;
    QString oldCurrent_;
};

// Looks a control up by the object name derived from its resource number. The result is null when
// no such child exists or when it is not of the type T, so asking for the wrong type looks the
// same as a missing control.
template <typename T = QWidget> T* ControlOf(QWidget* dialog, int id) {
    return dialog->findChild<T*>(dialogs::ControlName(id));
}

// The texts as the list holds them, top to bottom. These are display texts: a path with control
// characters appears here in its escaped spelling, not as the file is named.
std::vector<QString> Entries(QWidget* dialog) {
    std::vector<QString> entries;
    auto* list = ControlOf<QListWidget>(dialog, kIdFileList);
    for (int i = 0; i < list->count(); ++i)
        entries.push_back(list->item(i)->text());
    return entries;
}

// The click goes to the viewport because the entries are drawn there and visualItemRect() gives
// its coordinates. The entry must be scrolled into view, otherwise the point lies outside the
// visible part.
void ClickEntry(QWidget* dialog, int position) {
    auto* list = ControlOf<QListWidget>(dialog, kIdFileList);
    QRect rect = list->visualItemRect(list->item(position));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

class LanguageTest : public QtDialogTest, public ::testing::WithParamInterface<int> {};

TEST_P(LanguageTest, MainDialogFromItsTemplate) {
    int language = GetParam();
    auto dialog = Open(language);
    const DialogTemplate* t =
        FindDialogTemplate(language == kFrench ? kMainDialogFrench : kMainDialogEnglish);
    EXPECT_EQ(dialog->windowTitle(), dialogs::FromUtf8(t->caption));
    EXPECT_FALSE(dialog->windowIcon().isNull());
    // The template measures in dialog units, which depend on the font. Converting with the
    // dialog's actual font makes the expected pixel values right whatever font the machine
    // provides.
    BaseUnits units = dialogs::BaseUnitsOf(dialog->font());
    PixelRect frame = DialogUnitsToPixels(t->rect, units);
    EXPECT_EQ(dialog->size(), QSize(frame.width, frame.height));

    std::vector<QWidget*> focusOrder;
    for (const ControlTemplate& c : t->controls) {
        if (c.id == kIdStatic)
            continue;
        QWidget* widget = ControlOf(dialog.get(), c.id);
        ASSERT_TRUE(widget) << c.id;
        PixelRect p = DialogUnitsToPixels(c.rect, units);
        // Position and width are compared but not the height, so a control may be taller or lower
        // than its template says without failing here.
        EXPECT_EQ(widget->pos(), QPoint(p.x, p.y)) << c.id;
        EXPECT_EQ(widget->width(), p.width) << c.id;
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), dialogs::FromUtf8(c.text));
        }
        // Help has a place in the template but stays hidden, so it is left out of the expected
        // order.
        if (c.style & style::kTabStop && c.id != kIdHelp)
            focusOrder.push_back(widget);
    }
    // The tab order is the template's order.
    for (std::size_t i = 1; i < focusOrder.size(); ++i) {
        // Qt's focus chain also holds widgets that take no focus and inner parts of compound
        // controls. The loop passes over the first kind; the check below accepts the second, where
        // the widget found contains the expected one or lies inside it, and also accepts Help
        // standing between two controls.
        QWidget* next = focusOrder[i - 1]->nextInFocusChain();
        while (next && next->focusPolicy() == Qt::NoFocus)
            next = next->nextInFocusChain();
        EXPECT_TRUE(next == focusOrder[i] || next == ControlOf(dialog.get(), kIdHelp) ||
                    next->isAncestorOf(focusOrder[i]) || focusOrder[i]->isAncestorOf(next))
            << i;
    }
    // Idle with an empty list; Help hidden and disabled; the first format.
    for (int id : {kIdRemove, kIdNew, kIdStart})
        EXPECT_FALSE(ControlOf(dialog.get(), id)->isEnabled()) << id;
    for (int id : {kIdInsert, kIdExit, kIdFormatList, kIdAbout, kIdFileList})
        EXPECT_TRUE(ControlOf(dialog.get(), id)->isEnabled()) << id;
    EXPECT_FALSE(ControlOf(dialog.get(), kIdHelp)->isVisible());
    EXPECT_FALSE(ControlOf(dialog.get(), kIdHelp)->isEnabled());
    EXPECT_TRUE(ControlOf(dialog.get(), kIdAbout)->isVisible());
    auto* formats = ControlOf<QComboBox>(dialog.get(), kIdFormatList);
    // The four streams first, then the film.
    ASSERT_EQ(formats->count(), 5);
    // The film comes last, so that the indexes 0 to 3 stay the stream formats. FormatTest relies
    // on this: it uses the index as the mode and expects the same number in the profile.
    EXPECT_EQ(formats->itemText(4), QStringLiteral("Matroska (MKV)"));
    EXPECT_EQ(formats->currentIndex(), 0);
    EXPECT_EQ(formats->currentText(), language == kFrench ? QStringLiteral("MPEG-1 Système (VCD)")
                                                          : QStringLiteral("MPEG-1 System (VCD)"));
    for (int bar : {kIdFileProgress, kIdRunProgress}) {
        EXPECT_EQ(ControlOf<QProgressBar>(dialog.get(), bar)->maximum(), 100);
        EXPECT_EQ(ControlOf<QProgressBar>(dialog.get(), bar)->value(), 0);
    }
}

TEST_P(LanguageTest, InsertThroughTheFileDialog) {
    int language = GetParam();
    QDir in(Path(QStringLiteral("in")));
    for (const char* name : {"B.DAT", "a.dat"})
        ASSERT_TRUE(QFile::copy(Sample(), in.filePath(QLatin1String(name))));
    // The folder in the profile is where the file dialog must open, which the comparison of folder
    // with in.path() checks further down. It is stored with a slash at its end, while QDir gives
    // the path without one.
    WriteProfile(QStringLiteral("[Options]\nSource=%1/\n").arg(in.path()));
    auto dialog = Open(language);

    ModalAnswers answers;
    QString title, folder;
    QStringList filters;
    // Everything is read inside the answer because the file dialog exists only while it is open.
    // The comparisons that depend on the language follow after the click.
    answers.Then([&](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(files);
        title = files->windowTitle();
        folder = files->directory().path();
        filters = files->nameFilters();
        EXPECT_TRUE(files->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(files->fileMode(), QFileDialog::ExistingFiles);
        // This is the object name of the name field in Qt's own file dialog, which is why the
        // native one must be switched off. Quoted names separated by a space select several files
        // at once.
        files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QStringLiteral("\"B.DAT\" \"a.dat\""));
        Click(ButtonOf(files, QDialogButtonBox::Open));
    });
    Click(ControlOf(dialog.get(), kIdInsert));
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(title, language == kFrench
                         ? QStringLiteral("Ajouter des flux VidéoCD DAT à convertir")
                         : QStringLiteral("Add VideoCD DAT files to convert"));
    EXPECT_EQ(folder, in.path());
    EXPECT_EQ(
        filters,
        language == kFrench
            ? QStringList({"Fichiers DAT (*.dat)",
                           "Images de disque (*.cue *.toc *.nrg *.ccd *.mds *.chd *.bin *.img *.mdf)",
                           "Tout fichier (*)"})
            : QStringList({"DAT Files (*.dat)",
                           "Disc images (*.cue *.toc *.nrg *.ccd *.mds *.chd *.bin *.img *.mdf)",
                           "All Files (*)"}));
    // Full paths, case kept, sorted ignoring case.
    EXPECT_EQ(Entries(dialog.get()),
              (std::vector<QString>{in.filePath("a.dat"), in.filePath("B.DAT")}));
    EXPECT_TRUE(Profile().contains(QStringLiteral("Source=%1/").arg(in.path())));
    for (int id : {kIdRemove, kIdNew, kIdStart})
        EXPECT_TRUE(ControlOf(dialog.get(), id)->isEnabled()) << id;
}

TEST_P(LanguageTest, AboutBoxFromTheButton) {
    int language = GetParam();
    auto dialog = Open(language);
    ModalAnswers answers;
    QString title;
    QStringList lines;
    answers.Then([&](QWidget* modal) {
        ASSERT_TRUE(dynamic_cast<CAboutDialog*>(modal));
        title = modal->windowTitle();
        for (QLabel* label : modal->findChildren<QLabel*>()) {
            if (label->text().isEmpty())
                continue;
            lines << label->text();
            // Every line is shown whole, inside the box.
            EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
            EXPECT_LE(label->geometry().right(), modal->width()) << label->text().toStdString();
            // Inside the frame, the text keeps as clear of its right edge as
            // of its left one.
            auto* frame = modal->findChild<QGroupBox*>();
            ASSERT_TRUE(frame);
            if (frame->geometry().contains(label->geometry())) {
                // QRect::right() is the last column inside, hence the 1 added. With a frame at x
                // 10 and 200 wide, right() is 209; a label at x 20 stands 10 clear of the left
                // edge, so its text must end at 209 + 1 - 10 = 200 or before.
                EXPECT_LE(label->x() + label->sizeHint().width(),
                          frame->geometry().right() + 1 - (label->x() - frame->x()))
                    << label->text().toStdString();
            }
        }
        QPushButton* ok = nullptr;
        // The button is found by its text, mnemonic sign included. If no button matches, ok stays
        // null and Click() reports it.
        for (QPushButton* b : modal->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("&OK"))
                ok = b;
        Click(ok);
    });
    Click(ControlOf(dialog.get(), kIdAbout));
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(title, language == kFrench ? QStringLiteral("A Propos") : QStringLiteral("About"));
    EXPECT_TRUE(lines.contains(language == kFrench
                                   ? QStringLiteral("Convertisseur de Vidéo CD à MPEG-1")
                                   : QStringLiteral("Video CD To MPEG-1 Converter")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Version 1.1")));
    // Counts the labels that have text, so a line added to or taken from the box in either
    // language has to be reflected here.
    EXPECT_EQ(lines.size(), language == kFrench ? 12 : 11);
}

TEST_P(LanguageTest, FolderDialogChoosesAFolder) {
    int language = GetParam();
    // Must live as long as the dialog is used, since the check of the Cancel button below depends
    // on Qt's own texts being translated at that time.
    dialogs::QtTexts qtTexts(language);
    QDir out(Path(QStringLiteral("out")));
    CPathDialog dialog(nullptr, out.path().toStdString(), language);
    EXPECT_EQ(dialog.windowTitle(), language == kFrench
                                        ? QStringLiteral("Choix du répertoire de destination")
                                        : QStringLiteral("Destination path choice"));
    EXPECT_EQ(dialog.directory().path(), out.path());
    EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
    ModalAnswers answers;
    answers.Then([&](QWidget* modal) {
        // The modal window must be the very dialog made above, shown by Show() and not through
        // some copy or helper window.
        EXPECT_EQ(modal, &dialog);
        EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("fileNameEdit"))->isVisible());
        EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("fileTypeCombo"))->isVisible());
        // The folder box keeps the width the hidden fields leave, so that it
        // shows the whole path.
        auto* lookIn = dialog.findChild<QComboBox*>(QStringLiteral("lookInCombo"));
        ASSERT_TRUE(lookIn);
        EXPECT_GT(lookIn->width(), dialog.width() / 2);
        // Qt's own buttons speak the language too, where its translation is
        // installed.
        if (qtTexts.Loaded()) {
            EXPECT_EQ(ButtonOf(&dialog, QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
                      QStringLiteral("Annuler"));
        }
        Click(ButtonOf(&dialog, QDialogButtonBox::Open));
    });
    EXPECT_EQ(dialog.Show(), CPathDialog::kResultOk);
    // The chosen folder carries a slash at its end so that file names can be appended to it, while
    // the process's current folder is reported without one. Accepting the dialog must set both.
    EXPECT_EQ(dialog.ChosenFolder(), out.path().toStdString() + "/");
    EXPECT_EQ(QDir::currentPath(), out.path());
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, LanguageTest, ::testing::Values(kEnglish, kFrench),
                         [](const auto& info) {
                             return std::string(info.param == kFrench ? "French" : "English");
                         });

TEST_F(QtDialogTest, FolderDialogRootMissingFolderAndCancel) {
    ASSERT_TRUE(QDir::setCurrent(Path(QStringLiteral("in"))));
    {
        // A folder that does not exist opens the current one.
        CPathDialog dialog(nullptr, Path(QStringLiteral("gone")).toStdString(), kEnglish);
        EXPECT_EQ(dialog.directory().path(), Path(QStringLiteral("in")));
        ModalAnswers answers;
        answers.Then(ChooseFolder(QStringLiteral("/")));
        EXPECT_EQ(dialog.Show(), CPathDialog::kResultOk);
        // The root already ends in a slash and must not get a second one: "/" and not "//".
        EXPECT_EQ(dialog.ChosenFolder(), "/");
        EXPECT_EQ(QDir::currentPath(), QStringLiteral("/"));
    }
    {
        CPathDialog dialog(nullptr, "", kEnglish);
        // The block above has left the process in "/", so the dialog given an empty folder is
        // expected to open there.
        EXPECT_EQ(dialog.directory().path(), QStringLiteral("/"));
        ModalAnswers answers;
        answers.Then([&](QWidget*) { Click(ButtonOf(&dialog, QDialogButtonBox::Cancel)); });
        EXPECT_EQ(dialog.Show(), CPathDialog::kResultCancel);
        // Cancel leaves the chosen folder empty, so a caller cannot mistake the folder that was
        // merely displayed for a choice.
        EXPECT_EQ(dialog.ChosenFolder(), "");
    }
}

// A chosen folder that cannot be made current: the user is told and no run
// starts (the outputs would go where "Destination" does not say).
TEST_F(QtDialogTest, AFolderThatCannotBeMadeCurrentStartsNoRun) {
    QDir in(Path(QStringLiteral("in")));
    QString locked = Path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(QFile::copy(Sample(), in.filePath(QStringLiteral("a.dat"))));
    // Search permission taken away; root keeps it, so the test drops its
    // effective user while the folder is chosen.
    ASSERT_EQ(0, ::chmod(qPrintable(locked), 0600));
    ASSERT_EQ(0, ::chmod(qPrintable(home_.path()), 0755));
    const bool root = ::geteuid() == 0;
    auto dialog = Open(kEnglish);
    ASSERT_EQ(dialog->AddFiles({in.filePath(QStringLiteral("a.dat"))}), 1);
    ModalAnswers answers;
    Summary told;
    // The user is lowered as late as possible, just before Open is clicked, since the change of
    // folder happens in that click. Only the effective user changes, so the process can take root
    // back afterwards.
    answers.Then([&](QWidget* modal) {
        if (root) {
            ASSERT_EQ(0, ::seteuid(65534));
        }
        ChooseFolder(locked)(modal);
    });
    // The error box opens after the change of folder has failed, so this is the first moment to
    // become root again before anything else runs.
    answers.Then([&](QWidget* modal) {
        if (root) {
            ASSERT_EQ(0, ::seteuid(0));
        }
        ReadAndClose(told)(modal);
    });
    Click(ControlOf(dialog.get(), kIdStart));
    // Repeated in case the error box did not open and its answer did not run; otherwise the rest
    // of the tests would go on with the lowered user. When root is already back, it changes
    // nothing.
    if (root) {
        ASSERT_EQ(0, ::seteuid(0));
    }
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(told.text.startsWith(QStringLiteral("Cannot change to the folder ") + locked))
        << told.text.toStdString();
    EXPECT_TRUE(told.text.endsWith(QStringLiteral(": Permission denied")))
        << told.text.toStdString();
    // Both the run record and the disk are checked: no run was started, and no output was written
    // into the folder.
    EXPECT_FALSE(dialog->LastRun().started);
    EXPECT_FALSE(QFile::exists(locked + QStringLiteral("/a.mpg")));
    EXPECT_NE(QDir::currentPath(), locked);
    ::chmod(qPrintable(locked), 0700);
}

// The list elides each path in the middle, so that every entry shows its
// file name, and the tip holds the whole path.
TEST_F(QtDialogTest, LongPathsShowTheirFileName) {
    auto dialog = Open(kEnglish);
    QDir in(Path(QStringLiteral("in")));
    QString deep = in.filePath(QString(120, QLatin1Char('d')));
    ASSERT_TRUE(QDir().mkpath(deep));
    QString file = deep + QStringLiteral("/AVSEQ01.DAT");
    ASSERT_TRUE(QFile::copy(Sample(), file));
    ASSERT_EQ(dialog->AddFiles({file}), 1);
    auto* list = ControlOf<QListWidget>(dialog.get(), kIdFileList);
    EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle);
    EXPECT_EQ(list->item(0)->toolTip(), file);
    // Lets the pending layout and resize events run, so that the list has its final width before
    // entries are measured.
    QApplication::processEvents();
    // The entry is no wider than the list, and its folder is cut first.
    EXPECT_LE(list->visualItemRect(list->item(0)).width(), list->viewport()->width());
    // The text as it is drawn, after shortening; the item itself still holds the full path. It
    // must keep the file name at its end and yet be shorter than the path.
    QString shown = dialog->ShownEntryText(0);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/AVSEQ01.DAT"))) << shown.toStdString();
    EXPECT_LT(shown.size(), file.size());
}

// The window can be made larger than its template: the list and its frame
// grow, the bars follow the bottom, the commands the right side. Entries are
// cut at their folder first, so that the names of two discs in one long
// folder, and their tracks, can be read.
TEST_F(QtDialogTest, TheListGrowsWithTheWindowAndEntriesLoseTheirFolderFirst) {
    auto dialog = Open(kEnglish);
    const QString folder = QStringLiteral("/media/") + QString(90, QLatin1Char('f'));
    // The same separator that stands between an image's path and its track's name in real entries.
    const QString dot = QStringLiteral(" \u00b7 ");
    const QStringList entries = {folder + "/movie-cd1.cue" + dot + "AVSEQ01",
                                 folder + "/movie-cd2.cue" + dot + "AVSEQ01"};
    // Entries are put in directly, without the checks of AddFiles(), so these discs need not exist
    // on disk.
    for (int i = 0; i < 2; ++i)
        dialog->InsertEntry(i, sevrin::sources::DatFileEntry(entries[i].toStdString()));
    QApplication::processEvents();
    for (int i = 0; i < 2; ++i) {
        const QString shown = dialog->ShownEntryText(i);
        // The text after the folder, such as "/movie-cd1.cue" with its track, must be complete.
        // Together with the start "/me" and the ellipsis character this shows that the cut falls
        // inside the run of f's and nowhere else.
        EXPECT_TRUE(shown.endsWith(entries[i].mid(folder.size()))) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("/me"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    }

    std::map<int, QRect> before;
    for (int id : {kIdFileList, kIdFileProgress, kIdRunProgress, kIdStart, kIdFormatList})
        before[id] = ControlOf(dialog.get(), id)->geometry();
    const QSize small = dialog->size();
    // The template's size is the smallest allowed, so no control can be squeezed below its
    // designed place. It also makes the return to this size at the end of the test possible.
    EXPECT_EQ(dialog->minimumSize(), small);
    dialog->resize(1600, 600);
    QApplication::processEvents();
    ASSERT_EQ(dialog->size(), QSize(1600, 600));
    // How much the window gained in each direction. From 500 by 300, for example, it would be 1100
    // and 300: the list gets 1100 wider and 300 taller, the bars move 300 down, and Start moves
    // 1100 to the right.
    const QPoint grown(1600 - small.width(), 600 - small.height());
    const QRect list = ControlOf(dialog.get(), kIdFileList)->geometry();
    EXPECT_EQ(list, before[kIdFileList].adjusted(0, 0, grown.x(), grown.y()));
    for (int bar : {kIdFileProgress, kIdRunProgress}) {
        const QRect rect = ControlOf(dialog.get(), bar)->geometry();
        EXPECT_EQ(rect.topLeft(), before[bar].topLeft() + QPoint(0, grown.y())) << bar;
        EXPECT_EQ(rect.width(), list.width()) << bar;
        EXPECT_GT(rect.top(), list.bottom()) << bar;
    }
    for (int id : {kIdStart, kIdFormatList})
        EXPECT_EQ(ControlOf(dialog.get(), id)->geometry(), before[id].translated(grown.x(), 0))
            << id;
    for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible()) {
            EXPECT_TRUE(dialog->rect().contains(child->geometry()))
                << child->objectName().toStdString();
        }
    }
    // Wide enough, entries show whole.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(dialog->ShownEntryText(i), entries[i]);

    // Going back to the first size must restore each of the recorded rectangles exactly, so that
    // resizing back and forth does not let the controls drift.
    dialog->resize(small);
    QApplication::processEvents();
    for (const auto& [id, rect] : before)
        EXPECT_EQ(ControlOf(dialog.get(), id)->geometry(), rect) << id;
}

// Return during a run does nothing: only button 2 clicked, Escape or closing
// the window cancels. With Start disabled it does nothing either.
TEST_F(QtDialogTest, ReturnNeverCancelsARun) {
    QDir in(Path(QStringLiteral("in")));
    QDir out(Path(QStringLiteral("out")));
    QString source = in.filePath(QStringLiteral("big.dat"));
    ASSERT_TRUE(WriteBigDat(source, 20));
    auto dialog = Open(kEnglish);
    // An empty list: Start is disabled, Return on Insert opens nothing.
    {
        // If Return did open a window, the test would stand still in that window's event loop.
        // This answer closes it and leaves a mark instead. The object ends with the block, so its
        // unused answer cannot take a window of the run below.
        ModalAnswers guard;
        bool opened = false;
        guard.Then([&](QWidget* modal) {
            opened = true;
            ButtonOf(modal, QDialogButtonBox::Cancel)->click();
        });
        auto* insert = ControlOf(dialog.get(), kIdInsert);
        insert->setFocus();
        QTest::keyClick(insert, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_FALSE(opened);
    }

    ASSERT_EQ(dialog->AddFiles({source}), 1);
    auto* fileBar = ControlOf<QProgressBar>(dialog.get(), kIdFileProgress);
    ModalAnswers answers;
    Summary summary;
    int pressed = 0;
    answers.Then(ChooseFolder(out.path()));
    answers.Then(ReadAndClose(summary));
    answers.WhileIdle([&] {
        // Waiting for the bar to leave 0 makes sure that the conversion is really under way. The
        // keys are then pressed at up to three different polls, both on the focused widget and on
        // button 2, where a plain dialog would take Enter as a click on Cancel.
        if (pressed < 3 && dialog->Running() && fileBar->value() > 0) {
            ++pressed;
            // No widget has the focus when no window is active, so the dialog itself takes the key
            // then.
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : dialog.get(), Qt::Key_Return);
            QTest::keyClick(ControlOf(dialog.get(), kIdExit), Qt::Key_Enter);
        }
    });
    Click(ControlOf(dialog.get(), kIdStart));
    // Proves that keys were pressed while the run was going. Without it, a run too short to be
    // caught would pass the test without testing anything.
    EXPECT_GT(pressed, 0);
    EXPECT_EQ(summary.caption, QStringLiteral("Conversion passed."));
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("big.mpg"))));
}

TEST_F(QtDialogTest, ListCommandsByClicks) {
    QDir in(Path(QStringLiteral("in")));
    QStringList files;
    for (int i = 0; i < 5; ++i) {
        files << in.filePath(QStringLiteral("%1.dat").arg(i));
        ASSERT_TRUE(QFile::copy(Sample(), files.back()));
    }
    auto dialog = Open(kEnglish);
    EXPECT_EQ(dialog->AddFiles(files), 5);
    // The clicks add up without a modifier key: entries 1, 3 and 4 are selected. Entry 0 is then
    // clicked twice and ends unselected, so Remove leaves entries 0 and 2.
    for (int position : {1, 3, 4})
        ClickEntry(dialog.get(), position);
    // A second click toggles an entry back.
    ClickEntry(dialog.get(), 0);
    ClickEntry(dialog.get(), 0);
    Click(ControlOf(dialog.get(), kIdRemove));
    EXPECT_EQ(Entries(dialog.get()), (std::vector<QString>{files[0], files[2]}));
    Click(ControlOf(dialog.get(), kIdNew));
    EXPECT_TRUE(Entries(dialog.get()).empty());
    for (int id : {kIdRemove, kIdNew, kIdStart})
        EXPECT_FALSE(ControlOf(dialog.get(), id)->isEnabled()) << id;
}

// Enter on a button clicks that button; elsewhere it is Start, the
// dialog's OK command.
TEST_F(QtDialogTest, EnterClicksTheFocusedButtonElseStart) {
    auto dialog = std::make_unique<CConverterDialog>(dialogs::ProgramIcon(), kEnglish);
    // The dialog is made here rather than by Open() so that the file is in the list before the
    // window first shows. Start is then enabled from the beginning, and the opening focus is
    // judged with a filled list.
    ASSERT_EQ(dialog->AddFiles({Sample()}), 1);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // The dialog opens with the focus on its first control.
    EXPECT_EQ(dialog->focusWidget(), ControlOf(dialog.get(), kIdInsert));
    ModalAnswers answers;
    QStringList opened;
    // One answer serves both windows. It records which kind came up, so the order in opened shows
    // that Return on the list led to Start's folder dialog and Return on Insert to the file
    // dialog.
    auto cancel = [&](QWidget* modal) {
        opened << (dynamic_cast<CPathDialog*>(modal) ? QStringLiteral("folder")
                                                     : QStringLiteral("files"));
        ButtonOf(modal, QDialogButtonBox::Cancel)->click();
    };
    answers.Then(cancel);
    answers.Then(cancel);
    auto* list = ControlOf(dialog.get(), kIdFileList);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    auto* insert = ControlOf(dialog.get(), kIdInsert);
    insert->setFocus();
    QTest::keyClick(insert, Qt::Key_Return);
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(opened, QStringList({QStringLiteral("folder"), QStringLiteral("files")}));
}

TEST_F(QtDialogTest, CommandLineAndDroppedFilesAreInsertedAsInsertDoes) {
    QDir in(Path(QStringLiteral("in")));
    ASSERT_TRUE(QFile::copy(Sample(), in.filePath(QStringLiteral("AVSEQ01.DAT"))));
    ASSERT_TRUE(QFile::copy(Sample(), in.filePath(QStringLiteral("avseq02.dat"))));
    ASSERT_TRUE(QDir::setCurrent(in.path()));
    auto dialog = Open(kEnglish);
    // Relative names become full paths; missing files, folders, devices
    // that are no drive and pipes are left out, and one box says why.
    ASSERT_EQ(0, ::mkfifo(qPrintable(in.filePath(QStringLiteral("pipe.dat"))), 0600));
    const bool device = ::mknod(qPrintable(in.filePath(QStringLiteral("zero"))), S_IFCHR | 0600,
                                makedev(1, 5)) == 0;
    {
        ModalAnswers answers;
        Summary box;
        answers.Then(ReadAndClose(box));
        // The result is the number of entries added and not the number of names given: of these
        // names, the DAT file alone is taken. The complaints are gathered into one box, in the
        // order of the arguments.
        EXPECT_EQ(dialog->AddFiles({QStringLiteral("AVSEQ01.DAT"), QStringLiteral("nothing.dat"),
                                    in.path(), QStringLiteral("pipe.dat"), QStringLiteral("zero")}),
                  1);
        EXPECT_TRUE(answers.AllAnswered());
        EXPECT_EQ(box.caption, QStringLiteral("Ravelin"));
        QStringList expected = {QStringLiteral("Not added:"),
                                in.filePath(QStringLiteral("nothing.dat")) + ": does not exist",
                                in.path() + ": is a folder, not a source",
                                in.filePath(QStringLiteral("pipe.dat")) +
                                    ": is not a regular file (a pipe or a socket)"};
        if (device)
            expected << in.filePath(QStringLiteral("zero")) +
                            ": is a device that is not a disc drive";
        EXPECT_EQ(box.text.split(QLatin1Char('\n')), expected);
    }
    EXPECT_TRUE(ControlOf(dialog.get(), kIdStart)->isEnabled());

    QMimeData data;
    // One new file and one that is already in the list. The list must end with two entries: the
    // new one joins and the other is not repeated.
    data.setUrls({QUrl::fromLocalFile(in.filePath(QStringLiteral("avseq02.dat"))),
                  QUrl::fromLocalFile(in.filePath(QStringLiteral("AVSEQ01.DAT")))});
    QPoint at = dialog->rect().center();
    // The events are made by hand and sent to the dialog, first the entering and then the drop, as
    // a real drag would deliver them. Accepting the first is what lets a real drop follow.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(dialog.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(dialog.get(), &drop);
    EXPECT_EQ(Entries(dialog.get()),
              (std::vector<QString>{in.filePath("AVSEQ01.DAT"), in.filePath("avseq02.dat")}));
    auto* list = ControlOf<QListWidget>(dialog.get(), kIdFileList);
    EXPECT_EQ(list->item(1)->toolTip(), in.filePath("avseq02.dat"));
}

TEST_F(QtDialogTest, ExitEscapeAndCloseEndTheDialog) {
    for (int way = 0; way < 3; ++way) {
        CConverterDialog dialog(dialogs::ProgramIcon(), kEnglish);
        // Queued before exec() and run by its event loop, since exec() does not return until the
        // dialog has ended.
        QTimer::singleShot(0, &dialog, [&] {
            if (way == 0)
                Click(ControlOf(&dialog, kIdExit));
            else if (way == 1)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
        });
        // If the chosen way does not end the dialog, this ends it with a result other than
        // Rejected, so the test fails instead of hanging. The timer belongs to the dialog and is
        // dropped with it.
        QTimer::singleShot(kGiveUpMs, &dialog, [&] { dialog.done(42); });
        EXPECT_EQ(dialog.exec(), QDialog::Rejected) << way;
    }
}

// One real conversion of the sample per format, compared with what the
// library writes when called directly.
struct FormatCase {
    int mode;
    std::vector<const char*> extensions;
};

class FormatTest : public QtDialogTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTest, ConvertsTheSampleThroughTheDialog) {
    const FormatCase& c = GetParam();
    QDir in(Path(QStringLiteral("in")));
    QDir out(Path(QStringLiteral("out")));
    QDir reference(Path(QStringLiteral("reference")));
    ASSERT_TRUE(reference.mkpath(QStringLiteral(".")));
    // Upper case on purpose: the entry must keep it to name the file.
    QString source = in.filePath(QStringLiteral("AVSEQ01.DAT"));
    ASSERT_TRUE(QFile::copy(Sample(), source));
    // The stem of the reference files, without an extension: the extraction call gets the full
    // name with ".mpg", while the demultiplexing call gets the stem and adds ".abs" or ".vbs"
    // itself.
    std::string base = reference.filePath(QStringLiteral("AVSEQ01")).toStdString();
    if (c.mode == 0)
        ASSERT_EQ(
            MCDDLL_MPEG1VCDSysExtractFromFile(source.toUtf8(), (base + ".mpg").c_str(), nullptr),
            1);
    else
        ASSERT_EQ(MCDDLL_MPEG1VCDDemuxFromFile(source.toUtf8(), base.c_str(), nullptr,
                                               c.mode == 3 ? 0 : c.mode),
                  1);

    auto dialog = Open(kEnglish);
    ASSERT_EQ(dialog->AddFiles({source}), 1);
    ControlOf<QComboBox>(dialog.get(), kIdFormatList)->setCurrentIndex(c.mode);
    ModalAnswers answers;
    Summary summary;
    QString folderTitle;
    answers.Then(ChooseFolder(out.path(), &folderTitle));
    answers.Then(ReadAndClose(summary));
    Click(ControlOf(dialog.get(), kIdStart));
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(folderTitle, QStringLiteral("Destination path choice"));
    EXPECT_EQ(summary.caption, QStringLiteral("Conversion passed."));
    EXPECT_EQ(summary.icon, QMessageBox::Information);
    EXPECT_TRUE(summary.text.startsWith(QStringLiteral("Converted files : 1\nDelay : ")))
        << summary.text.toStdString();
    for (const char* ext : c.extensions) {
        QByteArray made = ReadAll(out.filePath(QStringLiteral("AVSEQ01") + QLatin1String(ext)));
        // Checked before the comparison, because a missing output and a missing reference would
        // both read as empty and be found equal.
        EXPECT_FALSE(made.isEmpty()) << ext;
        EXPECT_EQ(made, ReadAll(reference.filePath(QStringLiteral("AVSEQ01") + QLatin1String(ext))))
            << ext;
    }
    // The number of files must match too, so a leftover temporary file or a stream that was not
    // asked for fails the test.
    EXPECT_EQ(out.entryList(QDir::Files).size(), qsizetype(c.extensions.size()));
    // Back to idle: the controls, the title and button 2.
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("VideoCD DAT to MPEG-1 Conversion"));
    EXPECT_EQ(ControlOf<QPushButton>(dialog.get(), kIdExit)->text(), QStringLiteral("&Exit"));
    for (int id : {kIdInsert, kIdRemove, kIdNew, kIdStart, kIdFormatList})
        EXPECT_TRUE(ControlOf(dialog.get(), id)->isEnabled()) << id;
    // The format and the folder used for this run must have been written to the profile, where the
    // next start of the program finds them.
    EXPECT_TRUE(Profile().contains(QStringLiteral("Mode=%1").arg(c.mode)));
    EXPECT_TRUE(Profile().contains(QStringLiteral("Destination=%1").arg(out.path())));
}

INSTANTIATE_TEST_SUITE_P(FourFormats, FormatTest,
                         ::testing::Values(FormatCase{0, {".mpg"}}, FormatCase{1, {".abs"}},
                                           FormatCase{2, {".vbs"}},
                                           FormatCase{3, {".abs", ".vbs"}}),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

// An image given on the command line (or dropped) becomes one entry per
// MPEG track, shown as the image's path and the track's name, and the run
// converts each under the track's name.
TEST_F(QtDialogTest, AnImageOnTheCommandLineIsOneEntryPerTrack) {
    QDir images(Path(QStringLiteral("images")));
    ASSERT_TRUE(images.mkpath(QStringLiteral(".")));
    // The images are built by an outside script, whose paths are quoted for the shell and whose
    // output is thrown away. Any exit status other than 0 ends the test here.
    ASSERT_EQ(0, std::system(("'" + std::string(MAKE_DISC_IMAGES) + "' '" +
                              images.path().toStdString() + "' >/dev/null 2>&1")
                                 .c_str()))
        << "ffmpeg or vcdimager failed: scripts/setup";
    ASSERT_TRUE(QDir::setCurrent(images.path()));
    QDir out(Path(QStringLiteral("out")));
    auto dialog = Open(kEnglish);
    EXPECT_EQ(dialog->AddFiles({QStringLiteral("vcd.cue")}), 2);
    const QString cue = images.filePath(QStringLiteral("vcd.cue"));
    const QString dot = QStringLiteral(" \u00b7 ");
    EXPECT_EQ(Entries(dialog.get()),
              (std::vector<QString>{cue + dot + "AVSEQ01", cue + dot + "AVSEQ02"}));
    // Listed once, whatever names it.
    EXPECT_EQ(dialog->AddFiles({cue, images.filePath(QStringLiteral("vcd.bin"))}), 2);
    EXPECT_EQ(Entries(dialog.get()).size(), 4u);

    // The .bin's tracks would write the .cue's outputs: said before anything
    // is converted.
    {
        ModalAnswers answers;
        Summary clash;
        // The folder has to be chosen first, because the clash can be judged only when the output
        // names are complete. Both images have the stem "vcd", so both would write
        // vcd/AVSEQ01.mpg.
        answers.Then(ChooseFolder(out.path()));
        answers.Then(ReadAndClose(clash));
        Click(ControlOf(dialog.get(), kIdStart));
        EXPECT_TRUE(answers.AllAnswered());
        EXPECT_EQ(clash.caption, QStringLiteral("Ravelin"));
        EXPECT_TRUE(clash.text.contains(QStringLiteral("would both write ") +
                                        out.filePath("vcd/AVSEQ01.mpg")))
            << clash.text.toStdString();
        EXPECT_TRUE(out.entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        EXPECT_TRUE(ControlOf(dialog.get(), kIdStart)->isEnabled());
    }

    // Empties the list, so that the .cue alone is converted and its names no longer clash.
    Click(ControlOf(dialog.get(), kIdNew));
    EXPECT_EQ(dialog->AddFiles({cue}), 2);
    ModalAnswers answers;
    Summary summary;
    answers.Then(ChooseFolder(out.path()));
    answers.Then(ReadAndClose(summary));
    Click(ControlOf(dialog.get(), kIdStart));
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(summary.caption, QStringLiteral("Conversion passed.")) << summary.text.toStdString();
    EXPECT_TRUE(summary.text.startsWith(QStringLiteral("Converted files : 2\n")))
        << summary.text.toStdString();
    // In the disc's own folder, made for it.
    EXPECT_EQ(out.entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"vcd"});
    // The outputs are named after the tracks, not the image, and go into a folder named after the
    // image's stem.
    EXPECT_EQ(QDir(out.filePath("vcd")).entryList(QDir::Files),
              (QStringList{"AVSEQ01.mpg", "AVSEQ02.mpg"}));
    for (const char* name : {"avseq01", "avseq02"})
        EXPECT_EQ(ReadAll(out.filePath("vcd/" + QString::fromLatin1(name).toUpper() + ".mpg")),
                  ReadAll(images.filePath(QString::fromLatin1(name) + ".mpg")))
            << name;
}

// Yes to the question over an output longer than the new one: the result
// is byte for byte what a fresh conversion writes, no old tail left.
TEST_F(QtDialogTest, YesOverALongerOutputGivesTheFreshBytes) {
    QDir in(Path(QStringLiteral("in")));
    QDir out(Path(QStringLiteral("out")));
    QDir fresh(Path(QStringLiteral("fresh")));
    ASSERT_TRUE(fresh.mkpath(QStringLiteral(".")));
    QString source = in.filePath(QStringLiteral("avseq01.dat"));
    ASSERT_TRUE(QFile::copy(Sample(), source));
    std::string freshName = fresh.filePath(QStringLiteral("avseq01.mpg")).toStdString();
    ASSERT_EQ(1, MCDDLL_MPEG1VCDSysExtractFromFile(source.toUtf8(), freshName.c_str(), nullptr));
    QByteArray expected = ReadAll(QString::fromStdString(freshName));
    ASSERT_FALSE(expected.isEmpty());
    QFile old(out.filePath(QStringLiteral("avseq01.mpg")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // More than twice the expected length: for an expected 1000 bytes this writes 6096. If the new
    // output merely overwrote the beginning, 5096 old bytes would remain behind it.
    old.write(QByteArray(expected.size() * 2 + 4096, 'o'));
    old.close();

    auto dialog = Open(kEnglish);
    ASSERT_EQ(dialog->AddFiles({source}), 1);
    ModalAnswers answers;
    Summary summary;
    answers.Then(ChooseFolder(out.path()));
    answers.Then([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), QStringLiteral("Do you want to overwrite this file?"));
        Click(qobject_cast<QPushButton*>(box->button(QMessageBox::Yes)));
    });
    answers.Then(ReadAndClose(summary));
    Click(ControlOf(dialog.get(), kIdStart));
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(summary.caption, QStringLiteral("Conversion passed."));
    QByteArray made = ReadAll(old.fileName());
    // The sizes are compared first for a readable failure; the contents are compared as a plain
    // truth value, which keeps whole files out of the test's log.
    EXPECT_EQ(made.size(), expected.size());
    EXPECT_TRUE(made == expected);
}

// A failure the library reports reaches the summary box with its reason:
// the captions stay, one line more names the file and why.
TEST_F(QtDialogTest, TheSummaryBoxNamesTheFailedFileAndWhy) {
    QDir in(Path(QStringLiteral("in")));
    QDir out(Path(QStringLiteral("out")));
    QString source = in.filePath(QStringLiteral("avseq01.dat"));
    ASSERT_TRUE(QFile::copy(Sample(), source));
    // The output's name leads back to the source.
    ASSERT_TRUE(QFile::link(source, out.filePath(QStringLiteral("avseq01.mpg"))));

    auto dialog = Open(kEnglish);
    ASSERT_EQ(dialog->AddFiles({source}), 1);
    ModalAnswers answers;
    Summary summary;
    answers.Then(ChooseFolder(out.path()));
    answers.Then(AnswerYes()); // the name exists
    answers.Then(ReadAndClose(summary));
    Click(ControlOf(dialog.get(), kIdStart));
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(summary.caption, QStringLiteral("Process failed."));
    EXPECT_EQ(summary.icon, QMessageBox::Warning);
    EXPECT_TRUE(summary.text.startsWith(QStringLiteral("Converted files : 1\nDelay : ")))
        << summary.text.toStdString();
    EXPECT_TRUE(summary.text.endsWith(
        QStringLiteral(" s.\navseq01.dat: avseq01.mpg is the source file (error 260)")))
        << summary.text.toStdString();
    // The refusal must come before anything is written: the source still has the bytes of the
    // sample it was copied from.
    EXPECT_EQ(ReadAll(source), ReadAll(Sample()));
}

TEST_F(QtDialogTest, OverwriteQuestionAnsweredNoInFrench) {
    QDir in(Path(QStringLiteral("in")));
    QDir out(Path(QStringLiteral("out")));
    QString source = in.filePath(QStringLiteral("avseq01.dat"));
    ASSERT_TRUE(QFile::copy(Sample(), source));
    QFile old(out.filePath(QStringLiteral("avseq01.mpg")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    auto dialog = Open(kFrench);
    ASSERT_EQ(dialog->AddFiles({source}), 1);
    ModalAnswers answers;
    QString caption, question, subject;
    Summary summary;
    answers.Then(ChooseFolder(out.path()));
    answers.Then([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box);
        caption = box->windowTitle();
        question = box->text();
        // The question itself is a fixed sentence; the file it is about stands in the box's second
        // text, which must hold the full path of the existing output.
        subject = box->informativeText();
        Click(qobject_cast<QPushButton*>(box->button(QMessageBox::No)));
    });
    answers.Then(ReadAndClose(summary));
    Click(ControlOf(dialog.get(), kIdStart));
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(caption, QStringLiteral("Ravelin"));
    EXPECT_EQ(question, QStringLiteral("Voulez-vous écraser ce fichier?"));
    EXPECT_EQ(subject, old.fileName());
    // Refusing the overwrite passes over the file and is not a failure: the caption is that of a
    // finished run, the count is 0, and the old content stays.
    EXPECT_EQ(summary.caption, QStringLiteral("Conversion terminée."));
    EXPECT_TRUE(summary.text.startsWith(QStringLiteral("Fichiers convertis : 0\n")));
    EXPECT_EQ(ReadAll(old.fileName()), QByteArray("old"));
}

// A name with an escape, a line break and a right-to-left mark is shown
// spelt out in the list, its tip and the overwrite question, as on the
// terminal: nothing of it moves, breaks or mirrors what the dialog shows.
TEST_F(QtDialogTest, PathsAreShownEscaped) {
    QDir in(Path(QStringLiteral("in")));
    QDir out(Path(QStringLiteral("out")));
    // ESC followed by "[2J" clears the screen on a terminal, the line break would split an entry
    // in two, and U+202E reverses the direction of the text after it.
    const QString stem = QStringLiteral("a") + QChar(0x1B) + QStringLiteral("[2J") + QChar(u'\n') +
                         QChar(0x202E) + QStringLiteral("b");
    const QString source = in.filePath(stem + QStringLiteral(".dat"));
    ASSERT_TRUE(QFile::copy(Sample(), source));
    const QString old = out.filePath(stem + QStringLiteral(".mpg"));
    // An empty file is enough: the question depends on the name being taken.
    QFile existing(old);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    // The expected spelling comes from the library's own function, so the dialog is held to the
    // same rules as the terminal. The second helper checks separately that none of the three
    // characters is left in its raw form.
    const auto escaped = [](const QString& path) {
        return QString::fromUtf8(sevrin::EscapeForDisplay(path.toStdString()));
    };
    const auto raw = [](const QString& text) {
        return text.contains(QChar(0x1B)) || text.contains(QChar(u'\n')) ||
               text.contains(QChar(0x202E));
    };

    auto dialog = Open(kEnglish);
    ASSERT_EQ(dialog->AddFiles({source}), 1);
    auto* list = ControlOf<QListWidget>(dialog.get(), kIdFileList);
    EXPECT_EQ(list->item(0)->text(), escaped(source));
    EXPECT_EQ(list->item(0)->toolTip(), escaped(source));
    EXPECT_FALSE(raw(list->item(0)->text()));
    ModalAnswers answers;
    QString subject;
    Summary summary;
    answers.Then(ChooseFolder(out.path()));
    answers.Then([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box);
        subject = box->informativeText();
        Click(qobject_cast<QPushButton*>(box->button(QMessageBox::No)));
    });
    answers.Then(ReadAndClose(summary));
    Click(ControlOf(dialog.get(), kIdStart));
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(subject, escaped(old));
    EXPECT_FALSE(raw(subject));
}

// A DAT long enough to be still converting when Cancel is clicked: the
// sample's sectors, many times over.
bool WriteBigDat(const QString& path, int copies) {
    QByteArray sample = ReadAll(Sample());
    constexpr int kRiffHeader = 44;
    if (sample.size() <= kRiffHeader)
        return false;
    QByteArray body = sample.mid(kRiffHeader);
    QByteArray header = sample.left(kRiffHeader);
    // Writes a number with its lowest byte first, as RIFF requires: 3036, which is 0x0BDC, becomes
    // DC 0B 00 00.
    auto put32 = [&header](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    quint32 data = quint32(body.size()) * quint32(copies);
    // The length at byte 4 counts everything after itself, so it is the file's size less 8. A body
    // of 1000 bytes in 3 copies gives a file of 3044 bytes, with 3036 here and 3000, the data
    // alone, at byte 40.
    put32(4, data + kRiffHeader - 8);
    put32(40, data);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(header);
    for (int i = 0; i < copies; ++i)
        file.write(body);
    return true;
}

// Exit during a run cancels it, whether it comes from button 2 (reading
// "Cancel"), Escape or closing the window.
enum class CancelWay { kButton, kEscape, kClose };
class CancelTest : public QtDialogTest, public ::testing::WithParamInterface<CancelWay> {};

TEST_P(CancelTest, CancelsTheRunningConversion) {
    QDir in(Path(QStringLiteral("in")));
    QDir out(Path(QStringLiteral("out")));
    QString source = in.filePath(QStringLiteral("big.dat"));
    ASSERT_TRUE(WriteBigDat(source, 60));
    auto dialog = Open(kEnglish);
    ASSERT_EQ(dialog->AddFiles({source}), 1);
    auto* button2 = ControlOf<QPushButton>(dialog.get(), kIdExit);
    auto* fileBar = ControlOf<QProgressBar>(dialog.get(), kIdFileProgress);

    ModalAnswers answers;
    Summary summary;
    QString runningText, runningTitle;
    // The watch runs again and again during the run, and this keeps the cancelling to a single
    // time. It also proves at the end that the run was caught while still going.
    bool clicked = false;
    answers.Then(ChooseFolder(out.path()));
    answers.Then(ReadAndClose(summary));
    answers.WhileIdle([&] {
        // As soon as the library's reports move the bar, click Cancel.
        if (!clicked && dialog->Running() && fileBar->value() > 0) {
            clicked = true;
            // Text and title are copied now because both return to their idle form when the run
            // ends. They are compared after the click on Start has returned.
            runningText = button2->text();
            runningTitle = dialog->windowTitle();
            // The running state: the list commands and the formats wait;
            // the list, About and button 2 stay usable, Help hidden.
            for (int id : {kIdInsert, kIdRemove, kIdNew, kIdStart, kIdFormatList})
                EXPECT_FALSE(ControlOf(dialog.get(), id)->isEnabled()) << id;
            for (int id : {kIdFileList, kIdAbout, kIdExit})
                EXPECT_TRUE(ControlOf(dialog.get(), id)->isEnabled()) << id;
            EXPECT_FALSE(ControlOf(dialog.get(), kIdHelp)->isVisible());
            switch (GetParam()) {
            case CancelWay::kButton:
                QTest::mouseClick(button2, Qt::LeftButton);
                break;
            case CancelWay::kEscape:
                QTest::keyClick(dialog.get(), Qt::Key_Escape);
                break;
            case CancelWay::kClose:
                dialog->close();
                break;
            }
        }
    });
    Click(ControlOf(dialog.get(), kIdStart));
    EXPECT_TRUE(clicked);
    EXPECT_EQ(runningText, QStringLiteral("Cancel"));
    EXPECT_TRUE(runningTitle.startsWith(QStringLiteral("VideoCD DAT to MPEG-1 (")))
        << runningTitle.toStdString();
    EXPECT_EQ(summary.caption, QStringLiteral("Process canceled."));
    EXPECT_EQ(summary.icon, QMessageBox::Warning);
    EXPECT_TRUE(summary.text.startsWith(QStringLiteral("Converted files : 0\n")));
    // A cancelled conversion leaves no partial output behind.
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("big.mpg"))));
    EXPECT_EQ(button2->text(), QStringLiteral("&Exit"));
    // Closing the window during a run is taken as Cancel: the run ends, but the dialog stays open
    // and is ready for another.
    EXPECT_TRUE(dialog->isVisible());
}

INSTANTIATE_TEST_SUITE_P(ThreeWays, CancelTest,
                         ::testing::Values(CancelWay::kButton, CancelWay::kEscape,
                                           CancelWay::kClose),
                         [](const auto& info) {
                             switch (info.param) {
                             case CancelWay::kButton:
                                 return std::string("Button");
                             case CancelWay::kEscape:
                                 return std::string("Escape");
                             default:
                                 return std::string("Close");
                             }
                         });

// About answers in the middle of a conversion; the run goes on once the box
// is closed.
TEST_F(QtDialogTest, AboutDuringARun) {
    QString source = Path(QStringLiteral("in/big.dat"));
    ASSERT_TRUE(WriteBigDat(source, 40));
    auto dialog = Open(kFrench);
    ASSERT_EQ(dialog->AddFiles({source}), 1);
    auto* fileBar = ControlOf<QProgressBar>(dialog.get(), kIdFileProgress);
    ModalAnswers answers;
    Summary summary;
    bool clicked = false;
    bool runningUnderAbout = false;
    QString aboutTitle;
    answers.Then(ChooseFolder(Path(QStringLiteral("out"))));
    // This answer stands between the folder and the summary. Had the run ended before About
    // opened, the summary box would come here instead and fail the cast.
    answers.Then([&](QWidget* modal) {
        ASSERT_TRUE(dynamic_cast<CAboutDialog*>(modal));
        aboutTitle = modal->windowTitle();
        runningUnderAbout = dialog->Running();
        modal->close();
    });
    answers.Then(ReadAndClose(summary));
    answers.WhileIdle([&] {
        if (!clicked && dialog->Running() && fileBar->value() > 0) {
            // Set before the click, because the click does not return while the box is open and
            // the watch can run again once the box has closed.
            clicked = true;
            QTest::mouseClick(ControlOf(dialog.get(), kIdAbout), Qt::LeftButton);
        }
    });
    Click(ControlOf(dialog.get(), kIdStart));
    EXPECT_TRUE(clicked);
    EXPECT_EQ(aboutTitle, QStringLiteral("A Propos"));
    EXPECT_TRUE(runningUnderAbout);
    EXPECT_EQ(summary.caption, QStringLiteral("Conversion terminée."));
    EXPECT_TRUE(summary.text.startsWith(QStringLiteral("Fichiers convertis : 1\n")));
    EXPECT_FALSE(ReadAll(Path(QStringLiteral("out/big.mpg"))).isEmpty());
}

// Minimized during a run, the window's title carries the overall percentage
// under the short form; the bars wait for the window to come back.
TEST_F(QtDialogTest, MinimizedTitleDuringARun) {
    QString source = Path(QStringLiteral("in/big.dat"));
    ASSERT_TRUE(WriteBigDat(source, 40));
    auto dialog = Open(kEnglish);
    ASSERT_EQ(dialog->AddFiles({source}), 1);
    auto* fileBar = ControlOf<QProgressBar>(dialog.get(), kIdFileProgress);
    ModalAnswers answers;
    Summary summary;
    answers.Then(ChooseFolder(Path(QStringLiteral("out"))));
    answers.Then(ReadAndClose(summary));
    // A negative value means that the window has not been minimized yet; afterwards it holds the
    // bar's value at that moment, which the bar must still show when the short title arrives.
    int barWhenMinimized = -1;
    QString minimizedTitle;
    // Both steps follow what the run shows, as it shows it: a poll may come
    // too late on a busy machine, when a short run has already ended.
    QObject::connect(fileBar, &QProgressBar::valueChanged, dialog.get(), [&](int value) {
        if (barWhenMinimized < 0 && value > 0 && dialog->Running()) {
            barWhenMinimized = value;
            dialog->showMinimized();
        }
    });
    QObject::connect(dialog.get(), &QWidget::windowTitleChanged, dialog.get(),
                     [&](const QString& title) {
                         if (barWhenMinimized >= 0 && minimizedTitle.isEmpty() &&
                             title.startsWith(QStringLiteral("Ravelin ("))) {
                             // Stored before the window is restored, since restoring changes the
                             // title again and so calls this slot anew; the check for an empty
                             // text then keeps it from acting twice.
                             minimizedTitle = title;
                             EXPECT_EQ(fileBar->value(), barWhenMinimized);
                             dialog->showNormal();
                         }
                     });
    Click(ControlOf(dialog.get(), kIdStart));
    EXPECT_TRUE(minimizedTitle.endsWith(QStringLiteral("%)"))) << minimizedTitle.toStdString();
    EXPECT_EQ(summary.caption, QStringLiteral("Conversion passed."));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("VideoCD DAT to MPEG-1 Conversion"));
}

// Program start: the language from the profile, the files of the command
// line in the list, the icon; the program ends when the dialog closes.
TEST_F(QtDialogTest, ProgramStart) {
    // The country 33 must select French, and mode 2 the third format in the list, which is why the
    // French name of the video stream is expected below.
    WriteProfile(QStringLiteral("[Options]\nMode=2\n[Program]\niCountry=33\n"));
    // The argument list points into these arrays without copying, so they must outlive the program
    // object. They are in the local encoding, as a real command line would be.
    QByteArray sample = Sample().toLocal8Bit();
    QByteArray missing = Path(QStringLiteral("missing.dat")).toLocal8Bit();
    char name[] = "ravelin";
    char* argv[] = {name, sample.data(), missing.data(), nullptr};
    // Uses the application object made in main(), since Qt allows one per process.
    CConverterApp program(*qApp, 3, argv);
    QString title, format, notAdded;
    std::vector<QString> entries;
    bool iconSet = false;
    // InitInstance() does not return until the dialog ends, so what happens inside it is observed
    // and driven from this timer.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The missing file is said once the dialog shows.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            notAdded = box->text();
            box->button(QMessageBox::Ok)->click();
            return;
        }
        // Exit must not be clicked before the box about the missing file has been seen, so the
        // dialog is left alone until then.
        if (notAdded.isEmpty())
            return;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = dynamic_cast<CConverterDialog*>(top);
            if (!dialog || !dialog->isVisible())
                continue;
            // Stopped before Exit is clicked, so that no further poll looks at a dialog that is
            // closing and overwrites what was collected.
            poll.stop();
            title = dialog->windowTitle();
            format = ControlOf<QComboBox>(dialog, kIdFormatList)->currentText();
            entries = Entries(dialog);
            iconSet = !dialog->windowIcon().isNull();
            Click(ControlOf(dialog, kIdExit));
        }
    });
    poll.start(kPollMs);
    // Should Exit fail to end the dialog, the test fails instead of hanging.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = dynamic_cast<CConverterDialog*>(top);
                dialog && dialog->isVisible()) {
                ADD_FAILURE() << "the dialog did not end";
                dialog->done(QDialog::Accepted);
            }
    });
    giveUp.start(kGiveUpMs);
    EXPECT_EQ(program.InitInstance(), 0);
    EXPECT_EQ(title, QStringLiteral("Conversion VidéoCD DAT vers MPEG-1"));
    EXPECT_EQ(format, QStringLiteral("MPEG-1 Vidéo"));
    EXPECT_EQ(entries, std::vector<QString>{Sample()});
    // The existing file is listed and the missing one is reported in French, which shows that the
    // profile's language also reaches the messages made at start.
    EXPECT_EQ(notAdded, QStringLiteral("Non ajouté :\n") + QString::fromLocal8Bit(missing) +
                            QStringLiteral(" : n'existe pas"));
    EXPECT_TRUE(iconSet);
}

// Pictures of the dialogs for the documentation, written into
// $RAVELIN_SCREENSHOT_DIR (default: the build folder of these tests).
QString ScreenshotDir() {
    QByteArray dir = qgetenv("RAVELIN_SCREENSHOT_DIR");
    return dir.isEmpty() ? QStringLiteral(RAVELIN_TEST_BUILD_DIR) : QString::fromLocal8Bit(dir);
}

// Renders the widget into a picture, adds a title bar and writes a PNG, replacing an earlier one
// of the same name. It needs no screen and can be called in the middle of a run, since it works on
// the widget's current state.
void Save(QWidget* widget, const QString& name) {
    QDir().mkpath(ScreenshotDir());
    QString path = QDir(ScreenshotDir()).filePath(name + QStringLiteral(".png"));
    QPixmap content = widget->grab();
    ASSERT_FALSE(content.isNull()) << name.toStdString();
    // The offscreen platform draws no window frame: a plain title bar shows
    // the title (and the run's percentage in it).
    constexpr int kTitleBar = 26;
    constexpr int kMargin = 6;
    constexpr int kIcon = 16;
    // The picture is 26 pixels taller than the widget, which is drawn below the bar. The icon
    // stands at x 6 and y (26 - 16) / 2 = 5, and the title starts at x 2 * 6 + 16 = 28.
    QPixmap picture(content.width(), content.height() + kTitleBar);
    picture.fill(QColor(60, 74, 92));
    QPainter painter(&picture);
    painter.drawPixmap(0, kTitleBar, content);
    painter.drawPixmap(kMargin, (kTitleBar - kIcon) / 2, widget->windowIcon().pixmap(kIcon, kIcon));
    painter.setPen(Qt::white);
    QFont font = widget->font();
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(2 * kMargin + kIcon, 0, picture.width(), kTitleBar),
                     Qt::AlignVCenter | Qt::AlignLeft, widget->windowTitle());
    // Drawing has to be finished before the picture is saved, and the painter must let go of it
    // first.
    painter.end();
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
}

class ScreenshotTest : public QtDialogTest, public ::testing::WithParamInterface<int> {};

TEST_P(ScreenshotTest, MainDialogAboutBoxAndFolderDialog) {
    int language = GetParam();
    dialogs::QtTexts qtTexts(language);
    QString suffix = language == kFrench ? QStringLiteral("-fr") : QStringLiteral("-en");
    // A short folder, so that the list shows the files' names.
    QTemporaryDir disc(QDir::tempPath() + QStringLiteral("/vcd-XXXXXX"));
    ASSERT_TRUE(disc.isValid());
    QDir in(disc.filePath(QStringLiteral("MPEGAV")));
    ASSERT_TRUE(in.mkpath(QStringLiteral(".")));
    QDir out(Path(QStringLiteral("out")));
    QStringList files;
    for (const char* name : {"AVSEQ01.DAT", "AVSEQ02.DAT"}) {
        files << in.filePath(QLatin1String(name));
        // Long enough that the run is still going when the overall bar reaches the value at which
        // the picture is taken.
        ASSERT_TRUE(WriteBigDat(files.back(), 30));
    }
    auto dialog = Open(language);
    ASSERT_EQ(dialog->AddFiles(files), 2);
    ControlOf<QComboBox>(dialog.get(), kIdFormatList)->setCurrentIndex(3);
    Save(dialog.get(), QStringLiteral("main-idle") + suffix);

    ModalAnswers answers;
    answers.Then([&](QWidget* modal) {
        Save(modal, QStringLiteral("about") + suffix);
        modal->close();
    });
    Click(ControlOf(dialog.get(), kIdAbout));

    Summary summary;
    bool shot = false;
    answers.Then([&](QWidget* modal) {
        auto* folder = dynamic_cast<CPathDialog*>(modal);
        ASSERT_TRUE(folder);
        // Two folders are used: the first has subfolders to show in the picture, and the second is
        // the one the run really writes to.
        folder->setDirectory(home_.path());
        QTest::qWait(50); // let the folder list fill
        Save(modal, QStringLiteral("folder") + suffix);
        folder->setDirectory(out.path());
        Click(ButtonOf(folder, QDialogButtonBox::Open));
    });
    answers.Then(ReadAndClose(summary));
    auto* runBar = ControlOf<QProgressBar>(dialog.get(), kIdRunProgress);
    answers.WhileIdle([&] {
        // The picture is taken once the overall bar has reached 30, so that both bars show
        // something. The click on button 2 then cancels the run, because the rest of it is of no
        // use here.
        if (!shot && dialog->Running() && runBar->value() >= 30) {
            shot = true;
            Save(dialog.get(), QStringLiteral("main-running") + suffix);
            QTest::mouseClick(ControlOf(dialog.get(), kIdExit), Qt::LeftButton);
        }
    });
    Click(ControlOf(dialog.get(), kIdStart));
    EXPECT_TRUE(shot);
    EXPECT_TRUE(answers.AllAnswered());
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ScreenshotTest, ::testing::Values(kEnglish, kFrench),
                         [](const auto& info) {
                             return std::string(info.param == kFrench ? "French" : "English");
                         });

} // namespace

// The offscreen platform notes what it cannot do; the rest is shown.
void DropPlatformNotes(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    std::fprintf(stderr, "%s: %s\n", type == QtDebugMsg ? "debug" : "warning", qPrintable(message));
}

int main(int argc, char** argv) {
    // No display needed, whatever the environment says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(DropPlatformNotes);
    // Lives for the whole run of the tests: widgets cannot be made without it, and ProgramStart
    // hands it to the program it starts.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
