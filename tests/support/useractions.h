#pragma once
// What a user does, done through the events a user's input makes: menu bar items reached by
// their visible captions, clicks, keys. A disabled or hidden control ignores them, as it
// would ignore the user.
#include "platform/eventpump.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStringList>
#include <QTimer>
#include <QWindow>
#include <functional>

namespace user
{

inline QString plainCaption(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// The item at `path` of captions (access keys ignored), only through visible, enabled items.
inline QAction *menuItem(QMenuBar *bar, const QStringList &path)
{
    QList<QAction *> actions = bar->actions();
    QAction *found = nullptr;
    for (const QString &caption : path) {
        found = nullptr;
        for (QAction *a : actions)
            if (a->isVisible() && a->isEnabled() && !a->isSeparator() && plainCaption(a->text()) == caption) {
                found = a;
                break;
            }
        if (!found)
            return nullptr;
        actions = found->menu() ? found->menu()->actions() : QList<QAction *>();
    }
    return found;
}

inline void click(QWidget *widget, QPoint at = QPoint(-1, -1))
{
    if (at.x() < 0)
        at = widget->rect().center();
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

inline void pressKey(QWidget *widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Types `text` into the widget, one key press and release per character.
inline void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        const int key = c.isLetter() ? int(c.toUpper().unicode()) : int(c.unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Runs the event loop until `done` holds, looking every 10 ms, at most `ms`; returns `done`.
template <typename Condition> bool waitFor(Condition done, int ms = 3000)
{
    QtEventPump pump;
    for (int waited = 0; !done() && waited < ms; waited += 10)
        pump.waitMilliseconds(10);
    return done();
}

// Runs `step` on the modal window once it is up and sets *ran. A window of another type is
// closed without running the step, and a window the step left open is closed, so a failed
// step never holds the test.
template <typename W> void whenShown(const std::function<void(W &)> &step, bool *ran)
{
    QTimer::singleShot(0, [step, ran] {
        auto *w = qobject_cast<W *>(QApplication::activeModalWidget());
        if (!w) {
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        if (!waitFor([w] { return w->windowHandle() && w->windowHandle()->isExposed(); })) {
            w->close();
            return;
        }
        *ran = true;
        step(*w);
        if (w->isVisible())
            w->close();
    });
}

} // namespace user
