#pragma once
// JPEG through libjpeg-turbo. Library errors come back as results, never as an exit.
#include <QByteArray>
#include <QString>

class QImage;

// Baseline JPEG of `image` (8 bits per channel, colour) at `quality` 1..100; empty on failure.
QByteArray EncodeJpeg(const QImage &image, int quality = 100, QString *error = nullptr);

// Reads the header of a JPEG held in memory; false when it is no readable JPEG.
bool ReadJpegSize(const QByteArray &jpeg, int *width, int *height, QString *error = nullptr);
