/*
 * Decides which firmware versions a controller is offered and which one is actually sent.
 * BuildFirmwareTargets keeps only the database versions in the current firmware's batch, marks the
 * beta ones, and formats the controller's own version for display. ChooseUpgradeTarget first shows
 * the chosen version's release note. It then allows a move inside the current batch directly, and
 * to another batch only through the batch list's interim version after a second question. The
 * other functions only build user texts for refusals, questions, failures and uncertain outcomes.
 */
#include "link/firmwaretarget.h"

const char *const kUpgradeDriveKey = "upgrade_drive";
const char *const kUpgradeDriveDefault = "Update firmware";
const char *const kUpgradeSuccessKey = "upgrade_succ";
const char *const kUpgradeSuccessDefault = "Update operate finished successfully!";
const char *const kUpgradeFailKey = "upgrade_fail";
const char *const kUpgradeFailDefault = "Update operate fail,Please try again!";
const char *const kUpgradeQuestionCaption = "Information";
const char *const kUpgradeUnconfirmed = "The controller did not report its firmware after the upgrade.";
const char *const kUpgradeNotTaken = "The controller reports another firmware.";
const char *const kUpgradeOtherAnswers = "Another controller answers since the upgrade.";

// In entries order, which is the database's order.
QStringList FirmwareTargets::shownTexts() const
{
    QStringList texts;
    for (const FirmwareTarget &t : entries)
        texts << t.shown;
    return texts;
}

FirmwareTargets BuildFirmwareTargets(const QStringList &databaseVersions, const BatchList &batches,
                                     const QString &firmware, const QString &hardware)
{
    FirmwareTargets targets;
    // The batch of the controller's own firmware; every offered version must sit in this same
    // batch.
    const int current = batches.batchOf(firmware);
    for (const QString &version : databaseVersions) {
        // Factory-internal builds are marked by their last character.
        if (version.isEmpty() || version.endsWith(QLatin1Char('@')) || version.endsWith(QLatin1Char('$')))
            continue;
        // Set for any version that passes the filter, even one outside the current batch, so
        // listable can be true while entries is empty.
        targets.listable = true;
        // indexIn gives 0 for a version outside the batch, otherwise its position, which isBeta
        // takes.
        if (const int j = batches.indexIn(current, version)) {
            FirmwareTarget t;
            t.version = version;
            t.beta = batches.isBeta(current, j);
            t.shown = DisplayVersion(version, hardware) + (t.beta ? QStringLiteral(" (Beta)") : QString());
            targets.entries << t;
        }
    }
    // The " (Beta)" mark is added before DisplayVersion is applied. It is added only when some
    // version was listable and the firmware itself is a beta of its own batch.
    QString shown = firmware;
    if (targets.listable)
        if (const int j = batches.indexIn(current, firmware); j && batches.isBeta(current, j))
            shown += QStringLiteral(" (Beta)");
    targets.firmwareShown = DisplayVersion(shown, hardware);
    return targets;
}

UserText CannotUpdateMessage(const QString &current, const QString &target)
{
    return {"upgrade_refused",
            "The current version (%1) can not be updated to the version (%2)!",
            {current, target}};
}

UserText InterimQuestion(const QString &current, const QString &target)
{
    return {
        "upgrade_interim",
        "The current version (%1) can not be  updated to the version (%2) directly, do you want to update it "
        "to the interim version?",
        {current, target}};
}

// Example: caption "Update operate fail,Please try again!" and result "Connect Error." give
// "Update operate fail,Please try again!(Connect Error.)".
QString UpgradeFailureMessage(const QString &caption, const QString &result)
{
    return caption + QLatin1Char('(') + result + QLatin1Char(')');
}

// An empty answered device type picks the text for a silent controller, which takes no arguments.
// Otherwise %1 %2 are the upgraded controller's type and hardware, and %3 %4 those of the one now
// answering.
UserText UpgradePendingNote(const ControllerIdentity &upgraded, const ControllerIdentity &answered)
{
    if (answered.deviceType.isEmpty())
        return {
            "upgrade_pending",
            "Both parts of the firmware were sent, but the controller has not answered since it restarted. "
            "Whether the update succeeded is shown once the controller is identified again."};
    return {
        "upgrade_pending_other",
        "Both parts of the firmware were sent, but since then another controller answers (%3 %4). Whether "
        "the update of %1 %2 succeeded is shown once that controller is identified again.",
        {upgraded.deviceType, upgraded.hardware, answered.deviceType, answered.hardware}};
}

// When the controller still reports its old version, only that version is named; any other report
// is set against the target.
UserText UpgradeNotTakenNote(const QString &before, const QString &reported, const QString &target)
{
    if (reported == before)
        return {"upgrade_still", "The controller still reports %1.", {reported}};
    return {"upgrade_other", "The controller reports %1, not %2.", {reported, target}};
}

// Declining the release note, or having no callback while a note exists, returns an empty target
// with an empty message, so the caller shows nothing.
UpgradeChoice ChooseUpgradeTarget(const BatchList &batches, const QString &langPrefix, const QString &current,
                                  const QString &chosen, const UpgradeQuestion &ask)
{
    UpgradeChoice choice;
    // The release note is the batch list's own text, in the user's language already.
    const QString note = batches.readme(langPrefix, chosen);
    if (!note.isEmpty() && !(ask && ask(UserText::Verbatim(note))))
        return choice;
    const UserText refused = CannotUpdateMessage(current, chosen);
    // A batch list with no batches refuses every upgrade, even one inside the current batch.
    if (batches.batchCount() < 1) {
        choice.message = refused;
        return choice;
    }
    // A version listed in several batches belongs to the lowest.
    const int c = batches.batchOf(current);
    const int t = batches.batchOf(chosen);
    // batchOf gives 0 for a version in no batch; an unknown batch at either end means refusal.
    if (c == 0 || t == 0) {
        choice.message = refused;
        return choice;
    }
    if (t == c) {
        choice.target = chosen;
        return choice;
    }
    // Example: current in batch 3 and chosen in batch 1 give t < c, so the interim is down(3);
    // chosen in batch 5 gives up(3). The version sent is the interim, not the chosen one.
    const QString interim = t < c ? batches.down(c) : batches.up(c);
    if (interim.isEmpty()) {
        choice.message = refused;
        return choice;
    }
    // The interim version is not checked against the batches again and has no release note.
    if (ask && ask(InterimQuestion(current, chosen)))
        choice.target = interim;
    // Reached with an empty target when the interim question is declined or there is no callback
    // to ask it; no message is set.
    return choice;
}
