// Context help beside the page, and pictures of the program folder.
#include "app/window/frminterface.h"

#include "app/pages/pagescontroller.h"
#include "app/startupfiles.h"
#include "pages/helptopic.h"
#include "platform/inifile.h"
#include "ui_frminterface.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QUrl>

// Shown at x 650; hidden, it moves to x 1080. Its y stays.
void TfrmInterface::PlaceHelpBrowser(bool inView)
{
    ui->web->move(inView ? 650 : 1080, ui->web->y());
    ui->web->setVisible(inView);
}

void TfrmInterface::ShowHelpPanel(int index)
{
    PlaceHelpBrowser(false);
    // Deleting the old layout also frees the pictures and labels made on it, which are its
    // children.
    delete FHelpLayout;
    QWidget *panel = ui->Panel2;
    auto *layout = new QWidget(panel);
    layout->setObjectName(QStringLiteral("helpLayout"));
    FHelpLayout = layout;
    layout->setGeometry(20, 8, panel->width() - 20, panel->height() - 16);
    layout->show();
    // An index below 0 leaves an empty layout and a hidden browser; ShowPage clears the panel this
    // way.
    if (index < 0)
        return;

    const bool programBox = FSession->deviceKind() == TDeviceKind::dkProgramCard;
    const QString topicText = HelpTopicText(FPages->version(), FTexts, index, programBox);
    QString text;
    // Text parts are joined in order. Pictures stretch over the layout, pages load into the
    // browser and bring it into view, and problems are only logged.
    for (const HelpPart &part :
         ResolveHelpText(topicText, ProgramFolder() + QStringLiteral("help/"), FSession->Identity())) {
        switch (part.kind) {
        case HelpPart::Kind::Text:
            text += part.value;
            break;
        case HelpPart::Kind::Picture: {
            // A picture widens the layout to 14,3 with a margin of about 3 on each side, and the
            // picture fills it.
            layout->setGeometry(14, 3, panel->width() - 17, panel->height() - 7);
            auto *picture = new QLabel(layout);
            picture->setScaledContents(true);
            picture->setGeometry(layout->rect());
            picture->setPixmap(QPixmap(part.value));
            picture->show();
            break;
        }
        case HelpPart::Kind::Page:
            ui->web->setSource(QUrl::fromLocalFile(part.value));
            PlaceHelpBrowser(true);
            break;
        case HelpPart::Kind::Problem:
            ShowInfo(
                FTexts.say({"help_unreadable", "Cannot read the help file %1:", {part.value}, part.reason}),
                smLog);
            break;
        }
    }

    // The text label is made after any picture and raised, so it lies on top of it.
    if (!text.isEmpty()) {
        auto *label = new QLabel(layout);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setText(text);
        label->setGeometry(layout->rect());
        label->show();
        label->raise();
    }
}

// Names are relative to the program folder. A null label, an empty name or a missing file leaves
// the label unchanged.
void TfrmInterface::LoadImageFile(QLabel *image, const QString &name)
{
    if (!image || name.isEmpty())
        return;
    const QString path = ProgramFolder() + name;
    if (!QFile::exists(path))
        return;
    // Decoded while the window was being built.
    if (const auto ready = FStartupPictures.constFind(name); ready != FStartupPictures.constEnd()) {
        image->setPixmap(QPixmap::fromImage(*ready));
        FStartupPictures.erase(ready);
        return;
    }
    const QImage picture = ReadPicture(path);
    // An unreadable picture is logged, and the label keeps what it had.
    if (picture.isNull()) {
        ShowInfo(FTexts.say({"picture_unreadable", "Cannot read the picture %1", {name}}), smLog);
        return;
    }
    image->setPixmap(QPixmap::fromImage(picture));
}
