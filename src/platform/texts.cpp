/*
 * Resolves an interface language to its spellings through the table kSpellings. spellingOf falls
 * back to the English row for any value not in that table. The static helpers and the instance
 * methods all go through that lookup. CommonText and say read [common] texts of lang.ini under the
 * language's prefixed key.
 */
#include "platform/texts.h"

#include "platform/inifile.h"

namespace
{
struct Spelling {
    TUiLanguage language;
    const char *prefix;
    char letter;
    const char *helpPage;
};

// The one table of how each language is spelt; English stands for any other value.
constexpr Spelling kSpellings[] = {
    {ulChinese, "cht", 'c', "help_ch.html"},
    {ulEnglish, "eng", 'e', "help_en.html"},
    {ulGerman, "de", 'd', "help_de.html"},
    {ulJapanese, "jp", 'j', "help_jp.html"},
};

const Spelling &spellingOf(TUiLanguage language)
{
    for (const Spelling &s : kSpellings)
        if (s.language == language)
            return s;
    // kSpellings[1] must stay the English row; FromValue(0) or FromValue(9) thus give ulEnglish.
    return kSpellings[1];
}
} // namespace

// FromValue maps any value outside the table to English, so m_language always holds one of the
// four.
Texts::Texts(TUiLanguage language, const IniFile *ini) : m_language(FromValue(language)), m_ini(ini) {}

TUiLanguage Texts::FromValue(int value)
{
    return spellingOf(TUiLanguage(value)).language;
}

QString Texts::Prefix(TUiLanguage language)
{
    return QLatin1String(spellingOf(language).prefix);
}

char Texts::VariantLetter(TUiLanguage language)
{
    return spellingOf(language).letter;
}

QString Texts::helpPage() const
{
    return QLatin1String(spellingOf(m_language).helpPage);
}

QString Texts::CommonText(const QString &base, const QString &def) const
{
    // For German and base "title" the key is "detitle"; without an ini object the default comes
    // back unread.
    return m_ini ? m_ini->readString(QStringLiteral("common"), GetLangKey(base), def) : def;
}

const QString &Texts::Variant(TUiLanguage language, const QString &c, const QString &e, const QString &d,
                              const QString &j)
{
    // Switching on the table's letter keeps the choice of variant tied to kSpellings rather than
    // to the enum values.
    switch (VariantLetter(language)) {
    case 'c':
        return c;
    case 'd':
        return d;
    case 'j':
        return j;
    default:
        return e;
    }
}

QString Texts::say(const UserText &message) const
{
    // The message gets a lookup from a key and its English text to the [common] text in this
    // language, with the English as default.
    return message.say(
        [this](const QString &key, const QString &english) { return CommonText(key, english); });
}
