#pragma once
// The windows the program places itself (beside or over the main window) stay on the screen: a
// main window that reaches past the edge of a small screen must not carry them off it. Inline,
// so that the modules loaded at run time place their windows by the same rule.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

// Moves the top-level `window` so that its frame's top left corner is `topLeft`, or as near to
// it as keeps the frame inside the available area (without panels) of the screen it lands on;
// a frame larger than that area keeps its top left corner on the screen. A window not shown yet
// has no frame: it is taken to get one like `owner`'s window.
inline void MoveOnScreen(QWidget *window, const QPoint &topLeft, const QWidget *owner = nullptr)
{
    const QWidget *framed = window->isVisible() || !owner ? window : owner->window();
    const QSize frame = framed->frameGeometry().size() - framed->geometry().size();
    const QSize outer = window->size() + frame;
    const QPoint centre = topLeft + QPoint(outer.width() / 2, outer.height() / 2);
    const QScreen *screen = QGuiApplication::screenAt(centre);
    if (!screen)
        screen = owner ? owner->screen() : window->screen();
    if (!screen) {
        window->move(topLeft);
        return;
    }
    const QRect area = screen->availableGeometry();
    window->move(std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - outer.width())),
                 std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - outer.height())));
}
