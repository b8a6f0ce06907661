#pragma once
// The interface language as a value, and the user texts of lang.ini read in it.
//
// Every language-dependent spelling lives here once: the key prefix of the [common] texts,
// the letter of the four-language model texts and the help page. Copying a Texts is cheap;
// it refers to the ini object, which must outlive it.
#include "platform/usertext.h"

#include <QString>

class IniFile;

// Interface language: value of [common] "lang" and tag of the language menu items.
enum TUiLanguage : int { ulChinese = 1, ulEnglish = 2, ulGerman = 3, ulJapanese = 4 };

class Texts
{
public:
    Texts() = default;
    explicit Texts(TUiLanguage language, const IniFile *ini = nullptr);

    // A stored value other than 1..4 is English.
    static TUiLanguage FromValue(int value);

    TUiLanguage language() const { return m_language; }
    void setLanguage(TUiLanguage language) { m_language = FromValue(language); }
    const IniFile *ini() const { return m_ini; }
    void setIni(const IniFile *ini) { m_ini = ini; }

    // "cht", "eng", "de" or "jp": how [common] keys spell the language.
    static QString Prefix(TUiLanguage language);
    QString prefix() const { return Prefix(m_language); }
    // 'c', 'e', 'd' or 'j': the variant of the model's four-language texts.
    static char VariantLetter(TUiLanguage language);
    char variantLetter() const { return VariantLetter(m_language); }
    // The page under help/ that the help menu and browser open.
    QString helpPage() const;

    // The key under which the language keeps the text of `base`.
    QString GetLangKey(const QString &base) const { return prefix() + base; }
    // The [common] text of `base`; `def` when lang.ini or the key is missing.
    QString CommonText(const QString &base, const QString &def) const;
    // A message in the language.
    QString say(const UserText &message) const;

    // The variant of a four-language model text.
    static const QString &Variant(TUiLanguage language, const QString &c, const QString &e, const QString &d,
                                  const QString &j);
    const QString &variant(const QString &c, const QString &e, const QString &d, const QString &j) const
    {
        return Variant(m_language, c, e, d, j);
    }

private:
    TUiLanguage m_language = ulEnglish;
    const IniFile *m_ini = nullptr;
};
