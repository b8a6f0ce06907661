/*
 * Works out what the help panel shows for a topic and splits that help text into parts.
 * HelpTopicText picks the text: a parameter's help, the site's help, or a common text of the
 * firmware page. ResolveHelpText then cuts a text containing ";;" into parts and hands each one to
 * FilePart. FilePart turns a part into a picture, a browser page, a text file's contents, or a
 * problem, and keeps it as plain text when no such file exists.
 */
#include "pages/helptopic.h"

#include "platform/texts.h"
#include "platform/textutils.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

namespace
{
// Decodes by byte-order mark when one is found, else in the local 8-bit code page, and drops a
// leading mark. Every line then ends in CRLF, and the empty piece after a final newline is
// dropped, so "a\nb\n" gives "a\r\nb\r\n" and not an extra blank line.
QString TextFileContents(const QByteArray &bytes)
{
    QString text;
    if (auto encoding = QStringConverter::encodingForData(bytes))
        text = QStringDecoder(*encoding)(bytes);
    else
        text = QString::fromLocal8Bit(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString joined;
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        joined += line + QStringLiteral("\r\n");
    }
    return joined;
}

HelpPart FilePart(const QString &part, const QString &helpFolder, const ControllerIdentity &controller)
{
    QString path = helpFolder + part;
    const QString suffix = QFileInfo(path).suffix();
    // Only .htm and .html parts get the [E], [H] and [F] controller substitutions.
    const bool page = suffix == QLatin1String("htm") || suffix == QLatin1String("html");
    if (page) {
        path.replace(QLatin1String("[E]"), controller.deviceType);
        path.replace(QLatin1String("[H]"), controller.hardware);
        path.replace(QLatin1String("[F]"), controller.firmware);
    }
    // A missing file keeps the part's own words, unprefixed, as text.
    if (!QFileInfo(path).isFile())
        return {HelpPart::Kind::Text, part, {}};
    if (suffix == QLatin1String("gif") || suffix == QLatin1String("png") || suffix == QLatin1String("jpg"))
        return {HelpPart::Kind::Picture, path, {}};
    if (page)
        return {HelpPart::Kind::Page, path, {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {HelpPart::Kind::Problem, QFileInfo(path).fileName(), file.errorString()};
    return {HelpPart::Kind::Text, TextFileContents(file.readAll()), {}};
}
} // namespace

QString HelpTopicText(const VERSION &model, const Texts &texts, int topic, bool programBox)
{
    // Parameter topics stop at the smaller of the model's item count and kMaxItems.
    if (topic >= 0 && topic < qMin<int>(model.item, kMaxItems)) {
        const ITEM &it = model.items[size_t(topic)];
        return texts.variant(it._chelp, it._ehelp, it._dhelp, it._jhelp);
    }
    if (topic == kHelpSiteTopic) {
        const TSite &s = model.site;
        return texts.variant(s._chelp, s._ehelp, s._dhelp, s._jhelp);
    }
    if (topic < kHelpFirmwareTopicFirst || topic > kHelpFirmwareTopicLast)
        return QString();
    static const char *const keys[] = {"upgrade_controller_help",
                                       "upgrade_hardware_help",
                                       "upgrade_firmware_help",
                                       "upgrade_version_help",
                                       "calc_help",
                                       "upgrade_info_help"};
    // The range check above keeps n in 0..5, so it indexes one of the six keys; topic 103 gives
    // "upgrade_version_help".
    const int n = topic - kHelpFirmwareTopicFirst;
    QString key = QLatin1String(keys[n]);
    // The first four keys are the identity boxes, which get an "lcd_" prefix in the program box.
    if (programBox && n <= 3)
        key.prepend(QLatin1String("lcd_"));
    return texts.CommonText(key, QString());
}

std::vector<HelpPart> ResolveHelpText(const QString &text, const QString &helpFolder,
                                      const ControllerIdentity &controller)
{
    if (!text.contains(QLatin1String(";;")))
        return {{HelpPart::Kind::Text, text, {}}};
    std::vector<HelpPart> parts;
    for (const QString &part : SplitText(QStringLiteral(";;"), text, 0))
        parts.push_back(FilePart(part, helpFolder, controller));
    return parts;
}
