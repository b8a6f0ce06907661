// Context help beside the page, and pictures of the program folder.
#include "app/frminterface.h"

#include "ui_frminterface.h"

#include <QFile>
#include <QLabel>

void TfrmInterface::ShowHelpPanel(int index)
{
    Q_UNUSED(index);
    ui->web->move(1080, ui->web->y());
    delete findChild<QWidget *>(QStringLiteral("helpLayout"));
}

void TfrmInterface::LoadImageFile(QLabel *image, const QString &name)
{
    if (!image || name.isEmpty())
        return;
    const QString path = ProgramFolder() + name;
    if (!QFile::exists(path))
        return;
    QPixmap picture;
    if (!picture.load(path)) {
        ShowInfo(QStringLiteral("Cannot read the picture %1").arg(name), smLog);
        return;
    }
    image->setPixmap(picture);
}
