// Recorder files at their row cap, and the platform share of a PDF sheet: JPEG captures of a
// header and six pages plus curve editors, drawn into one page and written.
#include "platform/inifile.h"
#include "platform/jpeg.h"
#include "platform/pdfdoc.h"
#include "tools/recorderfile.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

// The seed changes the text and bar widths per capture: with w = 644, seed 1 and y = 10, the bar
// is (37 + 10) % 322 = 47 pixels wide.
QImage capture(int w, int h, int seed)
{
    // Window-like content: flat areas, lines and text compress like real captures.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 240));
    QPainter p(&image);
    for (int y = 10; y < h; y += 24) {
        p.fillRect(10, y, w / 3, 18, QColor(255, 255, 255));
        p.drawText(14, y + 14, QStringLiteral("Parameter %1: value %2").arg(y / 24).arg(seed * 7 + y));
        p.fillRect(w / 2, y + 4, (seed * 37 + y) % (w / 2), 10, QColor(70, 140, 220));
    }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is set even when one is already given.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;

    RecorderTable table;
    // Row n = 250 gets 10250, 11.0 + 250 / 100.0 = 13.5 and 2.0 + 0 / 10.0 = 2.0; the other two
    // columns repeat every 300 and 50 rows.
    for (int n = 0; n < kRecorderMaxRecords; ++n)
        table.rows.append({10000 + n, 11.0 + n % 300 / 100.0, 2.0 + n % 50 / 10.0});
    QElapsedTimer t;
    t.start();
    // The write time includes building the file object, filling it and saving it.
    IniFile out(dir.filePath("rec.txt"));
    WriteRecorderFile(out, table);
    out.save();
    const double writeMs = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    // The file is read back through a new IniFile, and a different row count is flagged as ROWS
    // LOST.
    const RecorderTable back = ReadRecorderFile(IniFile(dir.filePath("rec.txt")));
    const double readMs = double(t.nsecsElapsed()) / 1e6;
    std::printf("recorder file of %d records: write %.0f ms, read %.0f ms (goal: each under 1000 ms)%s\n",
                kRecorderMaxRecords, writeMs, readMs,
                back.rows.size() == table.rows.size() ? "" : " ROWS LOST");

    t.restart();
    // The time covers JPEG encoding of all 13 captures (one header, then six pages and six
    // editors), drawing them and saving the file.
    PdfDocument pdf;
    pdf.addPage(2479, 3508);
    pdf.addJpeg("header", EncodeJpeg(capture(749, 248, 0)));
    pdf.drawImage("header", 138, 2805, 2203, 649);
    for (int n = 1; n <= 6; ++n) {
        // Page captures are named ListBoxItem2 to ListBoxItem7, one above the loop counter.
        const QString page = QStringLiteral("ListBoxItem%1").arg(n + 1);
        pdf.addJpeg(page, EncodeJpeg(capture(644, 441, n)));
        // For n = 1 the page capture is placed at 3454 − 1000 − 441 = 2013 and its editor at 3454
        // − 1000 − 470 = 1984; each later n moves both down by 500.
        pdf.drawImage(page, 143, 3454 - (500 * (n - 1) + 1000) - 441, 644, 441);
        const QString editor = QStringLiteral("item%1").arg(n);
        pdf.addJpeg(editor, EncodeJpeg(capture(620, 470, n + 10)));
        pdf.drawImage(editor, 900, 3454 - (500 * (n - 1) + 1000) - 470, 620, 470);
        pdf.setFont(PdfFont::Latin, 38);
        pdf.textOut(203, 3454 - (500 * (n - 1) + 1000), QStringLiteral("Page %1").arg(n));
    }
    pdf.setFont(PdfFont::Latin, 12);
    // Latin, Chinese and Japanese text are each set with their own font, so the written sheet
    // includes all three.
    pdf.textOut(143, 3449, QStringLiteral("Setup Sheet - Einstellungsblatt \u00c4\u00d6\u00dc\u00df"));
    pdf.setFont(PdfFont::Chinese, 34);
    pdf.textOut(1600, 3300, QStringLiteral("\u8a2d\u5b9a\u8868 \u95dc\u65bc"));
    pdf.setFont(PdfFont::Japanese, 34);
    pdf.textOut(1600, 3200, QStringLiteral("\u8a2d\u5b9a\u30b7\u30fc\u30c8"));
    // With an argument the sheet is also kept there, to look at.
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath("sheet.pdf");
    // A failed save is reported as NOT WRITTEN, but the run still exits with 0.
    const bool saved = pdf.save(path);
    const double pdfMs = double(t.nsecsElapsed()) / 1e6;
    std::printf(
        "PDF sheet, 13 captures at quality 100: %.0f ms, %.2f MB (goals: under 2000 ms, under 3 MB)%s\n",
        pdfMs, double(QFileInfo(path).size()) / 1e6, saved ? "" : " NOT WRITTEN");
    return 0;
}
