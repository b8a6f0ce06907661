/*
 * Forwards each PdfDocument call to a PdfWriter made by the "pdf" module, which ModuleApi loads
 * when the first document is constructed. If the module cannot be loaded, d stays null: every call
 * then returns false, 0 or empty, and error() gives the loader's reason, kept in m_missing.
 */
#include "platform/pdfdoc.h"

#include "platform/module.h"
#include "platform/pdfmodule.h"

PdfDocument::PdfDocument()
{
    // ModuleApi fills m_missing only when it returns nullptr.
    if (const PdfModule *module = ModuleApi<PdfModule>("pdf", &m_missing))
        d = module->makeWriter();
}

PdfDocument::~PdfDocument() = default;

bool PdfDocument::ok() const
{
    return d && d->ok();
}

UserText PdfDocument::error() const
{
    // Once a writer exists, its own first failure is the error.
    return d ? d->error() : m_missing;
}

QString PdfDocument::errorString() const
{
    return error().inEnglish();
}

bool PdfDocument::addPage(double width, double height, double scale)
{
    return d && d->addPage(width, height, scale);
}

int PdfDocument::pageCount() const
{
    return d ? d->pageCount() : 0;
}

bool PdfDocument::usePage(int index)
{
    return d && d->usePage(index);
}

bool PdfDocument::addJpeg(const QString &name, const QByteArray &jpeg)
{
    return d && d->addJpeg(name, jpeg);
}

bool PdfDocument::drawImage(const QString &name, double x, double y, double width, double height)
{
    return d && d->drawImage(name, x, y, width, height);
}

bool PdfDocument::setFont(PdfFont font, double size)
{
    return d && d->setFont(font, size);
}

bool PdfDocument::textOut(double x, double y, const QString &text)
{
    return d && d->textOut(x, y, text);
}

QByteArray PdfDocument::bytes()
{
    return d ? d->bytes() : QByteArray();
}

bool PdfDocument::save(const QString &path)
{
    return d && d->save(path);
}
