#include "platform/jpeg.h"

#include "platform/module.h"
#include "platform/pdfmodule.h"

QByteArray EncodeJpeg(const QImage &image, int quality, QString *error)
{
    const PdfModule *module = ModuleApi<const PdfModule>("pdf", error);
    return module ? module->encodeJpeg(image, quality, error) : QByteArray();
}

bool ReadJpegSize(const QByteArray &jpeg, int *width, int *height, QString *error)
{
    const PdfModule *module = ModuleApi<const PdfModule>("pdf", error);
    return module && module->readJpegSize(jpeg, width, height, error);
}
