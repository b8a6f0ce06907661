// The window's part of the update checks (src/app/updates): the menus, the handlers'
// forwards and what the checks ask of the window.
#include "app/updates/updatescontroller.h"
#include "app/window/frminterface.h"
#include "platform/inifile.h"
#include "ui_frminterface.h"

namespace
{

// A package replaced lang.ini: its texts are taken up, and the exit saves the user's keys
// into the new file rather than the one read at start-up over it.
void reloadLangIni(TfrmInterface &w)
{
    if (!w.langIni())
        return;
    QString error;
    if (!w.langIni()->load(w.langIni()->fileName(), &error))
        w.ShowInfo(QStringLiteral("Cannot read %1: %2").arg(w.langIni()->fileName(), error), smLog);
    try {
        w.ApplyLanguage();
    } catch (const std::exception &e) {
        w.ShowInfo(
            QStringLiteral("Applying the new lang.ini stopped: %1").arg(QString::fromLocal8Bit(e.what())),
            smLog);
    }
}

} // namespace

void TfrmInterface::ConnectUpdateMenus()
{
    m_updates = std::make_unique<UpdatesController>(UpdatesHost{
        *this,
        FTexts,
        *FSession,
        [] { return ProgramFolder(); },
        [this](const QString &text, int mode) { ShowInfo(text, mode); },
        [this](QLabel *image, const QString &name) { LoadImageFile(image, name); },
        [this] { reloadLangIni(*this); },
        [this] { ShowWindowTitle(); },
        [this] { SelectDatabase(); },
    });
    connect(ui->Update1, &QAction::triggered, this, [this] { Update1Click(ui->Update1); });
    connect(ui->DBUpdate, &QAction::triggered, this, [this] { DBUpdateClick(ui->DBUpdate); });
}

UpdatesController &TfrmInterface::updates()
{
    return *m_updates;
}

const UpdatesController &TfrmInterface::updates() const
{
    return *m_updates;
}

void TfrmInterface::Update1Click(QObject *sender)
{
    m_updates->Update1Click(sender == this);
}

void TfrmInterface::DBUpdateClick(QObject *sender)
{
    m_updates->DBUpdateClick(sender == this);
}
