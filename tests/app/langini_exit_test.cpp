// lang.ini at the end of a run: only the keys the program writes change, byte for byte.
#include "app/navlist.h"
#include "app/tools/calculatorcontroller.h"
#include "app/window/frminterface.h"
#include "platform/inifile.h"
#include "support/programfolder.h"
#include "ui_frminterface.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace
{

TEST(LangIniAtExit, ChangesOnlyTheLanguageKey)
{
    ProgramFolder folder;
    // A comment in another editor's encoding and a line of its own spacing.
    const QByteArray shipped = folder.read("lang.ini");
    QByteArray edited = "; \xE4nderungen von Hand\r\n" + shipped;
    edited.replace("\r\nlang=2\r\n", "\r\nlang = 2\r\n");
    ASSERT_NE(edited.indexOf("lang = 2"), -1);
    folder.write("lang.ini", edited);
    {
        auto w = std::make_unique<TfrmInterface>();
        w->ui->German1->trigger();
        w->ui->Exit1->trigger();
    }
    QByteArray expected = edited;
    expected.replace("\r\nlang = 2\r\n", "\r\nlang = 3\r\n");
    EXPECT_EQ(folder.read("lang.ini"), expected);
}

// Where two files first differ, with a little of each around it.
std::string firstDifference(const QByteArray &a, const QByteArray &b)
{
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const qsizetype from = std::max<qsizetype>(at - 40, 0);
    return "at byte " + std::to_string(at) + ": \"" + a.mid(from, 80).toStdString() + "\" against \"" +
           b.mid(from, 80).toStdString() + "\"";
}

// Another editor changes lang.ini while the program runs: a comment, a text, and a calculator
// value that the program leaves as it was. The user picks German and types into the calculator,
// then File > Exit: the other editor's bytes stay, and the keys the program changed take its
// values.
TEST(LangIniAtExit, AnEditMadeWhileTheProgramRanIsKept)
{
    ProgramFolder folder;
    const QByteArray shipped = folder.read("lang.ini");
    IniFile atStart;
    atStart.parse(shipped);
    QByteArray edited = "; edited while the program ran\r\n" + shipped;
    edited.replace("\r\nengUpdateCancel=Cancel\r\n", "\r\nengUpdateCancel=Stop\r\n");
    edited.replace("\r\ncacl2=153\r\n", "\r\ncacl2=160\r\n");
    ASSERT_TRUE(edited.contains("Stop") && edited.contains("cacl2=160"));
    QStringList atExit;
    {
        auto w = std::make_unique<TfrmInterface>();
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        for (QAction *a : w->ui->Version1->actions())
            if (a->data().toString() == "AIRPLANE_ESC")
                a->trigger();
        QTest::mouseClick(w->NavigationItem(10), Qt::LeftButton);
        auto *gearing = w->findChild<QLineEdit *>(QStringLiteral("calcTextBox1"));
        ASSERT_NE(gearing, nullptr);
        QTest::mouseClick(gearing, Qt::LeftButton);
        QTest::keyClick(gearing, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(gearing, "3100");
        w->ui->German1->trigger();

        folder.write("lang.ini", edited);
        for (int n = 1; n <= 19; ++n)
            atExit << w->calculator().CalcText(n);
        w->ui->Exit1->trigger();
    }
    ASSERT_EQ(atExit.value(0), "3100");
    ASSERT_EQ(atExit.value(1), atStart.readString("common", "cacl2", "?")); // not changed in the program
    QByteArray expected = edited;
    expected.replace("\r\nlang=2\r\n", "\r\nlang=3\r\n");
    for (int n = 1; n <= 19; ++n) {
        const QString line = QStringLiteral("\r\ncacl%1=%2\r\n");
        const QString before = atStart.readString("common", QStringLiteral("cacl%1").arg(n), QString());
        if (atExit[n - 1] != before)
            expected.replace(line.arg(n).arg(before).toUtf8(), line.arg(n).arg(atExit[n - 1]).toUtf8());
    }
    const QByteArray saved = folder.read("lang.ini");
    EXPECT_TRUE(saved == expected) << firstDifference(saved, expected);
}

// lang.ini removed while the program runs: the exit makes no new one holding only the program's
// keys (that would leave the next start without its texts and models), and says so in the
// interface language.
TEST(LangIniAtExit, ALangIniRemovedWhileTheProgramRanIsNotMadeAgain)
{
    ProgramFolder folder;
    {
        auto w = std::make_unique<TfrmInterface>();
        w->ui->German1->trigger();
        folder.remove("lang.ini");
        w->ui->Exit1->trigger();
    }
    EXPECT_FALSE(QFile::exists(folder.path("lang.ini")));
    EXPECT_TRUE(folder.dialogs.join('\n').contains("lang.ini wurde entfernt oder geleert, w\xC3\xA4hrend das "
                                                   "Programm lief; es wurde nichts darin gespeichert."))
        << folder.dialogs.join('\n').toStdString();
}

TEST(LangIniAtExit, NothingIsWrittenWhenNothingChanged)
{
    ProgramFolder folder;
    {
        auto w = std::make_unique<TfrmInterface>();
        // Edited by hand while the program runs: an exit without changes leaves it so.
        folder.write("lang.ini", "[common]\r\nlang=4\r\n");
        w->ui->Exit1->trigger();
    }
    EXPECT_EQ(folder.read("lang.ini"), "[common]\r\nlang=4\r\n");
}

} // namespace
