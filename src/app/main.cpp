#include "app/exceptiondisplay.h"
#include "app/frminterface.h"

#include <QApplication>
#include <exception>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quendral"));
    QApplication::setDesktopFileName(QStringLiteral("quendral"));
    try {
        TfrmInterface window;
        frmInterface = &window;
        window.show();
        const int rc = app.exec();
        window.FormDestroy();
        frmInterface = nullptr;
        return rc == 0 ? 0 : rc;
    } catch (const std::exception &e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowException(QString());
    }
    return 0;
}
