// Context help beside the page, and pictures of the program folder.
#include "app/frminterface.h"

#include "app/pages/pagescontroller.h"
#include "app/startupfiles.h"
#include "platform/inifile.h"
#include "platform/textutils.h"
#include "ui_frminterface.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStringDecoder>
#include <QUrl>

namespace
{
// Topic of the site's help. Topics below the item count are parameters, and 100 to 105 name fixed
// boxes.
constexpr int kSiteTopic = 99;

// Lines of a help text file: by its byte-order mark, otherwise in the system's 8-bit code page.
QStringList textFileLines(const QByteArray &bytes)
{
    QString text;
    // Only a recognised byte-order mark picks the decoder; without one the bytes are read in the
    // local 8-bit encoding.
    if (auto encoding = QStringConverter::encodingForData(bytes))
        text = QStringDecoder(*encoding)(bytes);
    else
        text = QString::fromLocal8Bit(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final newline leaves an empty last part, which is dropped so no blank line is added. CRLF
    // endings lose their \r below.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}
} // namespace

void TfrmInterface::ConnectFocusHelp()
{
    // The firmware-page boxes and the message log show their help through the page controls'
    // handler (their tags name the help topics, 100-103 and 105); the calculator boxes have
    // their own handler (Calculate).
    const QList<QWidget *> boxes = {ui->eController, ui->eHardware, ui->eFirmware, ui->cbFirmware,
                                    ui->eMessage};
    for (QWidget *box : boxes)
        box->installEventFilter(m_pages->pageEvents());
}

void TfrmInterface::PlaceHelpBrowser(bool inView)
{
    ui->web->move(inView ? 650 : 1080, ui->web->y());
    ui->web->setVisible(inView);
}

void TfrmInterface::ShowHelpPanel(int index)
{
    PlaceHelpBrowser(false);
    // Each call deletes the previous help widget, together with the labels and pictures that are
    // its children, before building a new one. A negative index leaves the panel empty.
    delete findChild<QWidget *>(QStringLiteral("helpLayout"));
    QWidget *panel = ui->Panel2;
    auto *layout = new QWidget(panel);
    layout->setObjectName(QStringLiteral("helpLayout"));
    layout->setGeometry(20, 8, panel->width() - 20, panel->height() - 16);
    layout->show();
    if (index < 0)
        return;

    // With the program box checked, topics 100 to 103 use lcd_-prefixed keys; topic 102, for
    // example, reads lcd_upgrade_firmware_help.
    const bool programBox = ui->LCDProgramCard1->isChecked();
    QString text;
    const VERSION &model = m_pages->version();
    // Topics are checked in order: an item index below the model's item count (capped at
    // kMaxItems), then site topic 99, then box topics 100 to 105.
    if (index < qMin<int>(model.item, kMaxItems)) {
        const ITEM &it = model.items[size_t(index)];
        text = FTexts.variant(it._chelp, it._ehelp, it._dhelp, it._jhelp);
    } else if (index == kSiteTopic) {
        const TSite &s = model.site;
        text = FTexts.variant(s._chelp, s._ehelp, s._dhelp, s._jhelp);
    } else if (index >= 100 && index <= 105) {
        static const char *const keys[] = {"upgrade_controller_help",
                                           "upgrade_hardware_help",
                                           "upgrade_firmware_help",
                                           "upgrade_version_help",
                                           "calc_help",
                                           "upgrade_info_help"};
        QString key = QLatin1String(keys[index - 100]);
        if (programBox && index <= 103)
            key.prepend(QLatin1String("lcd_"));
        text = CommonText(key, QString());
    }
    // Other topics name no help.

    if (text.contains(QLatin1String(";;"))) {
        // Text containing ;; is a list of file names under help/, each shown according to its
        // suffix. A part that names no existing file is kept as text.
        const QStringList parts = SplitText(QStringLiteral(";;"), text, 0);
        text.clear();
        for (const QString &part : parts) {
            QString path = ProgramFolder() + QStringLiteral("help/") + part;
            const QString suffix = QLatin1Char('.') + QFileInfo(path).suffix();
            const bool page = suffix == QLatin1String(".htm") || suffix == QLatin1String(".html");
            if (page) {
                // Only HTML paths are filled in: [E], [H] and [F] become the session's device
                // type, hardware version and firmware version.
                path.replace(QLatin1String("[E]"), FSession->deviceType());
                path.replace(QLatin1String("[H]"), FSession->hardwareVersion());
                path.replace(QLatin1String("[F]"), FSession->firmwareVersion());
            }
            if (!QFileInfo(path).isFile()) {
                text += part;
                continue;
            }
            if (suffix == QLatin1String(".gif") || suffix == QLatin1String(".png") ||
                suffix == QLatin1String(".jpg")) {
                // A picture gets a slightly larger area and is scaled to fill it. Each picture
                // part adds another label over the same rectangle.
                layout->setGeometry(14, 3, panel->width() - 17, panel->height() - 7);
                auto *picture = new QLabel(layout);
                picture->setScaledContents(true);
                picture->setGeometry(layout->rect());
                picture->setPixmap(QPixmap(path));
                picture->show();
            } else if (page) {
                ui->web->setSource(QUrl::fromLocalFile(path));
                PlaceHelpBrowser(true);
            } else {
                // Other files are appended line by line with CRLF endings. A file that cannot be
                // read is logged and skipped.
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly)) {
                    ShowInfo(QStringLiteral("Cannot read the help file %1: %2").arg(path, file.errorString()),
                             smLog);
                    continue;
                }
                for (const QString &line : textFileLines(file.readAll()))
                    text += line + QStringLiteral("\r\n");
            }
        }
    }

    if (!text.isEmpty()) {
        auto *label = new QLabel(layout);
        // Plain text, so no help string is read as markup. Raised above any pictures placed
        // earlier.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setText(text);
        label->setGeometry(layout->rect());
        label->show();
        label->raise();
    }
}

void TfrmInterface::LoadImageFile(QLabel *image, const QString &name)
{
    // A missing label, an empty name or an absent file leaves the current picture in place,
    // without a message.
    if (!image || name.isEmpty())
        return;
    const QString path = ProgramFolder() + name;
    if (!QFile::exists(path))
        return;
    // Decoded while the window was being built.
    if (const auto ready = m_startupPictures.constFind(name); ready != m_startupPictures.constEnd()) {
        // A picture decoded during start-up is used once and removed from the cache, so a later
        // call for the same name reads the file again.
        image->setPixmap(QPixmap::fromImage(*ready));
        m_startupPictures.erase(ready);
        return;
    }
    const QImage picture = ReadPicture(path);
    // An unreadable picture is only logged, never reported in a dialog.
    if (picture.isNull()) {
        ShowInfo(QStringLiteral("Cannot read the picture %1").arg(name), smLog);
        return;
    }
    image->setPixmap(QPixmap::fromImage(picture));
}
