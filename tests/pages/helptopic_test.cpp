// Which text the help panel takes for a firmware-page topic, by device kind and language.
#include "pages/helptopic.h"

#include "platform/inifile.h"
#include "platform/texts.h"

#include <gtest/gtest.h>

TEST(HelpTopic, FirmwarePageTopicsTakeTheProgramBoxTextsOnlyForTheIdentityBoxes)
{
    // Each help key gets three entries, whose texts start with esc, box or de, so every
    // expectation shows which key prefix the lookup used.
    IniFile ini;
    const char *keys[] = {"upgrade_controller_help",
                          "upgrade_hardware_help",
                          "upgrade_firmware_help",
                          "upgrade_version_help",
                          "calc_help",
                          "upgrade_info_help"};
    for (const char *key : keys) {
        ini.writeString("common", QStringLiteral("eng") + key, QStringLiteral("esc ") + key);
        ini.writeString("common", QStringLiteral("englcd_") + key, QStringLiteral("box ") + key);
        ini.writeString("common", QStringLiteral("de") + key, QStringLiteral("de ") + key);
    }
    const VERSION model;
    for (int n = 0; n < 6; ++n) {
        const QString key = QLatin1String(keys[n]);
        // Topics 100 to 105 follow the key order; for example, topic 102 reads
        // upgrade_firmware_help.
        const int topic = 100 + n;
        EXPECT_EQ(HelpTopicText(model, Texts(ulEnglish, &ini), topic, false), "esc " + key);
        // With the last argument true, English takes the englcd_ entry for topics 100 to 103 only,
        // while 104 and 105 still get the eng text.
        EXPECT_EQ(HelpTopicText(model, Texts(ulEnglish, &ini), topic, true), (n < 4 ? "box " : "esc ") + key);
        EXPECT_EQ(HelpTopicText(model, Texts(ulGerman, &ini), topic, false), "de " + key);
    }
    // For a default model, none of these topics yields a text.
    for (int topic : {-1, 0, 98, 106})
        EXPECT_TRUE(HelpTopicText(model, Texts(ulEnglish, &ini), topic, true).isEmpty()) << topic;
}

TEST(HelpTopic, ParameterTopicsTakeTheModelsTextInTheLanguage)
{
    VERSION model;
    // Only two items are loaded, so topic 5 stays empty even though items[5] holds a text. Topic
    // 99 reads the site record's help.
    model.item = 2;
    model.items[0]._ehelp = QStringLiteral("English");
    model.items[0]._dhelp = QStringLiteral("Deutsch");
    model.site._ehelp = QStringLiteral("Profiles");
    model.items[5]._ehelp = QStringLiteral("beyond the loaded items");
    const IniFile ini;
    const struct {
        TUiLanguage language;
        int topic;
        const char *text;
    } cases[] = {{ulEnglish, 0, "English"}, {ulGerman, 0, "Deutsch"}, {ulEnglish, 99, "Profiles"},
                 {ulEnglish, 5, ""},        {ulEnglish, 40, ""},      {ulEnglish, 98, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(HelpTopicText(model, Texts(c.language, &ini), c.topic, false), QString::fromUtf8(c.text))
            << c.topic;
}
