// Load and Save of the recorder page through its buttons, the file dialogs answered with a
// fixed name.
#include "app/navlist.h"
#include "app/window/frminterface.h"
#include "platform/inifile.h"
#include "support/pagecontrols.h"
#include "support/programfolder.h"
#include "ui_frminterface.h"
#include "ui_recorderpage.h"

#include <QFileDialog>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// Each test gets a new window on the recorder page, and its file dialogs are answered through the
// modal runner instead of being shown.
class RecorderPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Other dialogs are accepted with 1. File dialogs record their object name, so tests can
        // tell Load from Save, and are rejected when `answer` is empty, otherwise the file is
        // selected and accepted.
        SetModalRunner([this](QDialog *d) {
            auto *files = qobject_cast<QFileDialog *>(d);
            if (!files)
                return 1;
            dialogNames << files->objectName();
            if (answer.isEmpty())
                return 0;
            files->selectFile(answer);
            return 1;
        });
        w = std::make_unique<TfrmInterface>();
        w->show();
        // The user's way: the motor-checker kind, then the recorder page.
        w->ui->MotorChecker1->trigger();
        // The motor-checker kind is chosen first, the order a user follows, before the recorder
        // page is shown.
        w->ShowPage(ptRecorder);
    }
    QString cell(QTableWidget *grid, int row, int column) const
    {
        // A cell without an item reads as an empty string, so cleared rows compare equal to "".
        const QTableWidgetItem *item = grid->item(row, column);
        return item ? item->text() : QString();
    }
    QStringList stats() const
    {
        QStringList out;
        // Row-major over rows 1..3 and columns 1..3 of StringGrid2, e.g. i = 4 is row 2, column 2,
        // which the test expects to hold voltagemax.
        for (int i = 0; i < 9; ++i)
            out << cell(w->recorder().form().StringGrid2, i / 3 + 1, i % 3 + 1);
        return out;
    }

    ProgramFolder folder;
    std::unique_ptr<TfrmInterface> w;
    QString answer;
    QStringList dialogNames;
};

TEST_F(RecorderPageTest, LoadThenSaveKeepsTheTable)
{
    ASSERT_FALSE(w->recorder().page()->isHidden());
    EXPECT_EQ(w->recorder().form().btnStart->text(),
              "Start"); // the caption of the interface language
    EXPECT_FALSE(w->recorder().form().btnSave->isEnabled());
    EXPECT_FALSE(w->recorder().form().btnPrint->isEnabled());
    EXPECT_TRUE(w->recorder().form().StringGrid2->isColumnHidden(0));

    // count=4 gives four rows, row 0 plus three data rows; the file also checks a comma decimal
    // (2,25 shows 2.25), a fractional rpm shown as 0 and rounding to two places (12.345 shows
    // 12.35).
    folder.write("in.txt",
                 "[setup]\r\ncount=4\r\nrpm1=1000\r\nvoltage1=11.5\r\ncurrent1=2,25\r\n"
                 "rpm2=1100\r\nvoltage2=11.6\r\ncurrent2=3\r\n"
                 "rpm3=12.5\r\nvoltage3=12.345\r\ncurrent3=4.1\r\n"
                 "rpmavg=1050\r\nrpmmax=1100\r\nrpmmin=1000\r\nvoltageavg=11.82\r\nvoltagemax=12.35\r\n"
                 "voltagemin=11.50\r\ncurrentavg=3.12\r\ncurrentmax=4.10\r\ncurrentmin=2.25\r\n");
    // Row 0 is filled beforehand to show that Load rewrites only the data rows.
    w->recorder().form().StringGrid1->setItem(0, 0, new QTableWidgetItem("head"));
    answer = folder.path("in.txt");
    w->recorder().form().btnLoad->click();
    EXPECT_EQ(dialogNames.value(0), "OpenDialog1");
    QTableWidget *grid = w->recorder().form().StringGrid1;
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(cell(grid, 0, 0), "head"); // row 0 keeps its text
    const char *rows[3][4] = {
        {"1", "1000", "11.50", "2.25"}, {"2", "1100", "11.60", "3.00"}, {"3", "0", "12.35", "4.10"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(cell(grid, r + 1, c), rows[r][c]) << r << c;
    EXPECT_EQ(stats(),
              QStringList({"1050", "1100", "1000", "11.82", "12.35", "11.50", "3.12", "4.10", "2.25"}));
    ASSERT_TRUE(w->recorder().form().btnSave->isEnabled());

    // Saved over a file with other contents: those stay, the table goes into [setup].
    folder.write("out.txt", "\xEF\xBB\xBF[other]\r\nkeep=1\r\n");
    answer = folder.path("out.txt");
    w->recorder().form().btnSave->click();
    EXPECT_EQ(dialogNames.value(1), "SaveDialog1");
    const QByteArray saved = folder.read("out.txt");
    // The expected start has no byte-order mark, though the file written before saving began with
    // one.
    EXPECT_TRUE(
        saved.startsWith("[other]\r\nkeep=1\r\n[setup]\r\ncount=4\r\nrpm1=1000\r\nvoltage1=11.50\r\n"))
        << saved.constData();
    EXPECT_TRUE(saved.contains("rpm3=0\r\nvoltage3=12.35\r\ncurrent3=4.10\r\nrpmavg=1050\r\n"));
    EXPECT_TRUE(saved.endsWith("currentmin=2.25\r\n"));

    // Loading a file without the section leaves row 0 alone and empties the statistics.
    folder.write("empty.txt", "[other]\r\ncount=9\r\n");
    answer = folder.path("empty.txt");
    w->recorder().form().btnLoad->click();
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(stats(), QStringList(9, QString()));
    EXPECT_FALSE(w->recorder().form().btnSave->isEnabled());

    // The saved file loads back as it was.
    answer = folder.path("out.txt");
    w->recorder().form().btnLoad->click();
    EXPECT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(cell(grid, 3, 2), "12.35");
    EXPECT_EQ(stats().value(4), "12.35");
}

TEST_F(RecorderPageTest, CancelledDialogsChangeNothing)
{
    folder.write("in.txt", "[setup]\r\ncount=2\r\nrpm1=5\r\n");
    answer = folder.path("in.txt");
    w->recorder().form().btnLoad->click();
    ASSERT_EQ(w->recorder().form().StringGrid1->rowCount(), 2);

    answer.clear();
    w->recorder().form().btnLoad->click();
    EXPECT_EQ(w->recorder().form().StringGrid1->rowCount(), 2);
    EXPECT_EQ(cell(w->recorder().form().StringGrid1, 1, 1), "5");
    w->recorder().form().btnSave->click();
    // Three dialogs: the first Load, the cancelled Load and the cancelled Save; the folder still
    // holds only in.txt.
    EXPECT_EQ(dialogNames.size(), 3);
    EXPECT_EQ(QDir(folder.path(".")).entryList({"*.txt"}, QDir::Files), QStringList({"in.txt"}));
}

TEST_F(RecorderPageTest, AnUnwritableTargetIsReportedAndTheTableStays)
{
    folder.write("in.txt", "[setup]\r\ncount=2\r\nrpm1=5\r\n");
    answer = folder.path("in.txt");
    w->recorder().form().btnLoad->click();
    // The folder does not exist, so the Save fails; the log must report it while the loaded row
    // stays.
    answer = folder.path("no-such-folder/out.txt");
    w->recorder().form().btnSave->click();
    EXPECT_TRUE(page::LogText(*w).contains("Cannot write")) << page::LogText(*w).toStdString();
    EXPECT_EQ(cell(w->recorder().form().StringGrid1, 1, 1), "5");
}

} // namespace
