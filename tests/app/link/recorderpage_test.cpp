// The recorder page's Start button reading records from the simulated box.
#include "ui_frminterface.h"
#include "windowrig.h"

#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace
{

struct RecorderRig : WindowRig {
    SimBox box;
    TfrmInterface *window = nullptr;

    void identify()
    {
        box.applyPreset(QStringLiteral("generic"));
        box.records = SimBox::makeRecords(20);
        transport.plug(&box);
        window = &start();
        time.pump.pumpUntil(
            [this] {
                return window->FSession->FConnected && window->FSession->FSettingsRead &&
                       !window->FSession->FBusy;
            },
            time.now() + 5000);
        ASSERT_TRUE(window->FSession->FConnected);
    }
    QString cell(QTableWidget *grid, int row, int column) const
    {
        const QTableWidgetItem *item = grid->item(row, column);
        return item ? item->text() : QString();
    }
};

TEST(RecorderPage, StartReadsTheRecordsWithTheirStatistics)
{
    RecorderRig rig;
    rig.identify();
    TfrmInterface &w = *rig.window;
    w.ui->StringGrid1->setRowCount(50); // left from an earlier read
    ASSERT_TRUE(w.ui->btnStart->isEnabled());
    EXPECT_FALSE(w.ui->btnSave->isEnabled());

    w.ui->btnStart->click();

    EXPECT_EQ(rig.box.stats.recorderRequests, 1);
    EXPECT_EQ(w.ui->btnStart->text(), "Start");
    EXPECT_FALSE(w.FSession->FBusy);
    QTableWidget *grid = w.ui->StringGrid1;
    ASSERT_EQ(grid->rowCount(), 21);
    EXPECT_EQ(rig.cell(grid, 1, 0), "1");
    EXPECT_EQ(rig.cell(grid, 1, 1), "10000");
    EXPECT_EQ(rig.cell(grid, 1, 2), "11.00");
    EXPECT_EQ(rig.cell(grid, 20, 1), "11900");
    EXPECT_EQ(rig.cell(grid, 20, 3), "11.50");
    // Averages over 16 and then 20 records; maximum and minimum are measured values.
    QTableWidget *stats = w.ui->StringGrid2;
    const char *expected[3][3] = {
        {"10950", "11900", "10000"}, {"11.95", "12.90", "11.00"}, {"6.75", "11.50", "2.00"}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(rig.cell(stats, row + 1, column + 1), expected[row][column]) << row << column;
    EXPECT_TRUE(w.ui->btnSave->isEnabled());
}

TEST(RecorderPage, SecondClickStopsTheRead)
{
    RecorderRig rig;
    rig.identify();
    TfrmInterface &w = *rig.window;
    rig.box.faults.silent = true; // the box never answers, so the read waits
    QString captionWhileReading;
    rig.time.pump.post(200, [&] {
        captionWhileReading = w.ui->btnStart->text();
        w.ui->btnStart->click();
    });
    const quint64 started = rig.time.now();
    w.ui->btnStart->click();
    EXPECT_EQ(captionWhileReading, "Stop");
    EXPECT_LT(rig.time.now() - started, 1500u); // five unanswered requests would take 3.75 s
    EXPECT_EQ(w.ui->btnStart->text(), "Start");
    EXPECT_FALSE(w.FRecorderReading);
    EXPECT_FALSE(w.FSession->FBusy);
}

TEST(RecorderPage, StartDoesNothingWithoutAController)
{
    WindowRig rig;
    TfrmInterface &w = rig.start();
    w.ui->btnStart->click();
    EXPECT_EQ(w.ui->btnStart->text(), "Start");
    EXPECT_EQ(rig.writesOfCommand(bcReadRecorder), 0);
}

} // namespace
