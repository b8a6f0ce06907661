// Settings image to page values and back, and enabling the value controls.
#include "app/pages/pagescontroller.h"

#include "app/featureframe.h"
#include "app/navlist.h"
#include "app/pages/pagewidgets.h"
#include "link/devicesession.h"
#include "link/settingsfamily.h"
#include "pages/linkrules.h"
#include "platform/tag.h"
#include "tools/settingsfile.h"

#include <QComboBox>
#include <QLineEdit>

PageImageFormat PagesController::PagesImageFormat() const
{
    // The one place the pages read the link's identity and layout.
    const DeviceSession &session = FSession;
    return {session.layout(), SettingsFamilyOf(session.deviceType(), session.hardwareVersion()),
            session.deviceType()};
}

void PagesController::ShowPageValues()
{
    if (FChosenProfile < 0) {
        ShowValues(FControls, FPageValues);
        return;
    }
    // The profile row shows the user's choice while its values are on their way.
    PageValues shown = FPageValues;
    shown.profile = FChosenProfile;
    ShowValues(FControls, shown);
}

void PagesController::ImportSettings(const SettingsImport &import)
{
    ApplySettingsImport(FVersion, FPageValues, import);
    ShowPageValues();
}

void PagesController::SettingsToControls()
{
    // A restore or a profile read shows what the controller sent: edits kept for a read
    // belong to the values it replaced.
    FUnsentEdits = UnsentEdits();
    FillPagesFromImage(FSession.settingsImage());
}

void PagesController::FillPagesFromImage(ImageView image, bool sameController)
{
    const FillReport report = ImageToValues(image, PagesImageFormat(), FVersion, FPageValues);
    FSoftwareTooOld = report.tooOld;
    for (const UserText &error : report.modelErrors)
        FFrame.message(FTexts.say(UserText("model_error", "Model error: %1").with(error)), smLog);
    // Hidden, disabled and forced states follow the device values.
    LinkRuleRunner(FVersion, FPageValues).applyAll();
    FPagesFilled = true;
    ShowPageValues();
    FFrame.sharedControlsChanged();

    if (FSoftwareTooOld) {
        FWidgets.shownPages->setSelectedIndex(0);
        FFrame.message(FTexts.CommonText(QStringLiteral("please_upgrade_soft"),
                                         QStringLiteral("Please update software!")),
                       smDialog);
    } else if (!(sameController &&
                 Tag(FWidgets.shownPages->item(FWidgets.shownPages->selectedIndex())) == ptFirmware)) {
        FFrame.openPage(FSession.deviceKind() == TDeviceKind::dkEsc ? ptParam1 : ptFirmware);
    }
}

void PagesController::ShowControllerValues()
{
    ImageToValues(FSession.controllerImage(), PagesImageFormat(), FVersion, FPageValues);
    LinkRuleRunner(FVersion, FPageValues).applyAll();
    ShowPageValues();
    FFrame.sharedControlsChanged();
}

void PagesController::ControlsToSettings(ImageSpan settings) const
{
    ValuesToImage(settings, PagesImageFormat(), FVersion, FPageValues);
}

void PagesController::SetProfileRowEnabled(bool enabled)
{
    if (FControls.profile)
        FControls.profile->setEnabled(enabled);
    if (FControls.profileName)
        FControls.profileName->setEnabled(enabled && FPageValues.profileNameEnabled);
}

QWidget *PagesController::page(int tag) const
{
    return tag >= ptParam1 && tag <= ptParam6 ? FControls.layouts[size_t(tag - ptParam1)] : nullptr;
}

const ItemControls &PagesController::itemControls(int k) const
{
    static const ItemControls none;
    return k >= 0 && k < kMaxItems ? FControls.items[size_t(k)] : none;
}

void PagesController::EnableItemControls(bool enable)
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
