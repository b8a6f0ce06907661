#pragma once
// Pictures of the program's own windows for the printed setup sheet.
#include <QImage>
#include <QRect>

class QWidget;

// The pictures are taken at twice the screen resolution, so they stay sharp printed larger
// than they show on the screen.
constexpr qreal kCaptureScale = 2;

// `area` of the widget (all of it when empty), as painted now, at kCaptureScale; the image's
// device pixel ratio tells the scale.
QImage CaptureWidget(QWidget *widget, const QRect &area = QRect());
// The size in screen pixels of a captured picture.
QSize ScreenSizeOf(const QImage &capture);
