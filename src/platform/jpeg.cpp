/*
 * Reaches the libjpeg code through the PDF module loaded by ModuleApi, so JPEG work needs that
 * module. When it cannot load, the module's reason goes to *error in English.
 */
#include "platform/jpeg.h"

#include "platform/module.h"
#include "platform/pdfmodule.h"

namespace
{
const PdfModule *pdfModule(QString *error)
{
    UserText why;
    const PdfModule *module = ModuleApi<PdfModule>("pdf", &why);
    if (!module && error)
        *error = why.inEnglish(); // the PDF sheet made of these pictures says it in the user's words
    return module;
}
} // namespace

QByteArray EncodeJpeg(const QImage &image, int quality, QString *error)
{
    const PdfModule *module = pdfModule(error);
    // Without the module the result is empty.
    return module ? module->encodeJpeg(image, quality, error) : QByteArray();
}

bool ReadJpegSize(const QByteArray &jpeg, int *width, int *height, QString *error)
{
    const PdfModule *module = pdfModule(error);
    return module && module->readJpegSize(jpeg, width, height, error);
}
