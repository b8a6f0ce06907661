/*
 * Writes PDF documents with libharu. HaruWriter keeps all its state in a heap HaruState whose
 * address is libharu's error-handler user data, so an error raised inside any libharu call is
 * recorded there. Each writer method first returns false if a failure is already held, then checks
 * its arguments, calls libharu, and runs check() to turn a recorded libharu error into the first,
 * sticky message. Text is converted into each font's encoding through iconv before it is drawn.
 * The module's root object also passes on libjpeg encoding and size reading.
 */
#include "platform/pdfmodule.h"

#include "platform/jpegcoder.h"

#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QSaveFile>

#include <hpdf.h>
#include <iconv.h>

namespace
{
// What libharu's error handler and the writer share.
struct HaruState {
    HPDF_Doc doc = nullptr;
    // The page later drawing calls use; it stays null until addPage or usePage sets it.
    HPDF_Page page = nullptr;
    // In the order they were added; usePage indexes into this list.
    QList<HPDF_Page> pages;
    PdfFont font = PdfFont::Latin;
    double fontSize = 0;
    // font and fontSize hold the last font set; usePage sets them again on the page it switches
    // to.
    bool fontSet = false;
    HPDF_STATUS error = HPDF_OK;
    // error and detail hold the first libharu error until bytes() clears it.
    HPDF_STATUS detail = 0;
    UserText message;
    // Pictures by name; the images themselves belong to doc.
    QHash<QString, HPDF_Image> images;

    // Keeps only the first message and always returns false, so callers can return its result
    // directly.
    bool fail(UserText text)
    {
        if (message.isEmpty())
            message = std::move(text);
        return false;
    }
    // A libharu error that check() has not yet turned into a message also counts as a failure.
    bool failed() const { return !message.isEmpty() || error != HPDF_OK; }
    // After a libharu call: turns a reported error into the sticky failure.
    bool check(const char *what)
    {
        if (error == HPDF_OK)
            return true;
        // The code is shown as four hex digits: for example 255 becomes "00ff".
        return fail({"pdf_library",
                     "PDF error 0x%1 (%2) in %3",
                     {QStringLiteral("%1").arg(uint(error), 4, 16, QLatin1Char('0')),
                      QString::number(uint(detail)), QLatin1String(what)}});
    }
};

// libharu calls this and then returns an error from the failing function; it must return.
void onError(HPDF_STATUS error, HPDF_STATUS detail, void *userData)
{
    auto *d = static_cast<HaruState *>(userData);
    // Only the first error is recorded; later ones from the same failing call are dropped.
    if (d->error == HPDF_OK) {
        d->error = error;
        d->detail = detail;
    }
}

struct FontSpec {
    const char *name;
    const char *encoding;
    const char *charset; // for iconv
};

FontSpec specOf(PdfFont font)
{
    switch (font) {
    case PdfFont::Chinese:
        return {"MingLiU", "ETen-B5-H", "BIG5"};
    case PdfFont::Japanese:
        return {"MS-Gothic", "90ms-RKSJ-H", "CP932"};
    case PdfFont::Latin:
        break;
    }
    // The Latin font is the default, reached by PdfFont::Latin and by any value outside the
    // switch.
    return {"Helvetica-BoldOblique", "WinAnsiEncoding", "CP1252"};
}

// The text in the font's 8-bit or double-byte encoding; characters it lacks become "?".
QByteArray encode(const QString &text, const char *charset)
{
    iconv_t cd = iconv_open(charset, "UTF-8");
    // If iconv lacks the charset, toLatin1 is used, which turns characters outside Latin-1 into
    // "?".
    if (cd == iconv_t(-1))
        return text.toLatin1();
    QByteArray out;
    // Each code point is converted on its own, so a character the encoding lacks costs only
    // itself.
    for (const uint cp : text.toUcs4()) {
        if (cp < 0x20) // no control characters in a line
            continue;
        QByteArray in = QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1).toUtf8();
        char buf[16];
        char *inp = in.data();
        size_t inLeft = size_t(in.size());
        char *outp = buf;
        size_t outLeft = sizeof buf;
        // Resets the conversion state before each character, so a failure on the previous one
        // leaves nothing behind.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // The last call flushes any closing shift bytes. An error, unconverted input or a failed
        // flush gives "?".
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1) || inLeft != 0 ||
            iconv(cd, nullptr, nullptr, &outp, &outLeft) == size_t(-1))
            out.append('?');
        else
            out.append(buf, qsizetype(outp - buf));
    }
    iconv_close(cd);
    return out;
}
// One libharu document per writer, freed by the destructor together with its pages and images.
class HaruWriter : public PdfWriter
{
public:
    HaruWriter();
    ~HaruWriter() override;
    bool ok() const override;
    UserText error() const override;
    bool addPage(double width, double height, double scale) override;
    int pageCount() const override;
    bool usePage(int index) override;
    bool addJpeg(const QString &name, const QByteArray &jpeg) override;
    bool drawImage(const QString &name, double x, double y, double width, double height) override;
    bool setFont(PdfFont font, double size) override;
    bool textOut(double x, double y, const QString &text) override;
    QByteArray bytes() override;
    bool save(const QString &path) override;

private:
    std::unique_ptr<HaruState> m_d;
};

HaruWriter::HaruWriter() : m_d(std::make_unique<HaruState>())
{
    // onError receives m_d.get(), a heap address that stays fixed for the writer's life.
    m_d->doc = HPDF_New(onError, m_d.get());
    if (!m_d->doc) {
        m_d->fail({"pdf_create", "Cannot create a PDF document."});
        return;
    }
    HPDF_SetCompressionMode(m_d->doc, HPDF_COMP_ALL);
    // Registers the Chinese and Japanese fonts and encodings that specOf names.
    HPDF_UseCNTFonts(m_d->doc);
    HPDF_UseCNTEncodings(m_d->doc);
    HPDF_UseJPFonts(m_d->doc);
    HPDF_UseJPEncodings(m_d->doc);
    m_d->check("setup");
}

HaruWriter::~HaruWriter()
{
    if (m_d->doc)
        HPDF_Free(m_d->doc);
}

bool HaruWriter::ok() const
{
    return !m_d->failed();
}

UserText HaruWriter::error() const
{
    return m_d->message;
}

bool HaruWriter::addPage(double width, double height, double scale)
{
    if (m_d->failed())
        return false;
    // Pages must be 3 to 14400 points on each side; NaN fails too, because the comparison is
    // negated.
    if (!(width >= 3 && width <= 14400 && height >= 3 && height <= 14400))
        return m_d->fail({"pdf_page_size",
                          "Page size %1 x %2 is out of range.",
                          {QString::number(width), QString::number(height)}});
    // Scale must lie in (0.001, 1000]; NaN is refused the same way.
    if (!(scale > 0.001 && scale <= 1000))
        return m_d->fail({"pdf_page_scale", "Page scale %1 is out of range.", {QString::number(scale)}});
    HPDF_Page page = HPDF_AddPage(m_d->doc);
    if (!m_d->check("page") || !page)
        return m_d->fail({"pdf_add_page", "Cannot add a page."});
    HPDF_Page_SetWidth(page, HPDF_REAL(width));
    HPDF_Page_SetHeight(page, HPDF_REAL(height));
    if (scale != 1)
        HPDF_Page_Concat(page, HPDF_REAL(scale), 0, 0, HPDF_REAL(scale), 0, 0);
    if (!m_d->check("page size"))
        return false;
    m_d->pages.append(page);
    // The new page becomes the current one, and any font set earlier is applied to it.
    return usePage(int(m_d->pages.size()) - 1);
}

int HaruWriter::pageCount() const
{
    return int(m_d->pages.size());
}

bool HaruWriter::usePage(int index)
{
    if (m_d->failed())
        return false;
    if (index < 0 || index >= m_d->pages.size())
        return m_d->fail({"pdf_no_page", "No page %1.", {QString::number(index + 1)}});
    m_d->page = m_d->pages[index];
    // Each page keeps a font of its own: the one set last goes on with the writing.
    return !m_d->fontSet || setFont(m_d->font, m_d->fontSize);
}

bool HaruWriter::addJpeg(const QString &name, const QByteArray &jpeg)
{
    if (m_d->failed())
        return false;
    // libharu takes almost anything for a JPEG: look at the data first.
    QString why;
    // The data must start with FF D8 FF and parse in libjpeg; libjpeg's reason is added to the
    // message.
    if (!jpeg.startsWith("\xFF\xD8\xFF") || !LibJpegReadSize(jpeg, nullptr, nullptr, &why))
        return m_d->fail({"pdf_not_jpeg", "The picture \"%1\" is no JPEG:", {name}, why});
    HPDF_Image image = HPDF_LoadJpegImageFromMem(
        m_d->doc, reinterpret_cast<const HPDF_BYTE *>(jpeg.constData()), HPDF_UINT(jpeg.size()));
    if (!m_d->check("picture"))
        return false;
    if (!image)
        return m_d->fail({"pdf_picture", "The picture \"%1\" cannot be read.", {name}});
    // A second picture with the same name replaces the first in the map.
    m_d->images.insert(name, image);
    return true;
}

bool HaruWriter::drawImage(const QString &name, double x, double y, double width, double height)
{
    if (m_d->failed())
        return false;
    if (!m_d->page)
        return m_d->fail({"pdf_no_drawing_page", "No page to draw on."});
    const HPDF_Image image = m_d->images.value(name);
    // value() gives a null image for an unknown name.
    if (!image)
        return m_d->fail({"pdf_no_picture", "No picture \"%1\".", {name}});
    HPDF_Page_DrawImage(m_d->page, image, HPDF_REAL(x), HPDF_REAL(y), HPDF_REAL(width), HPDF_REAL(height));
    return m_d->check("drawing a picture");
}

bool HaruWriter::setFont(PdfFont font, double size)
{
    if (m_d->failed())
        return false;
    if (!m_d->page)
        return m_d->fail({"pdf_no_text_page", "No page to write on."});
    // Sizes must lie in (0, 600]; NaN is refused.
    if (!(size > 0 && size <= 600))
        return m_d->fail({"pdf_font_size", "Font size %1 is out of range.", {QString::number(size)}});
    const FontSpec spec = specOf(font);
    HPDF_Font f = HPDF_GetFont(m_d->doc, spec.name, spec.encoding);
    if (!m_d->check("font") || !f)
        return m_d->fail({"pdf_no_font", "No font %1.", {QLatin1String(spec.name)}});
    HPDF_Page_SetFontAndSize(m_d->page, f, HPDF_REAL(size));
    m_d->font = font;
    m_d->fontSize = size;
    m_d->fontSet = true;
    return m_d->check("font size");
}

bool HaruWriter::textOut(double x, double y, const QString &text)
{
    if (m_d->failed())
        return false;
    // fontSet implies a current page, since setFont fails without one.
    if (!m_d->fontSet)
        return m_d->fail({"pdf_no_text_font", "No font set for text."});
    const QByteArray bytes = encode(text, specOf(m_d->font).charset);
    HPDF_Page_BeginText(m_d->page);
    HPDF_Page_TextOut(m_d->page, HPDF_REAL(x), HPDF_REAL(y), bytes.constData());
    HPDF_Page_EndText(m_d->page);
    return m_d->check("text");
}

QByteArray HaruWriter::bytes()
{
    if (m_d->failed())
        return {};
    // Writes the whole document into libharu's memory stream, which is then read back in one
    // piece.
    if (HPDF_SaveToStream(m_d->doc) != HPDF_OK || !m_d->check("saving"))
        return {};
    QByteArray out(qsizetype(HPDF_GetStreamSize(m_d->doc)), Qt::Uninitialized);
    HPDF_UINT32 size = HPDF_UINT32(out.size());
    HPDF_ReadFromStream(m_d->doc, reinterpret_cast<HPDF_BYTE *>(out.data()), &size);
    // Reading up to the end may be reported as an error; only the length tells.
    if (size != HPDF_UINT32(out.size()) || out.isEmpty()) {
        m_d->fail({"pdf_reread", "Cannot read the saved document."});
        return {};
    }
    // Clears the error left by reading to the end, so the writer stays usable and bytes() can be
    // called again.
    m_d->error = HPDF_OK;
    HPDF_ResetError(m_d->doc);
    return out;
}

bool HaruWriter::save(const QString &path)
{
    // A failed document yields no bytes, so nothing is written.
    const QByteArray pdf = bytes();
    if (pdf.isEmpty())
        return false;
    // QSaveFile writes under a temporary name and renames only in commit(); a short write fails
    // before that.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
        return m_d->fail(
            {"file_unwritable", "Cannot write %1:", {QFileInfo(path).fileName()}, file.errorString()});
    return true;
}

} // namespace

// The module's root object, handed out by QPluginLoader.
class HaruPdf : public QObject, public PdfModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUENDRAL_PDF_IID)
    Q_INTERFACES(PdfModule)

public:
    // Each writer starts a fresh libharu document.
    std::unique_ptr<PdfWriter> makeWriter() const override { return std::make_unique<HaruWriter>(); }
    QByteArray encodeJpeg(const QImage &image, int quality, QString *error) const override
    {
        return LibJpegEncode(image, quality, error);
    }
    bool readJpegSize(const QByteArray &jpeg, int *width, int *height, QString *error) const override
    {
        return LibJpegReadSize(jpeg, width, height, error);
    }
};

#include "pdfmodule.moc"
