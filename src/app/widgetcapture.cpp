/*
 * Renders a widget area into an image at kCaptureScale over its background colour, and converts
 * such an image's size back to screen pixels.
 */
#include "app/widgetcapture.h"

#include <QWidget>

QImage CaptureWidget(QWidget *widget, const QRect &area)
{
    // An area wholly outside the widget clips to empty and yields a null image.
    const QRect source = area.isEmpty() ? widget->rect() : area & widget->rect();
    if (source.isEmpty())
        return QImage();
    QImage image(source.size() * kCaptureScale, QImage::Format_RGB32);
    image.setDevicePixelRatio(kCaptureScale);
    image.fill(widget->palette().color(widget->backgroundRole()));
    widget->render(&image, QPoint(), QRegion(source));
    return image;
}

QSize ScreenSizeOf(const QImage &capture)
{
    return (QSizeF(capture.size()) / capture.devicePixelRatio()).toSize();
}
