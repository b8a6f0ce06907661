// The simulator's sample controllers hold settings their shipped models show whole: the
// automatic read fills every page control with the stored value, and so does a restore.
#include "app/pages/pagescontroller.h"
#include "link/deviceidentity.h"
#include "link/settingslayout.h"
#include "pages/modelloader.h"
#include "ui_frminterface.h"
#include "windowrig.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace
{

// A disable rule of another parameter holds k's combo off at the option shown.
bool DisabledByRule(const TfrmInterface &w, int k)
{
    for (int t = 0; t < w.pages().version().item; ++t)
        for (const LinkRule &r : ParseLinkRules(w.pages().version().items[t]._link))
            if (r.action == 1 && r.target == k && r.trigger == w.pages().pageValues().items[t].option)
                return true;
    return false;
}

// The pages show the image without asking for a newer program, every value control is
// enabled and none shows a stand-in for a value it could not show.
void ExpectShownWhole(TfrmInterface &w, const ProgramFolder &folder, const char *when)
{
    SCOPED_TRACE(when);
    EXPECT_FALSE(w.pages().softwareTooOld());
    for (const QString &d : folder.dialogs)
        EXPECT_FALSE(d.contains("Please update software!")) << d.toStdString();
    const VERSION &m = w.pages().version();
    if (m.item == 0)
        return; // the program box's own model has no parameters
    QComboBox *first = w.pages().itemControls(0).combo;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isEnabled());
    // Only an airplane combo outside the fixed map keeps its byte without standing in.
    const bool airplane = SettingsFamilyOf(w.session().deviceType(), w.session().hardwareVersion()) ==
                          TSettingsFamily::Airplane;
    for (int k = 0; k < m.item; ++k) {
        const PageValue &v = w.pages().pageValues().items[k];
        EXPECT_FALSE(v.keptNumber.has_value()) << "item " << k;
        if (!airplane || k < 7) {
            EXPECT_FALSE(v.keptByte.has_value()) << "item " << k;
        }
        if (QComboBox *combo = w.pages().itemControls(k).combo) {
            EXPECT_TRUE(combo->isEnabled() || combo->isHidden() || DisabledByRule(w, k)) << "item " << k;
        }
    }
}

TEST(SimPresets, EveryPresetsControllerShowsItsSettingsWhole)
{
    for (const QString &name : SimBox::presetNames()) {
        SCOPED_TRACE(name.toStdString());
        WindowRig rig;
        SimBox box;
        ASSERT_TRUE(box.applyPreset(name));
        const SimIdentity id = box.identity;
        if (id.deviceType != QLatin1String("PROGRAMECARD")) { // nothing to set on the box itself
            EXPECT_NE(box.image, box.factoryImage);
        }
        EXPECT_EQ(box.image.size(), AutoReadProgressMax(id.deviceType, id.hardware));

        if (IsSupportedDevice(id.deviceType, id.hardware, id.firmware)) {
            rig.transport.plug(&box);
            TfrmInterface &w = rig.start();
            rig.time.pump.pumpUntil([&] { return w.session().settingsRead() && !w.session().isBusy(); },
                                    rig.time.now() + 5000);
            ASSERT_TRUE(w.session().settingsRead());
            ExpectShownWhole(w, rig.folder, "automatic read");
            if (w.pages().version().item == 0)
                continue; // nothing to restore: the buttons stay off

            w.ui->btnDefault->click();
            EXPECT_EQ(rig.folder.dialogs.last(), "Restore ESC to default...ok!");
            EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(w.session().settingsImage().data()),
                                 box.factoryImage.size()),
                      box.factoryImage);
            ExpectShownWhole(w, rig.folder, "restore");
            continue;
        }

        // The program identifies these controllers but turns them away before reading; their
        // pages are filled from the images directly, as after a read.
        rig.transport.plug(&box);
        TfrmInterface &w = rig.start();
        rig.time.pump.pumpUntil([&] { return w.session().connected() && !w.session().polling(); },
                                rig.time.now() + 5000);
        ASSERT_EQ(w.session().Identity(), (ControllerIdentity{id.deviceType, id.hardware, id.firmware}));
        for (const QByteArray &image : {box.image, box.factoryImage}) {
            w.session().SetDemoMode(false);
            w.pages().LoadParameterModel(QString());
            ASSERT_GT(w.pages().version().item, 0);
            std::array<uint8_t, kSettingsImageSize> settings{};
            std::copy(image.begin(), image.end(), settings.begin());
            rig.folder.dialogs.clear();
            w.pages().BuildParameterPages(settings);
            ExpectShownWhole(w, rig.folder, image == box.image ? "image" : "factory image");
        }
    }
}

} // namespace
