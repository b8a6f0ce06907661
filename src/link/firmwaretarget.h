#pragma once
// Which firmware a controller may be given and where an upgrade really goes: the entries
// of the firmware list with the database's own version text, and the release-note and
// batch rules of the upgrade button.
// Plain code; the window asks the questions and shows the messages.
#include "link/deviceidentity.h"
#include "link/settingsdb.h"
#include "platform/usertext.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Language keys and fixed texts of the upgrade.
extern const char *const kUpgradeDriveKey;     // "upgrade_drive": status while sending
extern const char *const kUpgradeDriveDefault; // "Update firmware"
extern const char *const kUpgradeSuccessKey;   // "upgrade_succ"
extern const char *const kUpgradeSuccessDefault;
extern const char *const kUpgradeFailKey; // "upgrade_fail"
extern const char *const kUpgradeFailDefault;
extern const char *const kUpgradeQuestionCaption; // "Information"
// The result texts when both parts were sent but the controller did not confirm the version:
// it did not answer, or it answered with another version than the one sent.
extern const char *const kUpgradeUnconfirmed;
extern const char *const kUpgradeNotTaken;
// ... and when another controller than the one upgraded answered afterwards.
extern const char *const kUpgradeOtherAnswers;
// What the controller reports after an upgrade it did not take, for the user.
UserText UpgradeNotTakenNote(const QString &before, const QString &reported, const QString &target);
// The result of an upgrade of `upgraded` is not known yet: the controller has not answered
// since its restart (`answered` empty), or another controller answers.
UserText UpgradePendingNote(const ControllerIdentity &upgraded, const ControllerIdentity &answered);

// One entry of the firmware list.
struct FirmwareTarget {
    QString shown;   // as listed: display prefix rule, " (Beta)" mark
    QString version; // software.bootloader_version, exactly
    bool beta = false;
};

struct FirmwareTargets {
    QList<FirmwareTarget> entries; // highest software key first
    QString firmwareShown;         // the controller's own firmware as shown
    bool listable = false;         // the database holds a version that may be offered at all

    QStringList shownTexts() const;
};

// The versions of the current firmware's own batch, in the database's order; versions
// ending in "@" or "$" are never offered.
FirmwareTargets BuildFirmwareTargets(const QStringList &databaseVersions, const BatchList &batches,
                                     const QString &firmware, const QString &hardware);

// "The current version (<current>) can not be updated to the version (<target>)!"
UserText CannotUpdateMessage(const QString &current, const QString &target);
// The question before going through an interim version.
UserText InterimQuestion(const QString &current, const QString &target);
// `caption` (the "upgrade_fail" text) followed by the result in round brackets.
QString UpgradeFailureMessage(const QString &caption, const QString &result);

// A Yes/No question with caption kUpgradeQuestionCaption; true for Yes.
using UpgradeQuestion = std::function<bool(const UserText &text)>;

struct UpgradeChoice {
    QString target;   // the version to send; empty: no upgrade
    UserText message; // to show (log and dialog) when not empty
};

// From the chosen version to the version actually sent: the release note of the chosen
// version (`langPrefix` "cht", "de", "jp" or "eng") is asked first; a controller moves
// freely inside its batch, and to another batch only through the interim version the batch
// list names ("up"/"down" of its current batch), after asking. Declining either question
// gives no target and no message.
UpgradeChoice ChooseUpgradeTarget(const BatchList &batches, const QString &langPrefix, const QString &current,
                                  const QString &chosen, const UpgradeQuestion &ask);
