#pragma once
// A PDF document through libharu: JPEG pictures drawn from memory and lines of
// text in fonts that show each interface language. The first failure sticks: every later
// call returns false and errorString() tells the first cause. Coordinates are PDF units,
// origin at the bottom left.
#include "platform/pdffont.h"
#include "platform/usertext.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>

class PdfWriter;

class PdfDocument
{
public:
    PdfDocument();
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    bool ok() const;
    // The first failure, to be put in the user's language; errorString() is its English text.
    UserText error() const;
    QString errorString() const;

    // Adds a page of `width` x `height` points and makes it the one later calls draw on. With
    // `scale`, the later coordinates and sizes on it are in units of `scale` points, so a sheet
    // laid out in its own units prints at the page's size.
    bool addPage(double width, double height, double scale = 1);
    int pageCount() const;
    // Makes an added page (0 = the first) the one later calls draw on, in the font set last.
    bool usePage(int index);
    // Adds a named picture. Refuses data that is not a readable JPEG.
    bool addJpeg(const QString &name, const QByteArray &jpeg);
    bool drawImage(const QString &name, double x, double y, double width, double height);
    bool setFont(PdfFont font, double size);
    // One line with its baseline starting at (x, y), in the font set last. Characters the
    // font's encoding lacks show as "?".
    bool textOut(double x, double y, const QString &text);

    // The whole document; empty after a failure.
    QByteArray bytes();
    // Writes the document beside `path` under a temporary name and moves it into place only
    // when complete, so a failure leaves an earlier file as it was.
    bool save(const QString &path);

private:
    std::unique_ptr<PdfWriter> d; // made by the PDF module; missing when it cannot be loaded
    UserText m_missing;
};
