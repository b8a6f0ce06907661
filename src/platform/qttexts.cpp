/*
 * Keeps the texts of Qt's own dialogs and menus in the interface language. UseQtTexts first
 * removes the translator an earlier call installed. It then maps the language to a Qt locale with
 * QtLocaleOf and installs the loaded catalog, holding it in a static owner because Qt uses an
 * installed translator until it is removed.
 */
#include "platform/qttexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace
{

QString QtLocaleOf(TUiLanguage language)
{
    // English, or any value not listed, falls through to an empty locale, which UseQtTexts takes
    // as "install nothing".
    switch (language) {
    case ulGerman:
        return QStringLiteral("de");
    case ulJapanese:
        return QStringLiteral("ja");
    case ulChinese:
        return QStringLiteral("zh_TW");
    case ulEnglish:
        break;
    }
    return QString();
}

} // namespace

void UseQtTexts(TUiLanguage language)
{
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const QString locale = QtLocaleOf(language);
    // For English only the removal above takes effect, so Qt shows its built-in English; without
    // an application object nothing is loaded.
    if (locale.isEmpty() || !QCoreApplication::instance())
        return;
    auto translator = std::make_unique<QTranslator>();
    // "qt_<locale>" gathers the catalogs of the Qt modules (qtbase among them).
    if (!translator->load(QStringLiteral("qt_") + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
}
