// Settings image to page controls and back, and enabling the value controls.
#include "app/frminterface.h"

#include "app/navlist.h"
#include "pages/pagecodec.h"
#include "pages/widgetcontrols.h"
#include "ui_frminterface.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>

// "cbMode" maps to kModeCombo and "cbItemN" to item N, so "cbItem12" gives 12. Any other name, or
// a suffix that is not a number, leaves ok false and changes nothing.
void TfrmInterface::SetComboFromDevice(const QString &name, int def, bool enabled, int highest, int value)
{
    int k = kModeCombo;
    if (name != QLatin1String("cbMode")) {
        bool ok = false;
        k = name.startsWith(QLatin1String("cbItem")) ? name.mid(6).toInt(&ok) : 0;
        if (!ok)
            return;
    }
    WidgetPageControls controls(ui->Panel3);
    // This only ever sets the flag; clearing it is left to SettingsToControls.
    if (::SetComboFromDevice(controls, k, def, enabled, highest, value))
        FSoftwareTooOld = true;
}

void TfrmInterface::SettingsToControls()
{
    // The whole fill runs under ProgramChange, the same guard itemChange puts around its rule
    // cascade, so the combo handlers see these changes as the program's.
    ProgramChange filling(*this);
    FSoftwareTooOld = false;
    {
        WidgetPageControls controls(ui->Panel3);
        const TSettingsFamily family = SettingsFamilyOf(FSession->FDeviceType, FSession->FHardwareVersion);
        // This result replaces the false set above, so the flag reflects only this image.
        FSoftwareTooOld = ImageToControls(FSession->FSettingsImage, FSession->FLayout, family,
                                          FSession->FDeviceType, FVersion, controls);
    }

    // Hidden, disabled and forced states follow the device values.
    for (int p = 0; p < qBound(0, FVersion.tab, kMaxPages); ++p)
        for (const GroupEntry &e : ParseGroupList(FVersion.tabs[size_t(p)]._group)) {
            // Group boxes, out-of-range indices and items without link rules are skipped. Each
            // remaining enabled combo goes through itemChange, which reapplies its hide, disable
            // and force rules to the values just filled.
            if (e.groupBox || e.index < 0 || e.index >= kMaxItems ||
                FVersion.items[size_t(e.index)]._link.isEmpty())
                continue;
            auto *combo = findChild<QComboBox *>(QStringLiteral("cbItem%1").arg(e.index));
            if (combo && combo->isEnabled())
                itemChange(combo);
        }

    // Too-old software selects navigation entry 0 and disables the update button. Otherwise entry
    // 1 is selected, and navigation item 2 or 8 opens depending on ESCSpeedController1.
    if (FSoftwareTooOld) {
        ui->ListBox1->setSelectedIndex(0);
        ui->btnUpdate->setEnabled(false);
        ShowInfo(CommonText(QStringLiteral("please_upgrade_soft"), QStringLiteral("Please update software!")),
                 smDialog);
    } else {
        ui->ListBox1->setSelectedIndex(1);
        ListBoxItemClick(NavigationItem(ui->ESCSpeedController1->isChecked() ? 2 : 8));
    }
}

void TfrmInterface::ControlsToSettings()
{
    const WidgetPageControls controls(ui->Panel3);
    ControlsToImage(FSession->FSettingsImage, FSession->FLayout,
                    SettingsFamilyOf(FSession->FDeviceType, FSession->FHardwareVersion),
                    FSession->FDeviceType, FVersion, controls);
}

void TfrmInterface::EnableItemControls(bool enable)
{
    const WidgetPageControls controls(ui->Panel3);
    for (int p = 0; p < qBound(0, FVersion.tab, kMaxPages); ++p)
        for (const GroupEntry &e : ParseGroupList(FVersion.tabs[size_t(p)]._group)) {
            if (e.groupBox || e.index < 0 || e.index >= kMaxItems)
                continue;
            const int k = e.index;
            const int mode = FVersion.items[size_t(k)]._mode;
            // Track bars and hidden or display-only items have no combo to enable.
            if (ModeIsTrack(mode) || mode == imHidden || mode == imDisplay)
                continue;
            QComboBox *combo = controls.combo(k);
            if (!combo)
                continue;
            combo->setEnabled(enable);
            // The custom entry is the last one: with 5 entries, index 4 is custom.
            const bool custom = combo->currentIndex() >= 0 && combo->currentIndex() + 1 == combo->count();
            if (ModeHasSpin(mode)) {
                if (QDoubleSpinBox *spin = controls.spin(k))
                    spin->setEnabled(enable);
            } else if (ModeIsCurve(mode) || ModeIsTable(mode) || mode == imComboChart) {
                // The curve or table text is editable only while its custom entry is chosen.
                if (QLineEdit *box = controls.textBox(k))
                    box->setEnabled(enable && custom);
            }
        }
}
