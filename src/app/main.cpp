/*
 * Creates the Qt application, names it, then shows the main window and runs its event loop inside
 * RunShowingErrors.
 */
#include "app/exceptiondisplay.h"
#include "app/window/frminterface.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quendral"));
    QApplication::setDesktopFileName(QStringLiteral("quendral"));
    return RunShowingErrors([&app] {
        TfrmInterface window;
        window.show();
        const int rc = app.exec();
        // FormDestroy runs while the window still exists, before it leaves scope.
        window.FormDestroy();
        return rc;
    });
}
