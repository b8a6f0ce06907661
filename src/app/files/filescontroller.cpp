/*
 * Moves settings between the pages' values and a settings file, and gathers what the set-up sheet
 * dialog needs. Each handler first gets a file through ChooseFileForPages, which yields nothing
 * while no model with pages is loaded. It then builds or parses the file with the settingsfile
 * tools and reports failures through the frame's message. An import changes only the pages,
 * through PagesController::ImportSettings.
 */
#include "app/files/filescontroller.h"

#include "app/dialogs/filedialogs.h"
#include "app/dialogs/frminput.h"
#include "app/featureframe.h"
#include "app/pages/pagescontroller.h"
#include "link/devicesession.h"
#include "platform/inifile.h"
#include "platform/texts.h"
#include "tools/settingsfile.h"

#include <QFile>
#include <QFileInfo>

namespace
{

// Far larger than any export; a bigger file is not one.
constexpr qint64 kMaxSettingsFileBytes = 4 * 1024 * 1024;

} // namespace

FilesController::FilesController(FeatureFrame &frame, DeviceSession &session, PagesController &pages,
                                 const UpdatesController &updates, QWidget *pageArea)
    : m_frame(frame), m_session(session), m_pages(pages), m_updates(updates), m_pageArea(pageArea)
{
}

QString FilesController::ChooseFileForPages(TFileKind kind) const
{
    // A tab count below 1 means no pages: no dialog is shown, and the empty name makes the caller
    // return.
    return m_pages.version().tab < 1 ? QString() : ChooseFile(&m_frame.mainWindow(), kind);
}

void FilesController::Export1Click()
{
    const QString file = ChooseFileForPages(TFileKind::SettingsExport);
    if (file.isEmpty())
        return;
    const Texts &texts = m_frame.texts();
    SettingsReportTexts report;
    // The report looks up its texts among lang.ini's common texts in the current language, falling
    // back to the given default.
    report.text = [&texts](const QString &key, const QString &def) { return texts.CommonText(key, def); };
    report.language = texts.language();
    // Without lang.ini the column width and count keep SettingsReportTexts' own values. Otherwise
    // they come from [common] colwidth and colnumber, which default to 30 and 3.
    if (const IniFile *langIni = m_frame.langIni()) {
        report.columnWidth = langIni->readInteger(QStringLiteral("common"), QStringLiteral("colwidth"), 30);
        report.columnCount = langIni->readInteger(QStringLiteral("common"), QStringLiteral("colnumber"), 3);
    }
    const QByteArray bytes =
        SettingsExportText(m_pages.version(), m_pages.pageValues(), m_session.Identity(), report);
    QString error;
    if (!WriteSettingsFile(file, bytes, &error))
        m_frame.message(texts.CommonText(QStringLiteral("exporterror"),
                                         QStringLiteral("The settings could not be saved:")) +
                            QLatin1Char(' ') + QFileInfo(file).fileName() + QStringLiteral(": ") + error,
                        smLogAndDialog);
}

void FilesController::Import1Click()
{
    if (m_session.isBusy())
        return;
    const QString file = ChooseFileForPages(TFileKind::SettingsImport);
    if (file.isEmpty())
        return;
    const Texts &texts = m_frame.texts();
    const QString damaged = texts.CommonText(QStringLiteral("importdamaged"),
                                             QStringLiteral("The settings file cannot be imported:")) +
                            QLatin1Char(' ') + QFileInfo(file).fileName() + QStringLiteral(": ");
    QFile in(file);
    // Whether the file is open tells the two failures apart. A failed open reports the system's
    // error text, while an open file larger than 4 MiB reports the too-large text.
    if (!in.open(QIODevice::ReadOnly) || in.size() > kMaxSettingsFileBytes) {
        m_frame.message(damaged + (in.isOpen() ? texts.say({"file_too_large", "the file is too large"})
                                               : in.errorString()),
                        smDialog);
        return;
    }
    SettingsImport import;
    UserText why;
    // The read is capped at the same 4 MiB, so at most that much is parsed even if the file grew
    // after the size check.
    switch (ParseSettingsImport(m_pages.version(), m_pages.pageValues(), in.read(kMaxSettingsFileBytes),
                                m_session.Identity(), &import, &why)) {
    // A file made for other settings gets the fixed importerror text. A malformed one gets the
    // damaged prefix followed by the parser's reason.
    case SettingsImportError::ForeignFile:
        m_frame.message(texts.CommonText(QStringLiteral("importerror"),
                                         QStringLiteral("Can not import different settings!")),
                        smDialog);
        return;
    case SettingsImportError::Malformed:
        m_frame.message(damaged + texts.say(why), smDialog);
        return;
    case SettingsImportError::None:
        break;
    }
    m_pages.ImportSettings(import);
}

SetupSheetSource FilesController::SetupSheetInput() const
{
    // The lang.ini pointer is dereferenced unchecked, so this needs start-up to have read
    // lang.ini. The message callback casts its int mode back to TInfoMode.
    return SetupSheetSource{m_frame.texts(),
                            *m_frame.langIni(),
                            m_frame.langIniSavable(),
                            m_session.firmwareVersion(),
                            m_frame.controlsStyle(),
                            [this](const QString &text, int mode) { m_frame.message(text, TInfoMode(mode)); }};
}
