// Where an upgrade goes: the firmware list keeps each entry's database version, and the batch
// rules with their questions and messages.
#include "link/firmwaretarget.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Section header of every batch list written here: device type, a space, then hardware, the same
// pair load() passes to BatchList.
const QString kSection = QStringLiteral("[CAR_ESC QJ710SD_V1.2]\n");

struct BatchRig {
    QTemporaryDir dir;
    // Named like the batch list that BatchListPath pairs with a settings database.
    QString path = dir.filePath("x_version_control.ini");
    BatchList load(const QByteArray &body)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(kSection.toUtf8() + body);
        f.close();
        return BatchList(path, "CAR_ESC", "QJ710SD_V1.2");
    }
};

// Three batches: A2 sits in batches 1 and 2 and counts as batch 1; batch 1 names only an up
// interim, batch 2 names both, and batch 3 names neither. B2 carries a release note in two
// languages.
const QByteArray kThreeBatches = "batch=3\n"
                                 "versionnum1=2\nversion1_1=A1\nversion1_2=A2\n"
                                 "versionnum2=3\nversion2_1=B1\nversion2_2=B2\nversion2_3=A2\n"
                                 "versionnum3=1\nversion3_1=C1\n"
                                 "up1=I1\ndown2=I2\nup2=I2u\n"
                                 "engB2_readme=B2 changes the brake. Update now?\n"
                                 "chtB2_readme=B2 改善剎車。要立即更新嗎？\n";

TEST(FirmwareTarget, UpgradeRulesAsTheButtonAppliesThem)
{
    struct Case {
        const char *name;
        QByteArray batches;
        const char *current, *chosen;
        QList<bool> answers; // to the questions, in order
        const char *target;
        QStringList questions;
        QString message;
    };
    // Shared by the two cases that go from B1 down to A1.
    const QString interimB1toA1 = InterimQuestion("B1", "A1").inEnglish();
    // Traced on kThreeBatches: B1 is in batch 2 and A1 in batch 1, so the target is lower and
    // batch 2's down, I2, is offered. From A1 to C1, batch 1's up, I1, is used even though C1 is
    // two batches up. From C1, batch 3 names no interim, so no question is asked and the refusal
    // message is set. Within one batch, the target's release note is asked instead.
    const Case cases[] = {
        {"same batch", kThreeBatches, "A1", "A2", {}, "A2", {}, {}},
        {"listed in batches 1 and 2 counts as 1",
         kThreeBatches,
         "B1",
         "A2",
         {true},
         "I2",
         {InterimQuestion("B1", "A2").inEnglish()},
         {}},
        {"lower batch goes down through the current batch's interim",
         kThreeBatches,
         "B1",
         "A1",
         {true},
         "I2",
         {interimB1toA1},
         {}},
        {"higher batch goes up",
         kThreeBatches,
         "A1",
         "B1",
         {true},
         "I1",
         {InterimQuestion("A1", "B1").inEnglish()},
         {}},
        {"two batches up uses the current batch's up",
         kThreeBatches,
         "A1",
         "C1",
         {true},
         "I1",
         {InterimQuestion("A1", "C1").inEnglish()},
         {}},
        {"interim declined", kThreeBatches, "B1", "A1", {false}, "", {interimB1toA1}, {}},
        {"no interim named",
         kThreeBatches,
         "C1",
         "A1",
         {},
         "",
         {},
         CannotUpdateMessage("C1", "A1").inEnglish()},
        {"release note accepted",
         kThreeBatches,
         "B1",
         "B2",
         {true},
         "B2",
         {"B2 changes the brake. Update now?"},
         {}},
        {"release note declined",
         kThreeBatches,
         "B1",
         "B2",
         {false},
         "",
         {"B2 changes the brake. Update now?"},
         {}},
        {"current firmware in no batch",
         kThreeBatches,
         "Z9",
         "A1",
         {},
         "",
         {},
         CannotUpdateMessage("Z9", "A1").inEnglish()},
        {"target in no batch",
         kThreeBatches,
         "A1",
         "Z9",
         {},
         "",
         {},
         CannotUpdateMessage("A1", "Z9").inEnglish()},
        {"no batch key",
         "versionnum1=1\nversion1_1=A1\n",
         "A1",
         "A1",
         {},
         "",
         {},
         CannotUpdateMessage("A1", "A1").inEnglish()},
        {"versions compare case-sensitively",
         kThreeBatches,
         "a1",
         "A2",
         {},
         "",
         {},
         CannotUpdateMessage("a1", "A2").inEnglish()},
    };
    for (const Case &c : cases) {
        BatchRig rig;
        const BatchList batches = rig.load(c.batches);
        QStringList asked;
        // A copy the callback consumes in order; a question beyond the given answers is read as
        // no.
        QList<bool> answers = c.answers;
        const UpgradeChoice choice =
            ChooseUpgradeTarget(batches, "eng", c.current, c.chosen, [&](const UserText &q) {
                asked << q.inEnglish();
                return answers.isEmpty() ? false : answers.takeFirst();
            });
        // Declined questions and refusals both leave the target empty.
        EXPECT_EQ(choice.target, QLatin1String(c.target)) << c.name;
        EXPECT_EQ(asked, c.questions) << c.name;
        // A message comes only from a refusal; questions leave it empty.
        EXPECT_EQ(choice.message.inEnglish(), c.message) << c.name;
    }
}

TEST(FirmwareTarget, MessagesReadAsTheProgramAlwaysWroteThem)
{
    // Texts are compared character for character, spacing included, so rewording any of them fails
    // here.
    EXPECT_EQ(CannotUpdateMessage("C1.05", "C2.05").inEnglish(),
              "The current version (C1.05) can not be updated to the version (C2.05)!");
    EXPECT_EQ(
        InterimQuestion("C1.05", "C2.05").inEnglish(),
        "The current version (C1.05) can not be  updated to the version (C2.05) directly, do you want to "
        "update it to the interim version?");
    // The failure reason is appended in parentheses after the fixed text.
    EXPECT_EQ(UpgradeFailureMessage(kUpgradeFailDefault, "Return Error."),
              "Update operate fail,Please try again!(Return Error.)");
}

TEST(FirmwareTarget, ReleaseNoteInTheUsersLanguage)
{
    BatchRig rig;
    const BatchList batches = rig.load(kThreeBatches);
    QString asked;
    // cht selects the other language's note, which inEnglish returns untranslated.
    ChooseUpgradeTarget(batches, "cht", "B1", "B2", [&](const UserText &q) {
        asked = q.inEnglish(); // shown as it is
        return false;
    });
    EXPECT_EQ(asked, QString::fromUtf8("B2 改善剎車。要立即更新嗎？"));
}

TEST(FirmwareTarget, TheListKeepsTheDatabaseVersionOfEveryEntry)
{
    BatchRig rig;
    // Batch 1 holds A, VR1.3, KS1.4 and B, with B marked beta; C alone is in batch 2.
    const BatchList batches =
        rig.load("batch=2\nversionnum1=4\nversion1_1=A\nversion1_2=VR1.3\nversion1_3=KS1.4\n"
                 "version1_4=B\nverBeta1_4=1\nversionnum2=1\nversion2_1=C\n");
    // Database rows newest first; C is outside the current batch and X@ is in no batch, so both
    // drop out and the rest keep this order.
    const QStringList database = {"C", "B", "KS1.4", "VR1.3", "X@", "A"};
    // The hardware code decides whether VR1.3 is shown as KS1.3; B gains the (Beta) mark on every
    // code.
    struct {
        const char *hardware;
        QStringList shown;
    } cases[] = {
        {"QJ560_V1.00719KT", {"B (Beta)", "KS1.4", "KS1.3", "A"}},
        {"QJ520_V1.00719KT", {"B (Beta)", "KS1.4", "VR1.3", "A"}},
        {"QXM-DV80A00719KT", {"B (Beta)", "KS1.4", "KS1.3", "A"}},
    };
    const QStringList versions = {"B", "KS1.4", "VR1.3", "A"};
    for (const auto &c : cases) {
        const FirmwareTargets t = BuildFirmwareTargets(database, batches, "A", c.hardware);
        EXPECT_EQ(t.shownTexts(), c.shown) << c.hardware;
        QStringList kept;
        for (const FirmwareTarget &e : t.entries)
            kept << e.version;
        // Whatever the display rule made of them, the entries go to these versions.
        EXPECT_EQ(kept, versions) << c.hardware;
        EXPECT_TRUE(t.entries[0].beta);
        EXPECT_TRUE(t.listable);
    }
}

} // namespace
