// What the pages show is what the controller holds: edits the user did not write, the profile,
// clicks during a poll pass and a controller swapped behind the box, each the user's way on
// simulated controllers and virtual time.
#include "app/frmprogress.h"
#include "app/pages/pagescontroller.h"
#include "platform/modal.h"
#include "settingsrig.h"
#include "support/pagecontrols.h"
#include "support/useractions.h"
#include "ui_firmwarepage.h"
#include "ui_frminterface.h"
#include "ui_frmprogress.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace
{

bool anyContains(const QStringList &texts, const QString &part)
{
    return std::any_of(texts.cbegin(), texts.cend(), [&part](const QString &t) { return t.contains(part); });
}

// The V4 controller with three profiles, the first one held: the second keeps value 1 in the
// parameter at `at` of the profile's write window. Returns that window.
QByteArray GiveThreeProfiles(SimBox &box, int at)
{
    box.applyPreset(QStringLiteral("v4"));
    box.image[96] = 2;
    QByteArray second = box.image.mid(48, 96);
    second[0] = 1;
    second[at] = 1;
    box.profileWindows.insert(1, second);
    return second;
}

const QString kKept = QStringLiteral("The pages keep your changes that were not written to it");
const QString kDropped = QStringLiteral("holds other settings than before");
const QString kWritten = QStringLiteral("It holds your changes: they were written to it after all.");

// Edits the user did not write stay on the pages over a read that the user did not ask for
// (the link faltered, the box was plugged in again), when it finds the controller as it was;
// a controller with other settings shows what it holds, and the user is told either way. A
// read the user asked for and chose to drop them for shows what the controller holds.
TEST(UnsentEdits, ALaterReadKeepsThemOnlyOverTheControllerAsItWas)
{
    const struct {
        const char *name;
        std::function<void(SettingsRig &, SimBox &fresh)> readAgain;
        int shown0;
        const QString *note; // null: none
    } cases[] = {
        {"the link faltered for 1.5 s",
         [](SettingsRig &r, SimBox &) {
             r.box.faults.silent = true;
             r.run(1500);
             r.box.faults.silent = false;
         },
         2, &kKept},
        {"the box plugged in again",
         [](SettingsRig &r, SimBox &) {
             r.transport.unplug(r.boxPath);
             r.run(1000);
             r.transport.replug(r.boxPath);
         },
         2, &kKept},
        {"a controller with other settings plugged in",
         [](SettingsRig &r, SimBox &fresh) {
             fresh.image = genericImage(r.folder.path(QStringLiteral("lang.ini")), 0);
             r.transport.unplug(r.boxPath);
             r.run(1000);
             r.transport.plug(&fresh);
         },
         0, &kDropped},
        {"Disconnect, then Connect, dropping the changes when asked",
         [](SettingsRig &r, SimBox &) {
             user::click(r.window->ui->btnConnect);
             r.run(1000);
             r.folder.questionsYes = true;
             user::click(r.window->ui->btnConnect);
         },
         1, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRig rig;
        rig.identify();
        SimBox fresh;
        fresh.identity = rig.box.identity;
        const int reads = rig.box.stats.readRequests;
        ASSERT_EQ(rig.combo(0)->currentIndex(), 1);
        rig.combo(0)->setCurrentIndex(2); // not written
        rig.folder.dialogs.clear();

        c.readAgain(rig, fresh);
        ASSERT_TRUE(rig.time.pump.pumpUntil(
            [&] { return rig.box.stats.readRequests + fresh.stats.readRequests > reads && rig.settled(0); },
            rig.time.now() + 10000));
        EXPECT_EQ(rig.combo(0)->currentIndex(), c.shown0);
        EXPECT_EQ(anyContains(rig.folder.dialogs, kKept), c.note == &kKept);
        EXPECT_EQ(anyContains(rig.folder.dialogs, kDropped), c.note == &kDropped);
        user::click(rig.window->ui->btnUpdate);
        const SimBox &held = fresh.stats.readRequests > 0 ? fresh : rig.box;
        EXPECT_EQ(held.image[kValues + 0], c.shown0); // Apply wrote what the pages showed
    }
}

// After a failed Apply the controller is read again. The edits come back over that read only
// when it finds the controller as it was read before, everywhere the user changed nothing.
TEST(UnsentEdits, AFailedWriteKeepsThemOnlyOverTheControllerAsItWas)
{
    const struct {
        const char *name;
        int lostAck; // the block whose acknowledgement never reaches the program
        std::function<void(SettingsRig &, SimBox &other)> meanwhile;
        int shown0, shown1;
        const QString *dialog;
    } cases[] = {
        {"the controller as it was", 2, [](SettingsRig &, SimBox &) {}, 3, 1, &kKept},
        {"the controller changed a value of its own", 2,
         [](SettingsRig &r, SimBox &) { r.box.image[kValues + 1] = 2; }, 1, 2, &kDropped},
        {"the controller changed the value the user edited", 2,
         [](SettingsRig &r, SimBox &) { r.box.image[kValues + 0] = 2; }, 2, 1, &kDropped},
        {"another controller plugged in", 2,
         [](SettingsRig &r, SimBox &other) {
             r.transport.unplug(r.boxPath);
             r.run(1000);
             r.transport.plug(&other);
         },
         0, 0, &kDropped},
        // The closing block was stored, but its acknowledgement was lost.
        {"the controller took the write", 4, [](SettingsRig &, SimBox &) {}, 3, 1, &kWritten},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRig rig;
        rig.identify();
        TfrmInterface &w = *rig.window;
        SimBox other;
        other.identity = rig.box.identity;
        other.image = genericImage(rig.folder.path(QStringLiteral("lang.ini")), 0);
        const int infoRequests = rig.box.stats.infoRequests;
        rig.box.faults.command = bcWriteSettings;
        rig.box.faults.lostAckToHost = {c.lostAck, -1};
        rig.combo(0)->setCurrentIndex(3);
        rig.folder.dialogs.clear();
        // The note comes once the read has ended, not over its progress window.
        bool toldWhileBusy = false;
        SetModalRunner([&](QDialog *d) {
            rig.folder.record(*d);
            if (rig.folder.dialogs.last().contains(*c.dialog))
                toldWhileBusy = w.session().isBusy() || w.session().polling() || w.progress().form();
            return 1;
        });
        user::click(w.ui->btnUpdate);
        ASSERT_TRUE(anyContains(rig.folder.dialogs, "Send Settings to ESC...fail!"));
        c.meanwhile(rig, other);

        ASSERT_TRUE(rig.time.pump.pumpUntil(
            [&] {
                return rig.box.stats.infoRequests + other.stats.infoRequests > infoRequests + 1 &&
                       rig.settled(0);
            },
            rig.time.now() + 10000));
        EXPECT_EQ(rig.combo(0)->currentIndex(), c.shown0);
        EXPECT_EQ(rig.combo(1)->currentIndex(), c.shown1);
        EXPECT_TRUE(anyContains(rig.folder.dialogs, *c.dialog))
            << rig.folder.dialogs.join('\n').toStdString();
        EXPECT_TRUE(page::LogText(w).contains(*c.dialog));
        EXPECT_FALSE(toldWhileBusy);

        rig.box.faults = SimFaults();
        user::click(w.ui->btnUpdate);
        EXPECT_EQ(rig.folder.dialogs.last(), "Send Settings to ESC...ok!");
        const SimBox &written = other.stats.writesCompleted > 0 ? other : rig.box;
        EXPECT_EQ(written.image[kValues + 0], c.shown0);
        EXPECT_EQ(written.image[kValues + 1], c.shown1);
    }
}

// A write or restore that reaches the controller ends the edits kept from a failed write: a
// later read never lays them over what the user wrote or restored since.
TEST(UnsentEdits, AWriteOrRestoreThatReachesTheControllerEndsThem)
{
    const struct {
        const char *name;
        std::function<void(SettingsRig &)> succeed;
        int held0; // what the controller then holds in the edited parameter
    } cases[] = {
        {"Apply, another edit, Apply",
         [](SettingsRig &r) {
             user::click(r.window->ui->btnUpdate);
             r.combo(0)->setCurrentIndex(2);
             user::click(r.window->ui->btnUpdate);
         },
         2},
        {"Default", [](SettingsRig &r) { user::click(r.window->ui->btnDefault); }, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRig rig;
        rig.identify();
        TfrmInterface &w = *rig.window;
        rig.combo(0)->setCurrentIndex(3);
        rig.box.faults.silent = true; // the box does not answer the handshake
        user::click(w.ui->btnUpdate);
        rig.box.faults.silent = false;
        ASSERT_EQ(rig.folder.dialogs.last(), "Send Settings to ESC...fail!");
        c.succeed(rig);
        ASSERT_TRUE(rig.folder.dialogs.last().endsWith("...ok!")) << rig.folder.dialogs.last().toStdString();
        ASSERT_EQ(rig.box.image[kValues + 0], c.held0);

        // The link falters for 1.5 s; the controller is identified and read again.
        rig.folder.dialogs.clear();
        const int reads = rig.box.stats.readRequests;
        rig.box.faults.silent = true;
        rig.run(1500);
        rig.box.faults.silent = false;
        ASSERT_TRUE(rig.time.pump.pumpUntil(
            [&] { return rig.box.stats.readRequests > reads && rig.settled(0); }, rig.time.now() + 10000));
        EXPECT_EQ(rig.combo(0)->currentIndex(), c.held0);
        EXPECT_TRUE(rig.folder.dialogs.isEmpty()) << rig.folder.dialogs.join('\n').toStdString();
    }
}

// Apply clicked while a poll pass runs waits for it; when that pass loses the controller, the
// click is answered as a failed write, and the edit waits for the controller's next read.
TEST(UnsentEdits, AnApplyHeldOverAPassThatLosesTheControllerIsAFailedWrite)
{
    SettingsRig rig;
    rig.transport.latencyMs = 20;
    rig.identify();
    TfrmInterface &w = *rig.window;
    DeviceSession &s = w.session();
    rig.combo(0)->setCurrentIndex(3);
    rig.folder.dialogs.clear();
    bool clicked = false;
    rig.box.log = [&](const QString &) {
        if (clicked || !s.polling() || s.isBusy())
            return;
        clicked = true;
        user::click(w.ui->btnUpdate);
        rig.box.faults.silent = true; // the pass loses the box
    };
    ASSERT_TRUE(
        rig.time.pump.pumpUntil([&] { return !rig.folder.dialogs.isEmpty(); }, rig.time.now() + 5000));
    rig.box.log = nullptr;
    EXPECT_EQ(rig.folder.dialogs.first(),
              "Send Settings to ESC...fail!\nThe controller stopped answering before "
              "this could run: nothing was sent to it.");
    EXPECT_EQ(rig.box.stats.writesCompleted, 0);

    const int reads = rig.box.stats.readRequests;
    rig.box.faults.silent = false;
    ASSERT_TRUE(rig.time.pump.pumpUntil([&] { return rig.box.stats.readRequests > reads && rig.settled(0); },
                                        rig.time.now() + 10000));
    EXPECT_EQ(rig.combo(0)->currentIndex(), 3);
    EXPECT_TRUE(anyContains(rig.folder.dialogs, kKept)) << rig.folder.dialogs.join('\n').toStdString();
}

// A read the user asks for (another profile, Connect) replaces edits the controller has not
// taken only after asking; keeping them leaves everything as it is, and without such edits
// nothing is asked.
TEST(UnsentEdits, AReadTheUserAsksForAsksBeforeItDropsThem)
{
    constexpr int kItem = 6, kAt = 64 + kItem - 48; // as in the profile test below
    enum class Read { Profile, Connect };
    const struct {
        const char *name;
        Read read;
        bool edited, answerYes;
        bool reads;     // the controller is read
        int shownValue; // the parameter afterwards: 2 edited, 0 the first profile's, 1 the second's
    } cases[] = {
        {"another profile, keeping the changes", Read::Profile, true, false, false, 2},
        {"another profile, dropping the changes", Read::Profile, true, true, true, 1},
        {"another profile without changes", Read::Profile, false, false, true, 1},
        {"Connect, keeping the changes", Read::Connect, true, false, false, 2},
        {"Connect, dropping the changes", Read::Connect, true, true, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRig rig;
        GiveThreeProfiles(rig.box, kAt);
        rig.boxPath = rig.transport.plug(&rig.box);
        rig.window = &rig.start();
        TfrmInterface &w = *rig.window;
        ASSERT_TRUE(rig.settled());
        if (c.edited)
            rig.combo(kItem)->setCurrentIndex(2);
        if (c.read == Read::Connect) {
            user::click(w.ui->btnConnect);
            rig.run(500);
        }
        rig.folder.dialogs.clear();
        rig.folder.questionsYes = c.answerYes;
        const int reads = rig.box.stats.readRequests;

        if (c.read == Read::Profile)
            w.findChild<QComboBox *>(QStringLiteral("cbMode"))->setCurrentIndex(1);
        else
            user::click(w.ui->btnConnect);
        rig.run(3000);

        EXPECT_EQ(anyContains(rig.folder.dialogs, "have not been written to the controller"), c.edited);
        EXPECT_EQ(rig.box.stats.readRequests > reads, c.reads);
        EXPECT_EQ(rig.combo(kItem)->currentIndex(), c.shownValue);
        EXPECT_FALSE(anyContains(rig.folder.dialogs, kKept));
        if (c.read == Read::Profile)
            EXPECT_EQ(w.findChild<QComboBox *>(QStringLiteral("cbMode"))->currentIndex(), c.reads ? 1 : 0);
        else
            EXPECT_EQ(w.session().commEnabled(), c.reads);
    }
}

// A profile is chosen and named on the pages of a controller that was read: with the box
// out the row is off, and the next read shows the profile the controller holds.
TEST(Profile, TheRowWaitsForAControllerRead)
{
    SettingsRig rig;
    rig.box.applyPreset(QStringLiteral("v4"));
    rig.box.image[96] = 2; // three profiles
    rig.boxPath = rig.transport.plug(&rig.box);
    rig.window = &rig.start();
    TfrmInterface &w = *rig.window;
    ASSERT_TRUE(rig.settled());
    auto *mode = w.findChild<QComboBox *>(QStringLiteral("cbMode"));
    auto *name = w.findChild<QLineEdit *>(QStringLiteral("eName"));
    ASSERT_TRUE(mode && name);
    EXPECT_TRUE(mode->isEnabled());
    EXPECT_TRUE(name->isEnabled());

    rig.transport.unplug(rig.boxPath);
    rig.run(1000);
    mode = w.findChild<QComboBox *>(QStringLiteral("cbMode"));
    name = w.findChild<QLineEdit *>(QStringLiteral("eName"));
    ASSERT_TRUE(mode && name);
    EXPECT_FALSE(mode->isEnabled());
    EXPECT_FALSE(name->isEnabled());
    user::pressKey(mode, Qt::Key_Down); // a disabled row takes no choice
    EXPECT_EQ(mode->currentIndex(), 0);

    rig.transport.replug(rig.boxPath);
    ASSERT_TRUE(rig.settled());
    mode = w.findChild<QComboBox *>(QStringLiteral("cbMode"));
    ASSERT_NE(mode, nullptr);
    EXPECT_TRUE(mode->isEnabled());
    EXPECT_EQ(mode->currentIndex(), 0);
    EXPECT_EQ(w.pages().profileIndex(), 0);
}

// Clicks made while a poll pass holds the link run after it, in the order they were made, and
// a write stores the values shown under the profile they belong to.
TEST(Profile, AWriteAndAProfileChoiceDuringAPollPassRunInTheirOrder)
{
    constexpr int kItem = 6;                           // 8:1|9:1|10:1|11:1|12:1, stored as chosen
    constexpr int kWindow = 48, kAt = 64 + kItem - 48; // the profile's write window, the item in it
    const struct {
        const char *name;
        bool writeFirst;
    } cases[] = {{"Apply, then another profile", true}, {"another profile, then Apply", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRig rig;
        rig.transport.latencyMs = 20;
        const QByteArray second = GiveThreeProfiles(rig.box, kAt); // the second keeps another value
        const QByteArray first = rig.box.image.mid(kWindow, 96);
        rig.boxPath = rig.transport.plug(&rig.box);
        rig.window = &rig.start();
        TfrmInterface &w = *rig.window;
        ASSERT_TRUE(rig.settled());
        ASSERT_EQ(rig.combo(kItem)->currentIndex(), 0);
        rig.combo(kItem)->setCurrentIndex(2); // edited on the first profile
        rig.folder.questionsYes = true;       // a profile read asks before it drops the edit

        DeviceSession &s = w.session();
        bool clicked = false;
        rig.box.log = [&](const QString &) {
            if (clicked || !s.polling() || s.isBusy())
                return;
            clicked = true;
            auto *mode = w.findChild<QComboBox *>(QStringLiteral("cbMode"));
            if (c.writeFirst)
                user::click(w.ui->btnUpdate);
            mode->setCurrentIndex(1);
            if (!c.writeFirst)
                user::click(w.ui->btnUpdate);
        };
        ASSERT_TRUE(rig.time.pump.pumpUntil([&] { return clicked; }, rig.time.now() + 2000));
        rig.box.log = nullptr;
        ASSERT_TRUE(rig.time.pump.pumpUntil(
            [&] {
                return rig.box.stats.writesCompleted == 1 && rig.box.stats.lastMode == 1 && rig.settled(0);
            },
            rig.time.now() + 10000));
        rig.run(1000);

        EXPECT_EQ(rig.box.stats.writesCompleted, 1);
        ASSERT_EQ(rig.box.stats.lastWrite.size(), 96);
        if (c.writeFirst) {
            // The edit went to the first profile, under its own number.
            EXPECT_EQ(rig.box.stats.lastWrite[0], 0);
            EXPECT_EQ(rig.box.stats.lastWrite[kAt], 2);
            EXPECT_EQ(rig.box.profileWindows.value(0)[kAt], 2);
        } else {
            // The second profile was read first; Apply wrote what the pages then showed.
            EXPECT_EQ(rig.box.stats.lastWrite, second);
            EXPECT_EQ(rig.box.profileWindows.value(0), first);
        }
        EXPECT_EQ(w.pages().profileIndex(), 1);
        EXPECT_EQ(w.findChild<QComboBox *>(QStringLiteral("cbMode"))->currentIndex(), 1);
        EXPECT_EQ(rig.combo(kItem)->currentIndex(), 1); // the second profile's own value
    }
}

// A box that goes on answering while its controller is swapped: Apply and Default confirm the
// controller first, send nothing to another one, say so, and read the new one.
TEST(ControllerBehindTheBox, ASwappedControllerGetsNothingAndIsReadAfresh)
{
    const struct {
        const char *button;
        const char *fail;
    } cases[] = {{"btnUpdate", "Send Settings to ESC...fail!"},
                 {"btnDefault", "Restore ESC to default...fail!"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        SettingsRig rig;
        rig.identify();
        TfrmInterface &w = *rig.window;
        rig.combo(0)->setCurrentIndex(2);
        ASSERT_TRUE(rig.box.swapController(QStringLiteral("pid")));
        const QByteArray pidImage = rig.box.image;
        rig.folder.dialogs.clear();
        user::click(w.findChild<QPushButton *>(QLatin1String(c.button)));

        EXPECT_EQ(rig.box.stats.writesCompleted, 0);
        EXPECT_EQ(rig.box.stats.restores, 0);
        EXPECT_EQ(rig.box.image, pidImage);
        ASSERT_EQ(rig.folder.dialogs.size(), 1);
        EXPECT_TRUE(rig.folder.dialogs[0].contains(c.fail));
        EXPECT_TRUE(rig.folder.dialogs[0].contains("Another controller answers"))
            << rig.folder.dialogs[0].toStdString();
        EXPECT_FALSE(w.ui->btnUpdate->isEnabled());

        ASSERT_TRUE(rig.settled(10000));
        EXPECT_EQ(w.session().deviceType(), "AIRPLANE_PID");
        EXPECT_TRUE(w.pages().showsController(w.session().Identity()));
        EXPECT_TRUE(w.ui->btnUpdate->isEnabled());
    }
}

// The automatic reads gave up; the connect switch identifies the controller and reads it again.
TEST(ControllerBehindTheBox, TheConnectSwitchReadsAgainAfterTheReadsGaveUp)
{
    SettingsRig rig;
    rig.box.applyPreset(QStringLiteral("generic"));
    const QByteArray whole = rig.box.image;
    rig.box.image = whole.left(200); // shorter than the family's write window: no read succeeds
    rig.boxPath = rig.transport.plug(&rig.box);
    rig.window = &rig.start();
    TfrmInterface &w = *rig.window;
    ASSERT_TRUE(rig.time.pump.pumpUntil(
        [&] { return rig.folder.dialogs.contains("Read ESC Settings Error!") && !w.session().polling(); },
        rig.time.now() + 20000));
    rig.run(2000);
    rig.box.image = whole;

    user::click(w.ui->btnConnect);
    rig.run(500);
    user::click(w.ui->btnConnect);
    ASSERT_TRUE(rig.settled());
    EXPECT_TRUE(w.ui->btnUpdate->isEnabled());
}

// Reads that keep failing take long: the message log says that the settings are read again,
// and the progress window which try runs.
TEST(ControllerBehindTheBox, ReadsThatKeepFailingSayTheyReadAgain)
{
    SettingsRig rig;
    rig.plugRefusingReads(); // identified, but every read refused
    TfrmInterface &w = *rig.window;
    const QStringList &captions = rig.progressCaptions;
    ASSERT_TRUE(rig.time.pump.pumpUntil(
        [&] { return rig.folder.dialogs.contains("Read ESC Settings Error!"); }, rig.time.now() + 120000));
    EXPECT_GT(rig.box.stats.infoRequests, 2);
    EXPECT_TRUE(
        page::LogText(w).contains("The settings could not be read: reading them again (attempt 2 of 2)."))
        << page::LogText(w).toStdString();
    EXPECT_TRUE(anyContains(captions, "Attempt 1 of 2")) << captions.join('|').toStdString();
    EXPECT_TRUE(anyContains(captions, "Attempt 2 of 2")) << captions.join('|').toStdString();
    // The main window, disabled meanwhile, says it as well, and what to do once they gave up.
    rig.statusLines << rig.statusLine();
    EXPECT_EQ(rig.statusLines,
              QStringList({"Identifying the controller...", "Reading the settings (attempt 1 of 2)...",
                           "The settings could not be read: reading them again (attempt 2 of 2).",
                           "Reading the settings (attempt 2 of 2)...", "Identifying the controller...",
                           "The settings could not be read. Check the controller's cable and "
                           "power, then press Disconnect and Connect to read them again."}));
}

// A controller this program has no model for answers after a supported one: nothing of the
// one before stays on screen, and the dialog and the status line say why no pages come.
TEST(ControllerBehindTheBox, AnUnsupportedControllerLeavesNothingOfTheOneBefore)
{
    const struct {
        const char *name;
        bool onFirmwarePage;
    } cases[] = {{"from a parameter page", false}, {"from the firmware page", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRig rig;
        rig.box.applyPreset(QStringLiteral("v4"));
        rig.boxPath = rig.transport.plug(&rig.box);
        rig.window = &rig.start();
        TfrmInterface &w = *rig.window;
        w.show();
        ASSERT_TRUE(rig.settled());
        if (c.onFirmwarePage)
            user::click(w.NavigationItem(8));
        ASSERT_EQ(w.firmware().form().eController->text(), "Veltrion_V4");

        rig.box.swapController(QStringLiteral("car"));
        rig.folder.dialogs.clear();
        user::click(w.ui->btnConnect);
        rig.run(500);
        user::click(w.ui->btnConnect);
        rig.run(3000);

        const QString note =
            QStringLiteral("This controller (CAR_ESC, QJ710SD_V1.2, firmware C1.05) is not among "
                           "the models this program knows. Help > Database Update may bring it.");
        EXPECT_EQ(rig.folder.dialogs, QStringList{"Read ESC Settings Error!\n" + note});
        EXPECT_EQ(rig.statusLine(), note);
        // The firmware page shows the controller that answered, and offers nothing.
        EXPECT_TRUE(w.firmware().form().eController->isVisible());
        EXPECT_EQ(w.firmware().form().eController->text(), "CAR_ESC");
        EXPECT_EQ(w.firmware().form().eHardware->text(), "QJ710SD_V1.2");
        EXPECT_EQ(w.firmware().form().eFirmware->text(), "C1.05");
        EXPECT_EQ(w.firmware().form().cbFirmware->count(), 0);
        // No page of the V4 is listed or kept.
        EXPECT_EQ(w.ui->ListBox1->count(), 2); // About and Firmware Update
        EXPECT_EQ(w.pages().version().tab, 0);
        EXPECT_FALSE(w.findChild<QComboBox *>(QStringLiteral("cbMode")));
        EXPECT_FALSE(w.ui->btnUpdate->isEnabled());
    }
}

} // namespace
