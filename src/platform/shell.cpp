/*
 * Routes ShellOpen through a replaceable handler kept in a function-local static; an empty handler
 * falls back to QDesktopServices::openUrl.
 */
#include "platform/shell.h"

#include <QDesktopServices>

namespace
{
ShellHandler &handler()
{
    static ShellHandler h;
    return h;
}
} // namespace

bool ShellOpen(const QUrl &url)
{
    if (handler())
        return handler()(url);
    return QDesktopServices::openUrl(url);
}

void SetShellHandler(ShellHandler h)
{
    handler() = std::move(h);
}
