#pragma once
// Opens a document or an address with the desktop's handler. Tests replace the handler.
#include <QUrl>
#include <functional>

using ShellHandler = std::function<bool(const QUrl &)>;
bool ShellOpen(const QUrl &url);
// nullptr restores QDesktopServices::openUrl.
void SetShellHandler(ShellHandler handler);
