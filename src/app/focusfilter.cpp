/*
 * Wraps a callback in an event filter, parented to the owner, that reports each FocusIn on any
 * object it is installed on.
 */
#include "app/focusfilter.h"

#include <QEvent>
#include <QObject>
#include <utility>

namespace
{

class FocusFilter : public QObject
{
public:
    FocusFilter(QObject &owner, std::function<void(QObject *)> focused)
        : QObject(&owner), m_focused(std::move(focused))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            m_focused(watched);
        // Returning false lets the control still receive its focus event.
        return false;
    }

private:
    std::function<void(QObject *)> m_focused;
};

} // namespace

QObject *CreateFocusFilter(QObject &owner, std::function<void(QObject *control)> focused)
{
    return new FocusFilter(owner, std::move(focused));
}
