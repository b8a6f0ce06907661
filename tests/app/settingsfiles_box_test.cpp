// Export, edits, import and Apply against simulated controllers of every settings family:
// the controller ends up with the bytes it had.
#include "app/link/windowrig.h"
#include "app/pages/pageedits.h"
#include "pages/pagevalues.h"
#include "platform/modal.h"
#include "ui_frminterface.h"

#include <QFileDialog>
#include <gtest/gtest.h>
#include <random>
#include <utility>

namespace
{

struct BoxRig : WindowRig {
    SimBox box;
    QString answer; // the name the file dialog returns

    explicit BoxRig(const QString &preset)
    {
        box.applyPreset(preset);
        transport.plug(&box);
        folder.answerFileDialogs([this](QFileDialog &) { return answer; });
        start();
        time.pump.pumpUntil([this] { return w->session().settingsRead() && !w->session().isBusy(); },
                            time.now() + 5000);
    }
};

TEST(SettingsFilesOnTheBox, ExportEditImportApplyKeepsTheControllersBytes)
{
    // (The car samples are not among the shipped supported controllers; their pages are
    // covered against controller images in settingsfiles_test.cpp.)
    for (const char *preset : {"glider", "pid", "v4", "generic"}) {
        SCOPED_TRACE(preset);
        BoxRig rig{QString::fromLatin1(preset)};
        TfrmInterface &w = *rig.w;
        ASSERT_TRUE(w.session().settingsRead());
        const QByteArray before = rig.box.image;

        rig.answer = rig.folder.path(QStringLiteral("settings.txt"));
        w.ui->Export1->trigger();
        ASSERT_TRUE(QFile::exists(rig.answer));

        // The user changes every value, then thinks better of it and imports the file.
        std::mt19937 rng(7);
        PageValues edited = w.pages().pageValues();
        for (int k : ListedParameters(w.pages().version())) {
            const PageValue &p = edited.items[size_t(k)];
            if (p.hasCombo && !p.options.isEmpty())
                edited.chooseOption(k, int(rng() % unsigned(p.options.size())));
            if (p.hasNumber)
                edited.setNumber(k, p.maximum);
        }
        edited.setProfileName(QStringLiteral("Changed"));
        const user::PageEditor editor(
            w,
            [&rig, &w](const QString &file) {
                const QString kept = std::exchange(rig.answer, file);
                w.ui->Import1->trigger();
                rig.answer = kept;
            },
            rig.folder.path(QStringLiteral("edits.txt")));
        const QStringList missed = editor.edit(edited);
        ASSERT_TRUE(missed.isEmpty()) << missed.join(',').toStdString();
        w.ui->Import1->trigger();
        ASSERT_TRUE(rig.folder.dialogs.isEmpty()) << rig.folder.dialogs.join('\n').toStdString();

        ASSERT_TRUE(w.ui->btnUpdate->isEnabled());
        w.ui->btnUpdate->click();
        ASSERT_FALSE(rig.folder.dialogs.isEmpty());
        EXPECT_EQ(rig.folder.dialogs.last(), "Send Settings to ESC...ok!");
        EXPECT_GT(rig.box.stats.writesCompleted, 0);
        EXPECT_EQ(rig.box.image, before);
    }
}

} // namespace
