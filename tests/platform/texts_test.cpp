/*
 * Checks how Texts turns a language number into its key prefix, help page and string variant, with
 * numbers outside the known languages falling back to English, and how CommonText reads the
 * [Common] section of a parsed ini.
 */
#include "platform/inifile.h"
#include "platform/texts.h"

#include <gtest/gtest.h>

namespace
{

TEST(Texts, EachLanguageIsSpeltOneWayEverywhere)
{
    // Each variant argument is a separate named string, so the address check below can tell which
    // one came back.
    const QString c = "c", e = "e", d = "d", j = "j";
    struct {
        int value;
        TUiLanguage language;
        const char *prefix;
        char letter;
        const char *helpPage;
    } cases[] = {
        {1, ulChinese, "cht", 'c', "help_ch.html"},  {2, ulEnglish, "eng", 'e', "help_en.html"},
        {3, ulGerman, "de", 'd', "help_de.html"},    {4, ulJapanese, "jp", 'j', "help_jp.html"},
        {0, ulEnglish, "eng", 'e', "help_en.html"},  {7, ulEnglish, "eng", 'e', "help_en.html"},
        {-1, ulEnglish, "eng", 'e', "help_en.html"},
    };
    for (const auto &k : cases) {
        const Texts texts(TUiLanguage(k.value));
        EXPECT_EQ(texts.language(), k.language) << k.value;
        EXPECT_EQ(texts.GetLangKey("Title"), QString(k.prefix) + "Title") << k.value;
        EXPECT_EQ(texts.helpPage(), k.helpPage) << k.value;
        // The model's variant follows the same letter as the prefix.
        EXPECT_EQ(texts.variant(c, e, d, j), QString(QChar(k.letter))) << k.value;
        // The same address shows that the member and the static Variant both return a reference to
        // one of the arguments, chosen by the same language.
        EXPECT_EQ(&texts.variant(c, e, d, j), &Texts::Variant(TUiLanguage(k.value), c, e, d, j));
    }
}

TEST(Texts, CommonTextTellsMissingFromEmpty)
{
    IniFile ini;
    // German has a value, English is present but empty, and Japanese has no key.
    ini.parse("[Common]\r\ndeTitle=Titel\r\nengTitle=\r\n");
    Texts texts(ulGerman, &ini);
    EXPECT_EQ(texts.CommonText("Title", "x"), "Titel");
    texts.setLanguage(ulEnglish);
    EXPECT_EQ(texts.CommonText("Title", "x"), ""); // present and empty stays empty
    texts.setLanguage(ulJapanese);
    EXPECT_EQ(texts.CommonText("Title", "x"), "x");
    EXPECT_EQ(Texts(ulGerman).CommonText("Title", "x"), "x"); // no lang.ini at all
}

} // namespace
