// What the device road says reaches the user in the interface language: a dialog, a line of
// the message log and the progress window's caption, in German.
#include "app/frmprogress.h"
#include "settingsrig.h"
#include "support/pagecontrols.h"
#include "support/useractions.h"
#include "ui_frminterface.h"
#include "ui_frmprogress.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace
{

TEST(InTheUsersLanguage, AnotherControllerIsToldInADialog)
{
    SettingsRig rig;
    rig.identify();
    TfrmInterface &w = *rig.window;
    // The language is picked the way a user would pick it, through the File menu. The assertion
    // stops the test before a null dereference if the item's caption ever changes.
    QAction *german = user::menuItem(w.menuBar(), {"File", "German(G)"});
    ASSERT_NE(german, nullptr);
    german->trigger();
    // From here the simulated box answers as the controller named pid, so the Update click finds a
    // controller other than the one whose settings are shown.
    ASSERT_TRUE(rig.box.swapController(QStringLiteral("pid")));
    // Dialogs raised by identification and by the language switch are dropped, so the count below
    // sees only the one the Update click raises.
    rig.folder.dialogs.clear();
    user::click(w.ui->btnUpdate);
    ASSERT_EQ(rig.folder.dialogs.size(), 1);
    EXPECT_EQ(
        rig.folder.dialogs[0].toStdString(),
        "Einstellungen zum Regler senden...fehlgeschlagen!\nEs antwortet ein anderer Regler als der, dessen "
        "Einstellungen angezeigt werden: Es wurde nichts an ihn gesendet. Er wird jetzt erkannt und "
        "gelesen.");
}

TEST(InTheUsersLanguage, ReadsAgainAreToldInTheLogAndTheProgressWindow)
{
    SettingsRig rig;
    IniFile ini(rig.folder.path(QStringLiteral("lang.ini")));
    // German is stored in lang.ini under common before the box is plugged in, so the German texts
    // below come from the stored setting rather than from the menu.
    ini.writeInteger(QStringLiteral("common"), QStringLiteral("lang"), ulGerman);
    ASSERT_TRUE(ini.save());
    rig.plugRefusingReads();
    TfrmInterface &w = *rig.window;
    // This is a reference, so captions the progress window shows after this line are still seen
    // when they are checked at the end.
    const QStringList &captions = rig.progressCaptions;
    // Pumps simulated time for up to 120 s until the German read-error dialog appears. The log and
    // caption checks below expect the second of two attempts to have run by then.
    ASSERT_TRUE(rig.time.pump.pumpUntil(
        [&] { return rig.folder.dialogs.contains("Fehler beim Lesen der Reglereinstellungen!"); },
        rig.time.now() + 120000));
    EXPECT_TRUE(page::LogText(w).contains(
        "Die Einstellungen konnten nicht gelesen werden: Sie werden erneut gelesen (Versuch 2 von 2)."))
        << page::LogText(w).toStdString();
    EXPECT_TRUE(captions.contains("Fortschritt: Bitte warten...\nVersuch 2 von 2"))
        << captions.join('|').toStdString();
}

} // namespace
