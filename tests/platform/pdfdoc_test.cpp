/*
 * Tests EncodeJpeg and PdfDocument. Pages are added in units the caller chooses, JPEG pictures are
 * registered by name with addJpeg and placed with drawImage, text is written with setFont and
 * textOut, and save() writes the file. Once addJpeg fails, the error stays in errorString, later
 * drawing and saving fail too, and an existing file at the target path is left untouched. The
 * layout tests read the result back with the poppler command-line tools and are skipped where
 * those tools are not installed.
 */
#include "platform/jpeg.h"
#include "platform/pdfdoc.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace
{

// The left half is red and the right half blue, so a decoded or rendered copy shows which half
// landed where.
QImage testPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, x < w / 2 ? qRgb(200, 30, 30) : qRgb(30, 30, 200));
    return image;
}

// Returns an empty array when the file cannot be opened, so the comparison fails instead of the
// test stopping.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Jpeg, EncodesRowsOfAnyWidth)
{
    // 37 pixels make rows that are not a multiple of 4 bytes in RGB.
    const QByteArray jpeg = EncodeJpeg(testPicture(37, 11), 100);
    // FF D8 marks the start of a JPEG image, and the FF after it begins the first segment.
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8\xFF"));
    int w = 0, h = 0;
    // ReadJpegSize takes the size from the header alone; decoding with QImage below checks the
    // pixels on their own.
    ASSERT_TRUE(ReadJpegSize(jpeg, &w, &h));
    EXPECT_EQ(w, 37);
    EXPECT_EQ(h, 11);
    const QImage back = QImage::fromData(jpeg, "JPEG");
    ASSERT_EQ(back.size(), QSize(37, 11));
    // Points well inside each half, x 3 and x 33 of 37, so blur from compression at the red-blue
    // edge does not matter.
    EXPECT_GT(qRed(back.pixel(3, 5)), 150);
    EXPECT_GT(qBlue(back.pixel(33, 5)), 150);

    QString error;
    // A null image gives empty bytes together with an error message.
    EXPECT_TRUE(EncodeJpeg(QImage(), 100, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(PdfDocument, RefusesPicturesThatAreNoJpeg)
{
    const QByteArray good = EncodeJpeg(testPicture(16, 16));
    QImage png = testPicture(4, 4);
    QByteArray pngBytes;
    {
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        png.save(&buffer, "PNG");
    }
    // Each entry must be refused: no bytes, plain text, a start marker followed by filler, a real
    // JPEG cut after 20 bytes, a PNG, and a frame header whose stated length runs past the end of
    // the data.
    const QByteArray hostile[] = {
        QByteArray(),
        QByteArray("garbage"),
        QByteArray("\xFF\xD8\xFF", 3) + QByteArray(200, '\x41'),
        good.left(20), // cut inside the header
        pngBytes,
        QByteArray("\xFF\xD8\xFF\xC0\x00\x11\x08\xFF\xFF\xFF\xFF\x03", 12), // frame header cut short
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("sheet.pdf");
    for (const QByteArray &bytes : hostile) {
        // The target file gets known content before each case, so the check can show that a failed
        // save leaves it as it was.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier sheet");
        old.close();

        PdfDocument pdf;
        ASSERT_TRUE(pdf.addPage(2479, 3508));
        EXPECT_FALSE(pdf.addJpeg("header", bytes)) << bytes.toHex().left(40).constData();
        EXPECT_FALSE(pdf.errorString().isEmpty());
        // The failure sticks and the earlier file stays as it was.
        EXPECT_FALSE(pdf.drawImage("header", 0, 0, 10, 10));
        EXPECT_FALSE(pdf.save(path));
        EXPECT_EQ(readFile(path), "earlier sheet");
    }
}

TEST(PdfDocument, NoFileWhereTheFolderIsMissing)
{
    QTemporaryDir dir;
    PdfDocument pdf;
    ASSERT_TRUE(pdf.addPage(100, 100));
    // The save fails and creates nothing, not even the missing folder.
    EXPECT_FALSE(pdf.save(dir.filePath("missing/sheet.pdf")));
    EXPECT_FALSE(pdf.errorString().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/sheet.pdf")));
}

TEST(PdfDocument, ShowsPicturesAndTextsOfEveryLanguage)
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    // findExecutable returns an empty string when the program is not on PATH.
    if (pdftotext.isEmpty() || pdftoppm.isEmpty())
        GTEST_SKIP() << "poppler-utils missing (scripts/setup-deps installs it)";

    QTemporaryDir dir;
    const QString path = dir.filePath("sheet.pdf");
    PdfDocument pdf;
    ASSERT_TRUE(pdf.addPage(2479, 3508));
    // The name given here is the key by which drawImage finds the picture.
    ASSERT_TRUE(pdf.addJpeg("ListBoxItem2", EncodeJpeg(testPicture(644, 441))));
    ASSERT_TRUE(pdf.drawImage("ListBoxItem2", 143, 2013, 644, 441));
    struct {
        PdfFont font;
        const char *text;
    } lines[] = {
        {PdfFont::Latin, "Setup Sheet"},
        {PdfFont::Latin, "Einstellungen: Gr\u00f6\u00dfe \u00c4nderung"},
        {PdfFont::Chinese, "\u8a2d\u5b9a\u8868 \u95dc\u65bc"},              // 設定表 關於
        {PdfFont::Japanese, "\u8a2d\u5b9a\u30b7\u30fc\u30c8 \u6982\u8981"}, // 設定シート 概要
    };
    // The y axis runs up from the bottom of the page, so 3400 is near the top and each line goes
    // 100 units lower.
    int y = 3400;
    for (const auto &line : lines) {
        ASSERT_TRUE(pdf.setFont(line.font, 38)) << pdf.errorString().toStdString();
        ASSERT_TRUE(pdf.textOut(143, y, QString::fromUtf8(line.text))) << pdf.errorString().toStdString();
        y -= 100;
    }
    ASSERT_TRUE(pdf.save(path)) << pdf.errorString().toStdString();
    EXPECT_TRUE(readFile(path).startsWith("%PDF-"));

    QProcess text;
    text.start(pdftotext, {path, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    ASSERT_EQ(text.exitCode(), 0) << text.readAllStandardError().constData();
    // Spacing in wide fonts is laid out freely: compare without white space.
    auto bare = [](QString s) { return s.remove(QRegularExpression("\\s")); };
    const QString extracted = bare(QString::fromUtf8(text.readAllStandardOutput()));
    for (const auto &line : lines)
        EXPECT_TRUE(extracted.contains(bare(QString::fromUtf8(line.text))))
            << line.text << " in " << extracted.toStdString();

    // Rendered: the page keeps its proportions and the picture lands where it was drawn.
    QProcess render;
    // At 7.2 pixels per inch, a tenth of 72 points per inch, one page unit becomes 0.1 pixel. The
    // page of 2479 x 3508 units therefore renders at about 248 x 351 pixels.
    render.start(pdftoppm, {"-r", "7.2", "-png", "-singlefile", path, dir.filePath("page")});
    ASSERT_TRUE(render.waitForFinished(30000));
    ASSERT_EQ(render.exitCode(), 0);
    const QImage page(dir.filePath("page.png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_NEAR(page.width(), 248, 1);
    EXPECT_NEAR(page.height(), 351, 1);
    // The picture's red half from (143, 2013) in page units, y up: at 1/10 scale.
    const QRgb inside = page.pixel(14 + 16, 351 - 201 - 22);
    EXPECT_GT(qRed(inside), 150);
    EXPECT_LT(qBlue(inside), 100);
    // Near the bottom right, clear of both the picture and the text, so the pixel shows the white
    // page.
    const QRgb outside = page.pixel(200, 340);
    EXPECT_GT(qRed(outside), 240);
    EXPECT_GT(qBlue(outside), 240);
}

// A4 pages drawn in units of 842/3508 points: what poppler finds on each page, in points.
TEST(PdfDocument, PagesInUnitsOfTheirOwn)
{
    const QString pdftohtml = QStandardPaths::findExecutable("pdftohtml");
    if (pdftohtml.isEmpty())
        GTEST_SKIP() << "poppler-utils missing (scripts/setup-deps installs it)";
    QTemporaryDir dir;
    const QString path = dir.filePath("sheet.pdf");
    const double unit = 842.0 / 3508;
    PdfDocument pdf;
    // The size is given in points, 595 x 842 for A4, and the third argument scales later drawing
    // coordinates. For example, 500 units x 842/3508 gives 120 points.
    ASSERT_TRUE(pdf.addPage(595, 842, unit));
    // The font is set while the first page is current and is still in use when the text is drawn
    // there after usePage(0).
    ASSERT_TRUE(pdf.setFont(PdfFont::Latin, 50));
    // The new page becomes the current one, so the picture below lands on page 2.
    ASSERT_TRUE(pdf.addPage(595, 842, unit));
    EXPECT_EQ(pdf.pageCount(), 2);
    ASSERT_TRUE(pdf.addJpeg("picture", EncodeJpeg(testPicture(64, 32))));
    ASSERT_TRUE(pdf.drawImage("picture", 1000, 1000, 1000, 500));
    // usePage counts pages from 0, while pdftohtml numbers them from 1.
    ASSERT_TRUE(pdf.usePage(0));
    ASSERT_TRUE(pdf.textOut(500, 3000, "First page")); // in the font set last
    ASSERT_TRUE(pdf.save(path)) << pdf.errorString().toStdString();

    QProcess xml;
    xml.start(pdftohtml, {"-xml", "-zoom", "1", "-stdout", path});
    ASSERT_TRUE(xml.waitForFinished(30000));
    QXmlStreamReader reader(xml.readAllStandardOutput());
    QStringList found;
    const auto field = [&reader](const char *name) {
        // Rounds to whole points, so 119.98 and 120.0 both read "120".
        return QString::number(qRound(reader.attributes().value(name).toDouble()));
    };
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("page"))
            found << "page " + field("number") + " " + field("width") + " x " + field("height");
        else if (reader.name() == QLatin1String("image"))
            found << "image at " + field("left") + " " + field("width") + " x " + field("height");
        else if (reader.name() == QLatin1String("text")) {
            // The attributes are read first, because readElementText moves the reader past the
            // element.
            const QString left = field("left");
            found << "text at " + left + " " + reader.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    // 500 units are 120 points, 1000 units 240 points.
    EXPECT_EQ(found, QStringList({"page 1 595 x 842", "text at 120 First page", "page 2 595 x 842",
                                  "image at 240 240 x 120"}));
    // The font of 50 units is 12 points.
    QProcess fonts;
    // A second run with -i; only the font sizes in its output are checked.
    fonts.start(pdftohtml, {"-xml", "-zoom", "1", "-stdout", "-i", path});
    ASSERT_TRUE(fonts.waitForFinished(30000));
    // 50 units x 842/3508 gives about 12.0 points.
    EXPECT_TRUE(fonts.readAllStandardOutput().contains("size=\"12\"")) << "no 12-point font";

    PdfDocument other;
    ASSERT_TRUE(other.addPage(100, 100));
    // The only page has index 0, so index 1 is refused and an error message is set.
    EXPECT_FALSE(other.usePage(1));
    EXPECT_FALSE(other.errorString().isEmpty());
}

} // namespace
