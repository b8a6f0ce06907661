#pragma once
// The main window shown and active, with a demonstration model chosen from File > Demo Mode
// as the user does. Null when the window did not come up or the menu has no such model.
#include "app/window/frminterface.h"
#include "support/useractions.h"

#include <QAction>
#include <QMenuBar>
#include <memory>

inline std::unique_ptr<TfrmInterface> OpenDemoWindow(const QString &model)
{
    auto w = std::make_unique<TfrmInterface>();
    w->show();
    w->activateWindow();
    if (!user::waitFor([&] { return w->isActiveWindow(); }))
        return nullptr;
    QAction *item = user::menuItem(w->menuBar(), {"File", "Demo Mode", model});
    if (!item)
        return nullptr;
    item->trigger();
    return w;
}
