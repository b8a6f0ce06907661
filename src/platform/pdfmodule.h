/*
 * Declares what the PDF module's plugin root offers: PdfModule makes PdfWriter objects and passes
 * on JPEG encoding and size reading, while PdfWriter carries the calls PdfDocument forwards. The
 * interface id ends in QUENDRAL_VERSION, so ModuleLoader's qobject_cast refuses a plugin built for
 * another version of the program.
 */
#pragma once
// The PDF module (libharu, libjpeg) behind pdfdoc.h and jpeg.h, loaded when first used
// (module.h).
#include "platform/pdffont.h"
#include "platform/usertext.h"

#include <QByteArray>
#include <QString>
#include <QtPlugin>
#include <memory>

class QImage;

// A document as PdfDocument describes it.
class PdfWriter
{
public:
    virtual ~PdfWriter() = default;
    virtual bool ok() const = 0;
    virtual UserText error() const = 0;
    virtual bool addPage(double width, double height, double scale) = 0;
    virtual int pageCount() const = 0;
    virtual bool usePage(int index) = 0;
    virtual bool addJpeg(const QString &name, const QByteArray &jpeg) = 0;
    virtual bool drawImage(const QString &name, double x, double y, double width, double height) = 0;
    virtual bool setFont(PdfFont font, double size) = 0;
    virtual bool textOut(double x, double y, const QString &text) = 0;
    virtual QByteArray bytes() = 0;
    virtual bool save(const QString &path) = 0;
};

// Got from ModuleApi<PdfModule>("pdf", ...); the methods are const, and each writer it makes is
// owned by the caller.
class PdfModule
{
public:
    virtual ~PdfModule() = default;
    virtual std::unique_ptr<PdfWriter> makeWriter() const = 0;
    virtual QByteArray encodeJpeg(const QImage &image, int quality, QString *error) const = 0;
    virtual bool readJpegSize(const QByteArray &jpeg, int *width, int *height, QString *error) const = 0;
};

#define QUENDRAL_PDF_IID "org.quendral.Pdf/" QUENDRAL_VERSION
Q_DECLARE_INTERFACE(PdfModule, QUENDRAL_PDF_IID)
