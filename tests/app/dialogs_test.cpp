// The About window from the Help menu and the set-up sheet dialog, run as real modal
// dialogs (offscreen) and closed the ways a user closes them.
#include "app/dialogs/frmabout.h"
#include "app/dialogs/frminput.h"
#include "app/files/filescontroller.h"
#include "app/window/frminterface.h"
#include "platform/inifile.h"
#include "platform/jpeg.h"
#include "platform/modal.h"
#include "support/programfolder.h"
#include "support/useractions.h"
#include "ui_frmabout.h"
#include "ui_frminput.h"
#include "ui_frminterface.h"

#include <QApplication>
#include <QDate>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// Runs each modal dialog for real; `act` plays the user once the dialog is up.
void runModalWith(std::function<void(QDialog *)> act)
{
    // The dialog action is queued with a zero-delay timer owned by the dialog, so it runs inside
    // exec()'s event loop once the dialog is up, and it is dropped if the dialog is destroyed
    // first; exec()'s result becomes the modal result.
    SetModalRunner([act](QDialog *d) {
        QTimer::singleShot(0, d, [d, act] { act(d); });
        return d->exec();
    });
}

// Sends only a left-button release at local point (2,2), with its matching global position and no
// press before it; the tests rely on that release alone to make the label act on its text.
void clickText(QWidget *label)
{
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(label, &release);
}

// Help > About through the menu bar.
void openAboutFromMenuBar(TfrmInterface &w)
{
    // Only the first level of each top-level menu is searched, and items are matched by object
    // name, so the item is found whatever the interface language is.
    for (QAction *top : w.menuBar()->actions())
        if (QMenu *menu = top->menu())
            for (QAction *item : menu->actions())
                if (item->objectName() == "About1") {
                    // With runModalWith installed, trigger() returns only after the About dialog
                    // has run and closed.
                    item->trigger();
                    return;
                }
    // FAIL() records the failure and returns from this void helper, so the caller goes on with an
    // unopened dialog.
    FAIL() << "no About item in the menu bar";
}

// Texts are captured while the dialog is up; closed is filled in afterwards by open().
struct AboutSeen {
    QString title, text1, text2, button1, button2;
    bool closed = false;
};

class AboutTest : public ::testing::Test
{
protected:
    // The runner lambda fills `seen` by reference while the dialog is up, then lets `extra` act
    // before Button2 closes the dialog; if the cast check fails, only the lambda returns and
    // Button2 is not clicked.
    AboutSeen open(TfrmInterface &w, std::function<void(TfrmAbout *)> extra = {})
    {
        AboutSeen seen;
        runModalWith([&](QDialog *d) {
            auto *about = qobject_cast<TfrmAbout *>(d);
            ASSERT_TRUE(about);
            seen = {about->windowTitle(), about->ui->Text1->text(), about->ui->Text2->text(),
                    about->ui->Button1->text(), about->ui->Button2->text()};
            if (extra)
                extra(about);
            about->ui->Button2->click();
        });
        openAboutFromMenuBar(w);
        // The dialog counts as closed only if no TfrmAbout child of the window is left.
        seen.closed = w.findChildren<TfrmAbout *>().isEmpty();
        return seen;
    }
    ProgramFolder folder;
};

// Three windows in turn: the default English texts, then German switched from the menu, then
// lang=1 from lang.ini, which starts with Chinese checked.
TEST_F(AboutTest, TextsByLanguageAndWithoutLangIni)
{
    {
        TfrmInterface w;
        const AboutSeen english = open(w);
        EXPECT_EQ(english.title, "About");
        EXPECT_EQ(english.button1, "Credits");
        EXPECT_EQ(english.button2, "Close");
        EXPECT_FALSE(english.text2.isEmpty());
        EXPECT_TRUE(english.closed);
        w.ui->German1->trigger();
        EXPECT_EQ(open(w).button2, "Schließen");
    }
    // The file is written with CRLF line endings.
    folder.write("lang.ini", "[common]\r\nlang=1\r\n");
    {
        TfrmInterface w;
        ASSERT_TRUE(w.ui->Chinese1->isChecked());
        EXPECT_EQ(open(w).title, "關於");
    }
    folder.remove("lang.ini");
    // Start-up says that lang.ini is missing; that message is answered before About opens.
    SetModalRunner([](QDialog *) { return int(QDialog::Accepted); });
    {
        // The window is built after the accept-all runner is set, so the start-up message about
        // the missing lang.ini is answered; open() then installs its own runner for About.
        TfrmInterface w;
        const AboutSeen bare = open(w);
        EXPECT_EQ(bare.title, "About");
        // Concatenating the four texts checks that all of them are empty with a single comparison.
        EXPECT_EQ(bare.text1 + bare.text2 + bare.button1 + bare.button2, "");
        EXPECT_TRUE(bare.closed);
    }
}

TEST_F(AboutTest, OnlyWebAddressesOpen)
{
    struct {
        const char *text;
        bool opens;
    } cases[] = {{"http://example.org/quendral", true},
                 {"https://example.org/quendral", true},
                 {"see http://example.org", false},
                 {"mailto:someone@example.org", false},
                 {"", false}};
    TfrmInterface w;
    for (const auto &c : cases) {
        // Cleared per case, so each count belongs to that case alone.
        folder.opened.clear();
        w.langIni()->writeString("common", "engAbout_label2", c.text);
        // Both labels get the same text, so an opening case yields exactly 2 opened addresses.
        w.langIni()->writeString("common", "engAbout_label3", c.text);
        open(w, [](TfrmAbout *about) {
            clickText(about->ui->Text2);
            clickText(about->ui->Text3);
        });
        EXPECT_EQ(folder.opened.size(), c.opens ? 2 : 0) << c.text;
        if (c.opens) {
            EXPECT_EQ(folder.opened.value(0), QUrl(c.text));
        }
    }
}

TEST_F(AboutTest, CreditsShrinkTheLogoAndScrollTheColumn)
{
    TfrmInterface w;
    open(w, [](TfrmAbout *about) {
        const QSize logo = about->ui->LogoImage->size();
        about->ui->Button1->click(); // returns once both fades have run
        EXPECT_TRUE(about->ui->FirstLayout->isHidden());
        EXPECT_FALSE(about->ui->AniLayout->isHidden());
        // Each side is halved with integer division: a 201x100 logo becomes 100x50.
        EXPECT_EQ(about->ui->LogoImage->size(), QSize(logo.width() / 2, logo.height() / 2));
        EXPECT_TRUE(about->CreditsTimer->isActive());
        EXPECT_EQ(about->CreditsTimer->interval(), 1000);
        // The slot is called directly instead of waiting the 1000 ms interval.
        about->CreditsTimerTimer();
        EXPECT_FALSE(about->CreditsTimer->isActive());
        EXPECT_EQ(about->Slide->state(), QAbstractAnimation::Running);
        EXPECT_EQ(about->Slide->duration(), 60000);
        EXPECT_EQ(about->Slide->loopCount(), -1);
        // The slide ends at minus the column height, moving the whole column above the top; loop
        // count -1 repeats it without end.
        EXPECT_EQ(about->Slide->endValue().toPoint().y(), -about->ui->AniLayout->height());
    });
}

class InputTest : public ::testing::Test
{
protected:
    // One run as the sheet writer does it: prepare, show, store on Ok.
    int run(std::function<void(TfrmInput *)> user, QByteArray *snapshot = nullptr)
    {
        // The dialog lives on the stack with the window as parent, so each run() starts from a
        // fresh dialog.
        TfrmInput dialog(w.get());
        const SetupSheetSource source = w->files().SetupSheetInput();
        // The driver field is filled from the file's base name, "Race 1".
        dialog.Prepare(source, "/some/folder/Race 1.pdf");
        runModalWith([&](QDialog *) { user(&dialog); });
        // Execute() opens the dialog through the modal runner, so `user` acts while Execute() is
        // running.
        const int result = dialog.Execute(source);
        if (snapshot)
            *snapshot = dialog.FSnapshot;
        return result;
    }
    // Reads lang.ini straight from disk; -1 means the key is absent.
    int stored(const char *key) { return IniFile(folder.path("lang.ini")).readInteger("common", key, -1); }

    ProgramFolder folder;
    // Declared after `folder`, so the window is built after the program folder exists and
    // destroyed before it.
    std::unique_ptr<TfrmInterface> w = std::make_unique<TfrmInterface>();
};

TEST_F(InputTest, OkStoresTheChoicesForTheNextRun)
{
    QByteArray snapshot;
    const int result = run(
        [](TfrmInput *d) {
            EXPECT_EQ(d->ui->eDriver->text(), "Race 1");
            EXPECT_EQ(d->ui->eDate->text(), QDate::currentDate().toString("yyyy-MM-dd"));
            EXPECT_EQ(d->windowTitle(), "Please Input Autodrome Name:");
            EXPECT_EQ(d->ui->RadioButton2->text(), "Outdoor");
            EXPECT_EQ(d->ui->RadioButton8->text(), "Carpet");
            EXPECT_EQ(d->ui->eRotor->count(), 14);
            EXPECT_TRUE(d->ui->RadioButton1->isChecked());
            d->ui->RadioButton2->click();
            d->ui->RadioButton5->click();
            d->ui->eRotor->setCurrentIndex(3);
            d->ui->btnOk->click();
        },
        &snapshot);
    // Ok yields 1, Cancel 2 and the title bar's close button 0, as the tests below check.
    EXPECT_EQ(result, 1);
    // Indices count from 0 within each group: RadioButton2 stores track 1, RadioButton5 stores
    // traction 2, and the untouched surface group stores 0.
    EXPECT_EQ(stored("export_track_index"), 1);
    EXPECT_EQ(stored("export_traction_index"), 2);
    EXPECT_EQ(stored("export_surface_index"), 0);
    EXPECT_EQ(stored("export_rotor_index"), 3);
    // The file must not begin with a UTF-8 byte-order mark.
    EXPECT_FALSE(folder.read("lang.ini").startsWith("\xEF\xBB\xBF"));
    int width = 0, height = 0;
    ASSERT_TRUE(ReadJpegSize(snapshot, &width, &height));
    EXPECT_EQ(QSize(width, height), QSize(2 * 749, 2 * 248)); // twice the screen resolution

    // The second run reads back the stored choices from the first one.
    run([](TfrmInput *d) {
        EXPECT_TRUE(d->ui->RadioButton2->isChecked());
        EXPECT_TRUE(d->ui->RadioButton5->isChecked());
        EXPECT_FALSE(d->ui->RadioButton3->isChecked());
        EXPECT_EQ(d->ui->eRotor->currentIndex(), 3);
        d->ui->btnOk->click();
    });
}

TEST_F(InputTest, AStoredIndexBeyondTheGroupChecksNothing)
{
    // Index 7 lies past the three buttons RadioButton9 to RadioButton11 of the type group.
    w->langIni()->writeInteger("common", "export_type_index", 7);
    run([](TfrmInput *d) {
        for (QRadioButton *b : {d->ui->RadioButton9, d->ui->RadioButton10, d->ui->RadioButton11})
            EXPECT_FALSE(b->isChecked());
        d->ui->btnOk->click();
    });
    EXPECT_EQ(stored("export_type_index"), 2);
}

TEST_F(InputTest, CancelAndTitleBarStoreNothing)
{
    const QByteArray before = folder.read("lang.ini");
    QByteArray snapshot;
    // Cancel empties the fields, unchecks RadioButton1 and resets the ECS box, yet a snapshot is
    // still taken; lang.ini stays byte for byte unchanged.
    EXPECT_EQ(run(
                  [](TfrmInput *d) {
                      d->ui->eMotor->setText("540");
                      d->ui->eNote->setPlainText("note");
                      d->ui->eEcs->setCurrentIndex(0);
                      d->ui->btnCancel->click();
                      EXPECT_EQ(d->ui->eMotor->text(), "");
                      EXPECT_EQ(d->ui->eDriver->text(), "");
                      EXPECT_EQ(d->ui->eNote->toPlainText(), "");
                      EXPECT_FALSE(d->ui->RadioButton1->isChecked());
                      EXPECT_EQ(d->ui->eEcs->currentText(), "Zolta-V3");
                  },
                  &snapshot),
              2);
    EXPECT_FALSE(snapshot.isEmpty());
    EXPECT_EQ(folder.read("lang.ini"), before);

    // The title bar's close button cancels the sheet: no snapshot, nothing stored.
    EXPECT_EQ(run([](TfrmInput *d) { d->close(); }, &snapshot), 0);
    // Closing by the title bar leaves the snapshot empty.
    EXPECT_TRUE(snapshot.isEmpty());
    EXPECT_EQ(folder.read("lang.ini"), before);
}

// Without a lang.ini the choices are not stored: a stub file would hide the missing one.
TEST_F(InputTest, OkWritesNoLangIniWhereThereWasNone)
{
    folder.remove("lang.ini");
    // The window is rebuilt so that it starts without lang.ini; the new window is constructed
    // before the old one is destroyed.
    w = std::make_unique<TfrmInterface>();
    EXPECT_EQ(run([](TfrmInput *d) { d->ui->btnOk->click(); }), 1);
    // Even after Ok, no lang.ini is created.
    EXPECT_FALSE(QFile::exists(folder.path("lang.ini")));
}

TEST_F(InputTest, OtherLetsTheUserTypeAValue)
{
    run([](TfrmInput *d) {
        QComboBox *rotor = d->ui->eRotor;
        EXPECT_FALSE(rotor->isEditable());
        // Picking the last item makes the box editable; finishing the edit makes it read-only
        // again and keeps the typed text as the current text.
        rotor->setCurrentIndex(rotor->count() - 1); // "Other"
        ASSERT_TRUE(rotor->isEditable());
        rotor->lineEdit()->setText("Custom 12.1mm");
        // The signal is emitted directly, as if the user had left the field.
        emit rotor->lineEdit()->editingFinished();
        EXPECT_FALSE(rotor->isEditable());
        EXPECT_EQ(rotor->currentText(), "Custom 12.1mm");
        rotor->setCurrentIndex(0);
        EXPECT_FALSE(rotor->isEditable());
        EXPECT_EQ(rotor->currentText(), "Standard");
        d->ui->btnCancel->click();
    });
}

// The share of dark pixels in `area` (screen pixels of the field panel) of the snapshot,
// which is taken at twice the screen resolution.
double darkShare(const QImage &snapshot, const QRect &area)
{
    // Doubles both the corner and the size: area (10,20) 60x16 becomes pixels (20,40) 120x32.
    const QRect pixels(area.topLeft() * 2, area.size() * 2);
    int dark = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            dark += qGray(snapshot.pixel(x, y)) < 110 ? 1 : 0;
    // QRect's bottom and right are inclusive, so the loops visit exactly width times height
    // pixels.
    return double(dark) / (pixels.width() * pixels.height());
}

// A long entry, typed: the sheet's picture shows its start (heavy letters), not the end the
// box scrolled to (dots). Each box is looked at where its first letters stand.
TEST_F(InputTest, ALongEntryIsPicturedFromItsStart)
{
    // 40 heavy letters followed by 400 dots, far longer than either box, so typing scrolls each
    // box to the dots.
    const QString entry = QString(40, 'M') + QString(400, '.');
    QList<QRect> starts;
    QByteArray snapshot;
    run(
        [&](TfrmInput *d) {
            for (QWidget *box :
                 {static_cast<QWidget *>(d->ui->eEvent), static_cast<QWidget *>(d->ui->eNote)}) {
                // The first 60 pixels of the box's first line.
                const QPoint at = box->mapTo(d->ui->Panel1, QPoint(0, 0));
                // The 60x16 strip, inset by 4 pixels, is in Panel1 coordinates, the field-panel
                // coordinates that darkShare expects.
                starts << QRect(at + QPoint(4, 4), QSize(60, 16));
                box->setFocus();
                // Typed key by key with focus set, so the box scrolls as it would for a user.
                user::type(box, entry);
            }
            user::click(d->ui->btnOk);
            EXPECT_EQ(d->ui->eEvent->text(), entry); // the text itself is as typed
            EXPECT_EQ(d->ui->eNote->toPlainText(), entry);
        },
        &snapshot);
    // The snapshot holds JPEG data; a null image means it could not be decoded.
    const QImage picture = QImage::fromData(snapshot, "JPG");
    ASSERT_FALSE(picture.isNull());
    for (const QRect &start : starts) {
        // Letters darken about a fifth of the strip, dots a few hundredths.
        EXPECT_GT(darkShare(picture, start), 0.1) << "at " << start.x() << "," << start.y();
    }
}

} // namespace
