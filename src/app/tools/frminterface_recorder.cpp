// The data-recorder page: the records of a motor checker with their statistics, read from
// the box by Start and kept in recorder files by Save and Load.
#include "app/dialogs/filedialogs.h"
#include "app/frminterface.h"
#include "platform/inifile.h"
#include "tools/recorderfile.h"
#include "ui_frminterface.h"

#include <QEvent>
#include <QHeaderView>
#include <QLocale>
#include <QTableWidget>
#include <array>
#include <vector>

namespace
{
constexpr int kRecorderBuffer = 32768;

// The start and stop captions of Start in the interface language.
std::pair<QString, QString> RecorderCaptions(const TfrmInterface &w)
{
    // The keys carry the letter of the language's model texts: "cStart1", "eStart2", ...
    const QString stem = QLatin1Char(w.FTexts.variantLetter()) + QStringLiteral("Start");
    const QString common = QStringLiteral("common");
    // Without the keys the button keeps captions of its own rather than going blank.
    if (!w.FLangIni)
        return {QStringLiteral("開始"), QStringLiteral("停止")};
    return {w.FLangIni->readString(common, stem + QLatin1Char('1'), QStringLiteral("開始")),
            w.FLangIni->readString(common, stem + QLatin1Char('2'), QStringLiteral("停止"))};
}

void setCell(QTableWidget *grid, int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
}

QString cellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Numbers show with the user's decimal separator; the file holds them with ".".
QString shownNumber(const QString &fileText)
{
    const QChar point = QLocale().decimalPoint().front();
    bool isNumber = false;
    fileText.toDouble(&isNumber);
    return isNumber && point != QLatin1Char('.') ? QString(fileText).replace(QLatin1Char('.'), point)
                                                 : fileText;
}

QString fileNumber(const QString &shownText)
{
    const QChar point = QLocale().decimalPoint().front();
    return point == QLatin1Char('.') ? shownText : QString(shownText).replace(point, QLatin1Char('.'));
}

QString shownTwoDecimals(double value)
{
    // No group separators: the text must read back as the same number.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 2);
}

// The page's own captions, Chinese in every interface language. They are given when the page
// first comes into view: laying them out loads the CJK fonts, which a window in English or
// German does not otherwise need.
void showPageCaptions(Ui::TfrmInterface &ui)
{
    ui.TabControl1->setTabText(0, QStringLiteral("表格"));
    ui.TabControl1->setTabText(1, QStringLiteral("圖表"));
    ui.StringGrid1->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("轉速"), QStringLiteral("電壓"), QStringLiteral("電流")});
    ui.StringGrid2->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("平均值"), QStringLiteral("最大值"), QStringLiteral("最小值")});
}

// Shows the start caption of the interface language whenever the page comes into view.
class RecorderPageShow : public QObject
{
public:
    RecorderPageShow(TfrmInterface &window) : QObject(&window), w(window) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (!m_captioned)
                showPageCaptions(*w.ui);
            m_captioned = true;
            if (!w.FRecorderReading)
                w.ui->btnStart->setText(RecorderCaptions(w).first);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TfrmInterface &w;
    bool m_captioned = false;
};

// Record rows of the table: rows 1 on, without a trailing row Start left empty.
int recordRows(const QTableWidget *grid)
{
    int rows = grid->rowCount() - 1;
    if (rows > 0 && cellText(grid, rows, 0).isEmpty())
        --rows;
    return qMax(0, rows);
}
// Save and Load both start from the file as it is (Save keeps its other sections).
bool openRecorderFile(TfrmInterface &w, IniFile &ini, const QString &path)
{
    QString error;
    if (ini.load(path, &error))
        return true;
    w.ShowInfo(QStringLiteral("Cannot read %1: %2").arg(path, error), smLogAndDialog);
    return false;
}

} // namespace

void TfrmInterface::ConnectRecorderPage()
{
    QTableWidget *records = ui->StringGrid1;
    records->setColumnCount(4);
    records->setRowCount(100);
    records->verticalHeader()->hide();
    records->verticalHeader()->setDefaultSectionSize(21);
    records->setColumnWidth(0, 62);
    for (int c = 1; c < 4; ++c)
        records->setColumnWidth(c, 148);

    QTableWidget *stats = ui->StringGrid2;
    stats->setColumnCount(4);
    stats->setRowCount(4);
    stats->verticalHeader()->hide();
    stats->verticalHeader()->setDefaultSectionSize(21);
    stats->setColumnHidden(0, true);
    for (int c = 1; c < 4; ++c)
        stats->setColumnWidth(c, 80);

    // The page is offered only with the motor-checker kind; Start itself checks that a
    // controller is identified and idle. Save waits for records, Print has no action.
    ui->btnStart->setEnabled(true);
    ui->tabLayout9->installEventFilter(new RecorderPageShow(*this));
    connect(ui->btnStart, &QPushButton::clicked, this, &TfrmInterface::btnStartClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TfrmInterface::btnSaveClick);
    connect(ui->btnLoad, &QPushButton::clicked, this, &TfrmInterface::btnLoadClick);
    connect(ui->btnPrint, &QPushButton::clicked, this, &TfrmInterface::btnPrintClick);
}

void TfrmInterface::btnStartClick()
{
    const auto [startCaption, stopCaption] = RecorderCaptions(*this);
    if (FRecorderReading) {
        ui->btnStart->setText(startCaption);
        FSession->StopRecorderRead();
        return;
    }
    ui->btnStart->setText(startCaption);
    // A click during a poll pass reads once the pass has ended.
    if (FSession->DeferUntilIdle([this] { btnStartClick(); }))
        return;
    if (!DeviceButtonAllowed())
        return;

    ui->btnStart->setText(stopCaption);
    FRecorderStats = RecorderStats{};
    // The first batch starts in row 1; nothing of an earlier read stays on the page.
    ui->StringGrid1->setRowCount(1);
    ui->StringGrid1->setRowCount(2);
    for (int row = 1; row < 4; ++row)
        for (int column = 1; column < 4; ++column)
            setCell(ui->StringGrid2, row, column, QString());

    FRecorderReading = true;
    std::vector<uint8_t> buffer(kRecorderBuffer, 0);
    try {
        FSession->ReadRecorder(buffer.data(), int(buffer.size()));
    } catch (...) {
        // The page shows whatever records arrived.
    }
    FRecorderReading = false;
    ui->btnStart->setText(startCaption);
    ui->btnSave->setEnabled(recordRows(ui->StringGrid1) > 0);
}

void TfrmInterface::RecorderBatch(const uint8_t *records, int size)
{
    QTableWidget *grid = ui->StringGrid1;
    int row = recordRows(grid);
    const RecorderStats &s = FRecorderStats;
    for (const TRecorderRecord &r : ApplyRecorderBatch(records, size, row, FRecorderStats)) {
        ++row;
        grid->setRowCount(row + 1);
        setCell(grid, row, 0, QString::number(row));
        setCell(grid, row, 1, QString::number(r.rpm));
        setCell(grid, row, 2, shownTwoDecimals(r.voltage));
        setCell(grid, row, 3, shownTwoDecimals(r.current));
    }
    const QString stats[9] = {
        QString::number(s.rpmAvg),      QString::number(s.rpmMax),      QString::number(s.rpmMin),
        shownTwoDecimals(s.voltageAvg), shownTwoDecimals(s.voltageMax), shownTwoDecimals(s.voltageMin),
        shownTwoDecimals(s.currentAvg), shownTwoDecimals(s.currentMax), shownTwoDecimals(s.currentMin)};
    for (int i = 0; i < 9; ++i)
        setCell(ui->StringGrid2, i / 3 + 1, i % 3 + 1, stats[i]);
}

void TfrmInterface::btnSaveClick()
{
    const QString path = ChooseFile(this, TFileKind::RecorderSave);
    if (path.isEmpty())
        return;
    IniFile ini;
    if (!openRecorderFile(*this, ini, path))
        return;
    const QTableWidget *grid = ui->StringGrid1;
    RecorderTable table;
    const int rows = recordRows(grid);
    for (int row = 1; row <= rows; ++row)
        table.rows.append({cellText(grid, row, 1).toInt(), RecorderNumber(cellText(grid, row, 2)),
                           RecorderNumber(cellText(grid, row, 3))});
    for (int i = 0; i < 9; ++i)
        table.stats[size_t(i)] = fileNumber(cellText(ui->StringGrid2, i / 3 + 1, i % 3 + 1));
    WriteRecorderFile(ini, table);
    QString error;
    if (!ini.save(&error))
        ShowInfo(QStringLiteral("Cannot write %1: %2").arg(path, error), smLogAndDialog);
}

void TfrmInterface::btnLoadClick()
{
    const QString path = ChooseFile(this, TFileKind::RecorderLoad);
    if (path.isEmpty())
        return;
    IniFile ini;
    if (!openRecorderFile(*this, ini, path))
        return;
    const RecorderTable table = ReadRecorderFile(ini);
    QTableWidget *grid = ui->StringGrid1;
    grid->setRowCount(int(table.rows.size()) + 1);
    for (int n = 1; n <= table.rows.size(); ++n) {
        const RecorderFileRow &row = table.rows[n - 1];
        setCell(grid, n, 0, QString::number(n));
        setCell(grid, n, 1, QString::number(row.rpm));
        setCell(grid, n, 2, shownTwoDecimals(row.voltage));
        setCell(grid, n, 3, shownTwoDecimals(row.current));
    }
    for (int i = 0; i < 9; ++i)
        setCell(ui->StringGrid2, i / 3 + 1, i % 3 + 1, shownNumber(table.stats[size_t(i)]));
    ui->btnSave->setEnabled(!table.rows.isEmpty());
}

void TfrmInterface::btnPrintClick() {}
