#include "app/tools/recordercontroller.h"

#include "app/captions.h"
#include "app/dialogs/filedialogs.h"
#include "app/featureframe.h"
#include "app/pageform.h"
#include "link/devicesession.h"
#include "platform/inifile.h"
#include "platform/texts.h"
#include "ui_recorderpage.h"

#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <array>
#include <vector>

namespace
{
constexpr int kRecorderBuffer = 32768;

void setCell(QTableWidget *grid, int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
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

QString shownTwoDecimals(double value)
{
    // No group separators: the text reads as the same number.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 2);
}

// The statistics of a read in file form: RPM whole, voltage and current with two decimals.
std::array<QString, 9> statsTexts(const RecorderStats &s)
{
    const auto number = [](float value) { return RecorderNumberText(double(value)); };
    return {QString::number(s.rpmAvg), QString::number(s.rpmMax), QString::number(s.rpmMin),
            number(s.voltageAvg),      number(s.voltageMax),      number(s.voltageMin),
            number(s.currentAvg),      number(s.currentMax),      number(s.currentMin)};
}

// The page's own captions, Chinese in every interface language. They are given when the page
// first comes into view: laying them out loads the CJK fonts, which a window in English or
// German does not otherwise need.
void showPageCaptions(Ui::RecorderPage &ui)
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
    RecorderPageShow(const RecorderController &recorder, Ui::RecorderPage &ui)
        : m_recorder(recorder), m_ui(ui)
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (!m_captioned)
                showPageCaptions(m_ui);
            m_captioned = true;
            if (!m_recorder.reading())
                m_ui.btnStart->setText(m_recorder.StartCaptions().first);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const RecorderController &m_recorder;
    Ui::RecorderPage &m_ui;
    bool m_captioned = false;
};

// Save and Load both start from the file as it is (Save keeps its other sections).
bool openRecorderFile(IniFile &ini, const QString &path, FeatureFrame &frame)
{
    QString error;
    if (ini.load(path, &error))
        return true;
    frame.message(
        frame.texts().say({"file_unreadable", "Cannot read %1:", {QFileInfo(path).fileName()}, error}),
        smLogAndDialog);
    return false;
}

} // namespace

RecorderController::RecorderController(FeatureFrame &frame, DeviceSession &session, QWidget *pageArea)
    : m_frame(frame), m_session(session), m_page(std::make_unique<PageForm<Ui::RecorderPage>>(pageArea))
{
}

QWidget *RecorderController::page()
{
    return m_page->page([this] {
        LayOutPage();
        ApplyLanguage();
        ShowRecords();
        ShowStats();
    });
}

void RecorderController::ApplyLanguage()
{
    if (m_page->made())
        ApplyCaptions(m_page->widget(), m_frame.texts());
}

Ui::RecorderPage &RecorderController::form()
{
    page();
    return *m_page->ui();
}

void RecorderController::LayOutPage()
{
    Ui::RecorderPage *ui = m_page->ui();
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
    QObject::connect(ui->btnStart, &QPushButton::clicked, ui->btnStart, [this] { btnStartClick(); });
    QObject::connect(ui->btnSave, &QPushButton::clicked, ui->btnSave, [this] { btnSaveClick(); });
    QObject::connect(ui->btnLoad, &QPushButton::clicked, ui->btnLoad, [this] { btnLoadClick(); });
    QObject::connect(ui->btnPrint, &QPushButton::clicked, ui->btnPrint, [this] { btnPrintClick(); });
    m_pageShow = std::make_unique<RecorderPageShow>(*this, *ui);
    m_page->widget()->installEventFilter(m_pageShow.get());
}

RecorderController::~RecorderController() = default;

QWidget *RecorderController::stopControl() const
{
    const Ui::RecorderPage *ui = m_page->ui();
    return ui ? ui->btnStart : nullptr;
}

std::pair<QString, QString> RecorderController::StartCaptions() const
{
    // The keys carry the letter of the language's model texts: "cStart1", "eStart2", ...
    const QString stem = QLatin1Char(m_frame.texts().variantLetter()) + QStringLiteral("Start");
    const QString common = QStringLiteral("common");
    const IniFile *ini = m_frame.texts().ini();
    // Without the keys the button keeps captions of its own rather than going blank.
    if (!ini)
        return {QStringLiteral("開始"), QStringLiteral("停止")};
    return {ini->readString(common, stem + QLatin1Char('1'), QStringLiteral("開始")),
            ini->readString(common, stem + QLatin1Char('2'), QStringLiteral("停止"))};
}

void RecorderController::btnStartClick()
{
    Ui::RecorderPage *ui = m_page->ui();
    if (!ui)
        return; // Start is a button of the page
    const auto [startCaption, stopCaption] = StartCaptions();
    if (m_reading) {
        ui->btnStart->setText(startCaption);
        m_session.StopRecorderRead();
        return;
    }
    ui->btnStart->setText(startCaption);
    // A click during a poll pass reads once the pass has ended.
    if (m_session.DeferUntilIdle(DeviceSession::UserRequest::ReadRecorder, [this] { btnStartClick(); }))
        return;
    if (!m_session.DeviceButtonAllowed())
        return;

    ui->btnStart->setText(stopCaption);
    // Nothing of an earlier read or file stays; the first batch starts in row 1.
    m_stats = RecorderStats{};
    m_table = RecorderTable{};
    ui->StringGrid1->setRowCount(1);
    ui->StringGrid1->setRowCount(2);
    ShowStats();

    m_reading = true;
    std::vector<uint8_t> buffer(kRecorderBuffer, 0);
    // The read ends on the box's last block, a fault or Stop; the page shows what arrived.
    m_session.ReadRecorder(buffer.data(), int(buffer.size()));
    m_reading = false;
    ui->btnStart->setText(startCaption);
    ui->btnSave->setEnabled(!m_table.rows.isEmpty());
}

void RecorderController::RecorderBatch(const uint8_t *records, int size)
{
    const int before = int(m_table.rows.size());
    for (const TRecorderRecord &r : ApplyRecorderBatch(records, size, before, m_stats))
        m_table.rows.append({r.rpm, double(r.voltage), double(r.current)});
    m_table.stats = statsTexts(m_stats);
    const int rows = int(m_table.rows.size());
    Ui::RecorderPage *ui = m_page->ui();
    if (!ui)
        return; // the page shows them when it is made
    if (rows > before)
        ui->StringGrid1->setRowCount(rows + 1);
    for (int n = before + 1; n <= rows; ++n)
        ShowRecord(n);
    ShowStats();
}

void RecorderController::ShowRecords()
{
    Ui::RecorderPage *ui = m_page->ui();
    if (!ui)
        return;
    const int rows = int(m_table.rows.size());
    ui->StringGrid1->setRowCount(rows + 1);
    for (int n = 1; n <= rows; ++n)
        ShowRecord(n);
    ui->btnSave->setEnabled(rows > 0);
}

// Record n (from 1) in row n of the records table.
void RecorderController::ShowRecord(int n)
{
    QTableWidget *grid = m_page->ui()->StringGrid1;
    const RecorderFileRow &row = m_table.rows[n - 1];
    setCell(grid, n, 0, QString::number(n));
    setCell(grid, n, 1, QString::number(row.rpm));
    setCell(grid, n, 2, shownTwoDecimals(row.voltage));
    setCell(grid, n, 3, shownTwoDecimals(row.current));
}

// Average, maximum and minimum in the columns; RPM, voltage and current in the rows 1 to 3.
void RecorderController::ShowStats()
{
    Ui::RecorderPage *ui = m_page->ui();
    if (!ui)
        return;
    for (int i = 0; i < 9; ++i)
        setCell(ui->StringGrid2, i / 3 + 1, i % 3 + 1, shownNumber(m_table.stats[size_t(i)]));
}

void RecorderController::btnSaveClick()
{
    const QString path = ChooseFile(&m_frame.mainWindow(), TFileKind::RecorderSave);
    if (path.isEmpty())
        return;
    IniFile ini;
    if (!openRecorderFile(ini, path, m_frame))
        return;
    WriteRecorderFile(ini, m_table);
    QString error;
    if (!ini.save(&error))
        m_frame.message(
            m_frame.texts().say({"file_unwritable", "Cannot write %1:", {QFileInfo(path).fileName()}, error}),
            smLogAndDialog);
}

void RecorderController::btnLoadClick()
{
    const QString path = ChooseFile(&m_frame.mainWindow(), TFileKind::RecorderLoad);
    if (path.isEmpty())
        return;
    IniFile ini;
    if (!openRecorderFile(ini, path, m_frame))
        return;
    m_table = ReadRecorderFile(ini);
    ShowRecords();
    ShowStats();
}

void RecorderController::btnPrintClick() {}
