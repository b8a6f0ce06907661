// Settings image to page values and back, and enabling the value controls.
#include "app/frminterface.h"

#include "app/navlist.h"
#include "app/pages/pagewidgets.h"
#include "pages/linkrules.h"
#include "pages/pagecodec.h"
#include "ui_frminterface.h"

PageImageFormat TfrmInterface::PagesImageFormat() const
{
    // The one place the pages read the link's identity and layout.
    return {FSession->layout(), SettingsFamilyOf(FSession->deviceType(), FSession->hardwareVersion()),
            FSession->deviceType()};
}

void TfrmInterface::ShowPageValues()
{
    PageWidgets(ui->Panel3).show(FPageValues);
}

void TfrmInterface::SettingsToControls()
{
    FillPagesFromImage(FSession->settingsImage());
}

void TfrmInterface::FillPagesFromImage(ImageView image)
{
    const FillReport report = ImageToValues(image, PagesImageFormat(), FVersion, FPageValues);
    FSoftwareTooOld = report.tooOld;
    for (const QString &error : report.modelErrors)
        ShowInfo(QStringLiteral("Model error: %1").arg(error), smLog);
    // Hidden, disabled and forced states follow the device values.
    LinkRuleRunner(FVersion, FPageValues).applyAll();
    FProfileIndex = FPageValues.profile;
    FPagesFilled = true;
    ShowPageValues();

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

void TfrmInterface::ControlsToSettings(ImageSpan settings)
{
    ValuesToImage(settings, PagesImageFormat(), FVersion, FPageValues);
}

void TfrmInterface::EnableItemControls(bool enable)
{
    for (int k : ListedParameters(FVersion)) {
        PageValue &v = FPageValues.items[size_t(k)];
        if (!v.hasCombo)
            continue;
        v.enabled = enable;
        if (ModeHasSpin(v.mode))
            v.companionEnabled = enable;
        else if (ModeIsCurve(v.mode) || ModeIsTable(v.mode) || v.mode == imComboChart)
            // The curve or table text is editable only while its custom entry is chosen.
            v.companionEnabled = enable && v.customChosen();
    }
    ShowPageValues();
}
