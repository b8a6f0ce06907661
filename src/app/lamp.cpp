#include "app/lamp.h"

#include <QPainter>

Lamp::Lamp(QWidget *parent) : QWidget(parent) {}

void Lamp::setFill(const QString &colour)
{
    if (colour == m_fill)
        return;
    m_fill = colour;
    update();
}

void Lamp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // "#AARRGGBB" is also QColor's own reading of an eight-digit name.
    p.setBrush(QColor(m_fill));
    p.setPen(QPen(QColor(40, 40, 40), 1));
    const int d = qMin(width(), height()) - 2;
    p.drawEllipse(1, 1, d, d);
}
