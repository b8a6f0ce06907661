// File > Export and File > Import: the settings the pages show, written to and read from a
// settings file (tools/settingsfile.h). Neither touches the controller: after an import the
// user reviews the pages and writes them with the write button.
#include "app/window/frminterface.h"

#include "app/dialogs/filedialogs.h"
#include "app/pages/pagescontroller.h"
#include "platform/inifile.h"
#include "ui_frminterface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{

// Far larger than any export; a bigger file is not one.
constexpr qint64 kMaxSettingsFileBytes = 4 * 1024 * 1024;

} // namespace

// Each menu item calls its handler through a lambda, so the handlers take no arguments from the
// signal.
void TfrmInterface::ConnectFileMenus()
{
    connect(ui->Export1, &QAction::triggered, this, [this] { Export1Click(); });
    connect(ui->Import1, &QAction::triggered, this, [this] { Import1Click(); });
}

// Nothing is exported while the pages' version has a tab below 1. A cancelled file choice returns
// an empty name and also stops here.
void TfrmInterface::Export1Click()
{
    if (FPages->version().tab < 1)
        return;
    const QString file = ChooseFile(this, TFileKind::SettingsExport);
    if (file.isEmpty())
        return;
    // Column width and count come from the common section of lang.ini, 30 and 3 when the keys are
    // absent. Without lang.ini they keep the struct's own values.
    SettingsReportTexts texts;
    texts.text = [this](const QString &key, const QString &def) { return CommonText(key, def); };
    texts.language = UiLanguage();
    if (FLangIni) {
        texts.columnWidth = FLangIni->readInteger(QStringLiteral("common"), QStringLiteral("colwidth"), 30);
        texts.columnCount = FLangIni->readInteger(QStringLiteral("common"), QStringLiteral("colnumber"), 3);
    }
    // The text is built from the pages' version and values and from the session's identity.
    const QByteArray bytes =
        SettingsExportText(FPages->version(), FPages->pageValues(), FSession->Identity(), texts);
    QString error;
    // A failed write is logged and shown with the file's name and the reason, as in "The settings
    // could not be saved: s.txt: <reason>".
    if (!WriteSettingsFile(file, bytes, &error))
        ShowInfo(
            CommonText(QStringLiteral("exporterror"), QStringLiteral("The settings could not be saved:")) +
                QLatin1Char(' ') + QFileInfo(file).fileName() + QStringLiteral(": ") + error,
            smLogAndDialog);
}

// Also refused while the session is busy.
void TfrmInterface::Import1Click()
{
    if (FPages->version().tab < 1 || FSession->isBusy())
        return;
    const QString file = ChooseFile(this, TFileKind::SettingsImport);
    if (file.isEmpty())
        return;
    const QString damaged =
        CommonText(QStringLiteral("importdamaged"), QStringLiteral("The settings file cannot be imported:"));
    QFile in(file);
    // After a failed open isOpen() is false and the open error is shown. When the file opened, the
    // size was the problem, as with a 5 MiB file.
    if (!in.open(QIODevice::ReadOnly) || in.size() > kMaxSettingsFileBytes) {
        ShowInfo(
            damaged + QLatin1Char(' ') + QFileInfo(file).fileName() + QStringLiteral(": ") +
                (in.isOpen() ? FTexts.say({"file_too_large", "the file is too large"}) : in.errorString()),
            smDialog);
        return;
    }
    SettingsImport import;
    UserText why;
    // The size check above already bounds this read. The parse compares the file with the current
    // version, page values and identity.
    switch (ParseSettingsImport(FPages->version(), FPages->pageValues(), in.read(kMaxSettingsFileBytes),
                                FSession->Identity(), &import, &why)) {
    // A file of other settings gets a fixed message without the file's name.
    case SettingsImportError::ForeignFile:
        ShowInfo(
            CommonText(QStringLiteral("importerror"), QStringLiteral("Can not import different settings!")),
            smDialog);
        return;
    case SettingsImportError::Malformed:
        ShowInfo(damaged + QLatin1Char(' ') + QFileInfo(file).fileName() + QStringLiteral(": ") +
                     FTexts.say(why),
                 smDialog);
        return;
    case SettingsImportError::None:
        break;
    }
    // Only a clean parse reaches the pages.
    FPages->ImportSettings(import);
}
