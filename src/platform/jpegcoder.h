#pragma once
// JPEG through libjpeg, inside the PDF module; the program reaches it through jpeg.h.
#include <QByteArray>
#include <QString>

class QImage;

QByteArray LibJpegEncode(const QImage &image, int quality, QString *error);
bool LibJpegReadSize(const QByteArray &jpeg, int *width, int *height, QString *error);
