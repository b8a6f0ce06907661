/*
 * Checks how parameter models are read from lang.ini-style text: which section is chosen for a
 * device, which sections the demo menu lists, and what ReadParameterModel fills in or repairs.
 * Most tests build a small file in memory with iniOf and read it through load. The BrokenModels
 * fixture reads faulty sections from broken.ini, and the last test reads the shipped lang.ini.
 * Each expected repair appears as an English problem text, and the tests count these texts.
 */
#include "pages/modelloader.h"
#include "platform/inifile.h"

#include <gtest/gtest.h>

namespace
{

// Parses the text as UTF-8 into a fresh IniFile, so each test can write its sections inline.
IniFile iniOf(const QString &text)
{
    IniFile ini;
    ini.parse(text.toUtf8());
    return ini;
}

// When problems is given, it is cleared first. This lets one list be reused across loads (TooMany,
// then Negative) while counting only the latest load's notes.
VERSION load(const IniFile &ini, const QString &section, QStringList *problems = nullptr)
{
    VERSION m;
    ModelLoadNotes notes;
    ReadParameterModel(ini, section, m, &notes);
    if (problems) {
        problems->clear();
        for (const UserText &problem : notes.problems)
            *problems << problem.inEnglish();
    }
    return m;
}

// Candidates go from the full name down to the type alone, shortening the firmware and then the
// hardware name. For ESC/HW520X/V1234, a file holding only ESC HW520 and esc gives ESC HW520.
// chosen() spells the name from the arguments, not the file, so [esc] yields "ESC".
TEST(SectionChoice, MostSpecificExistingSectionWins)
{
    struct {
        const char *sections;
        const char *type, *hardware, *firmware;
        const char *chosen;
    } cases[] = {
        // full name, firmware prefix, hardware prefix, type alone
        {"ESC HW520X V1234|ESC HW520X V123|ESC HW520|esc", "ESC", "HW520X", "V1234", "ESC HW520X V1234"},
        {"ESC HW520X V123|ESC HW520|esc", "ESC", "HW520X", "V1234", "ESC HW520X V123"},
        {"ESC HW520X V12|ESC HW520X V1|ESC HW520|esc", "ESC", "HW520X", "V1234", "ESC HW520X V12"},
        {"ESC HW520|esc", "ESC", "HW520X", "V1234", "ESC HW520"},
        {"ESC HW|esc", "ESC", "HW520X", "V1234", "ESC HW"},
        {"esc", "ESC", "HW520X", "V1234", "ESC"},
        // names match without regard to letter case
        {"esc hw520x v1234", "ESC", "HW520X", "V1234", "ESC HW520X V1234"},
        // prefixes shorter than two characters are never tried
        {"ESC HW520X V|ESC H", "ESC", "HW520X", "V1234", ""},
        {"ESC HW520X V|ESC H|ESC", "ESC", "HW520X", "V", "ESC HW520X V"}, // the full name
        // no type: no section at all
        {"ESC HW520X V1234| HW520X V1234", "", "HW520X", "V1234", ""},
        // the longer hardware prefix is preferred
        {"ESC HW52|ESC HW520X", "ESC", "HW520X", "V9", "ESC HW520X"},
    };
    for (const auto &c : cases) {
        QString text;
        // Each name becomes its own section holding one key.
        for (const QString &s : QString::fromLatin1(c.sections).split('|'))
            text += QStringLiteral("[%1]\ndemo=0\n").arg(s);
        const IniFile ini = iniOf(text);
        // An empty section name means the choice is made from type, hardware and firmware.
        const ModelSections s = ChooseModelSections(ini, QString(), c.type, c.hardware, c.firmware);
        EXPECT_EQ(s.chosen(), QString::fromLatin1(c.chosen)) << c.sections;
    }
}

TEST(SectionChoice, ANamedSectionIsTakenAsGiven)
{
    const IniFile ini = iniOf("[ESC]\ntab=1\n");
    // The given name is returned even though the file has no such section.
    EXPECT_EQ(ChooseModelSections(ini, "Glider", "ESC", "H", "F").chosen(), "Glider");
    EXPECT_EQ(load(ini, "Glider").tab, 0); // a missing section gives the defaults
}

// The Demo Mode menu's models: every section but [common] in file order, each name once, offered
// when "demo" reads as true.
TEST(DemoModels, SectionsInFileOrderOfferedByTheirDemoValue)
{
    // The file covers every demo rule. [common] and the duplicate [a] (same as [A] ignoring case)
    // are left out, which leaves eight models. " True " and FALSE are read without complaint,
    // while "yes" and a missing key are reported. Without a demo key the section name is read
    // instead, so [F] is reported and [7] is offered.
    const IniFile ini = iniOf(QStringLiteral("[A]\nname=Model A\ndemo=1\n"
                                             "[common]\nlang=2\n"
                                             "[B]\ndemo=0\n"
                                             "[C]\nname=Model C\ndemo= True \n"
                                             "[a]\nname=Again\ndemo=1\n"
                                             "[D]\ndemo=FALSE\n"
                                             "[E]\ndemo=yes\n"
                                             "[F]\nname=No demo key\n"
                                             "[7]\n"
                                             "[G]\ndemo=-2\n"));
    UserTexts problems;
    const QList<DemoModel> models = ReadDemoModels(ini, &problems);
    struct {
        const char *section, *name;
        bool offered;
    } expected[] = {
        {"A", "Model A", true},
        {"B", "B", false},
        {"C", "Model C", true},
        {"D", "D", false},
        {"E", "E", false},           // "yes" is no value "demo" takes
        {"F", "No demo key", false}, // without the key the section's name is read
        {"7", "7", true},            // ... which may be a number
        {"G", "G", true},            // any number but 0 is true
    };
    // ASSERT stops the test before indexing if the count differs.
    ASSERT_EQ(models.size(), int(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(models[qsizetype(i)].section, expected[i].section) << i;
        EXPECT_EQ(models[qsizetype(i)].name, expected[i].name) << i;
        EXPECT_EQ(models[qsizetype(i)].offered, expected[i].offered) << i;
    }
    QStringList said;
    for (const UserText &problem : problems)
        said << problem.inEnglish();
    // The problems come in file order: the duplicate [a], then [E], then [F].
    EXPECT_EQ(said, QStringList({"lang.ini holds the section [a] more than once; the first one is used.",
                                 "lang.ini: section [E] has no valid \"demo\" value; it is not offered as a "
                                 "demonstration model.",
                                 "lang.ini: section [F] has no valid \"demo\" value; it is not offered as a "
                                 "demonstration model."}));
}

TEST(ModelLoader, KeysOfOneSectionOnly)
{
    const IniFile ini = iniOf("[ESC]\ntab=2\nitem=1\nitem1_mode=0\n[ESC HW1]\ntab=1\n");
    // [ESC HW1] is chosen, and its keys are read alone.
    const VERSION m = load(ini, ChooseModelSections(ini, {}, "ESC", "HW1", "F1").chosen());
    EXPECT_EQ(m.tab, 1);
    EXPECT_EQ(m.item, 0); // not taken from the less specific section
}

TEST(ModelLoader, DefaultsAndCounts)
{
    // tab=0x2 is read as 2. Section A names no page list, so its four loaded items all land on
    // page 1 and page 2 stays empty. Default names number from 1: "Tab 2", "Item 4".
    const IniFile ini =
        iniOf("[A]\ntab=0x2\nitem=4\nitem1_mode=9\nitem2_mode=8\nitem3_mode=11\nsite_enabled=true\n"
              "[B]\nitem=12\nsite_enabled=1\ntab=2\ntab2_group=3,4\n");
    const VERSION a = load(ini, "A");
    EXPECT_EQ(a.tab, 2);
    EXPECT_EQ(a.max, 4);
    EXPECT_FALSE(a.site._enabled); // the word true is no number
    EXPECT_EQ(a.tabs[0]._group, "0, 1, 2, 3");
    EXPECT_EQ(a.tabs[1]._group, "");
    EXPECT_EQ(a.tabs[1]._ename, "Tab 2");
    EXPECT_EQ(a.tabs[1]._cname, QString::fromUtf8("標籤 2"));
    EXPECT_EQ(a.tabs[0]._edetail, "Detail 1");
    const int maxnode[4] = {64, 16, 16, 0};
    // Each expected limit comes from that item's mode: 9, 8, 11, or none for item 4.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(a.items[k]._maxnode, maxnode[k]) << k;
    EXPECT_EQ(a.items[3]._mode, imHidden); // no "_mode"
    EXPECT_EQ(a.items[3]._ename, "Item 4");
    EXPECT_EQ(a.items[3]._cname, QString::fromUtf8("項目 4"));
    EXPECT_EQ(a.items[3]._chelp, QString::fromUtf8("幫助 4"));
    EXPECT_EQ(a.items[3]._dhelp, "Help 4");
    EXPECT_EQ(a.items[3]._min, "0");
    EXPECT_EQ(a.items[3]._maxcustom, "0");
    EXPECT_EQ(a.items[3]._link, "");

    const VERSION b = load(ini, "B");
    EXPECT_EQ(b.max, 12);
    EXPECT_TRUE(b.site._enabled);
    EXPECT_EQ(b.tabs[0]._group, ""); // page 2 has a list, so page 1 stays empty
    EXPECT_EQ(b.tabs[1]._group, "3,4");
}

TEST(ModelLoader, EveryTextSlotHasItsKey)
{
    // Numbers, so that every slot is also a sound value.
    QString text = "[S]\nitem=2\nitem2_mode=7\nitem2_maxnode=9\n";
    // Writes one key item2<slotKey> per text slot, with a value of 100 plus the slot. item2 fills
    // items[1], because keys count from 1.
    for (int slot = 0; slot < ITEM::kTextSlots; ++slot)
        text += QStringLiteral("item2%1=%2\n").arg(QLatin1String(ITEM::slotKey(slot))).arg(100 + slot);
    const VERSION m = load(iniOf(text), "S");
    for (int slot = 0; slot < ITEM::kTextSlots; ++slot)
        EXPECT_EQ(m.items[1].*ITEM::slotMember(slot), QString::number(100 + slot)) << ITEM::slotKey(slot);
    EXPECT_EQ(m.items[1]._mode, 7);
    EXPECT_EQ(m.items[1]._maxnode, 9);
    // Pins slot 13 to the _max member.
    EXPECT_EQ(&(m.items[1].*ITEM::slotMember(13)), &m.items[1]._max);
}

class BrokenModels : public ::testing::Test
{
protected:
    // Each test reads one named section of this file.
    IniFile ini{QStringLiteral(QUENDRAL_FIXTURES_DIR "/pages/broken.ini")};
};

TEST_F(BrokenModels, CountsAreHeldToTheRecords)
{
    QStringList problems;
    // The "tab" value of 9 is held to kMaxPages, and the item count is held to kMaxItems, with one
    // problem each.
    VERSION m = load(ini, "TooMany", &problems);
    EXPECT_EQ(m.tab, kMaxPages);
    EXPECT_EQ(m.item, kMaxItems);
    EXPECT_EQ(m.max, 45);
    ASSERT_EQ(problems.size(), 2);
    EXPECT_TRUE(problems[0].startsWith("lang.ini [TooMany]: \"tab\" is 9")) << problems[0].toStdString();

    // Negative counts become 0, and each of the three is reported.
    m = load(ini, "Negative", &problems);
    EXPECT_EQ(m.tab, 0);
    EXPECT_EQ(m.item, 0);
    EXPECT_EQ(m.max, 0);
    EXPECT_EQ(problems.size(), 3);
}

TEST_F(BrokenModels, GroupListsKeepOnlyLoadedParametersOnce)
{
    QStringList problems;
    const VERSION m = load(ini, "BadGroups", &problems);
    // A kept list keeps the spacing it was written with. ParseGroupList then still finds three
    // entries.
    EXPECT_EQ(m.tabs[0]._group, "0,1, 2");
    EXPECT_EQ(m.tabs[1]._group, "-"); // 1 and 0 are already on page 1, the empty entry is no index
    EXPECT_EQ(problems.size(), 6) << problems.join('\n').toStdString();
    const QList<GroupEntry> entries = ParseGroupList(m.tabs[0]._group);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[2].index, 2);
}

TEST_F(BrokenModels, ListsThatCannotBeExpandedAreDropped)
{
    QStringList problems;
    // A list that cannot be expanded is cleared and reported, while a sound list on the same item
    // is kept as written.
    const VERSION m = load(ini, "StepZero", &problems);
    EXPECT_EQ(m.items[0]._evalue, "");
    EXPECT_EQ(m.items[0]._cvalue, "1-3/0.5"); // a sound list stays
    EXPECT_EQ(m.items[1]._link, "");
    EXPECT_EQ(m.site._evalue, "");
    EXPECT_EQ(problems.size(), 3);
}

TEST_F(BrokenModels, ForcedValuesNeverGoRoundInACycle)
{
    QStringList problems;
    const VERSION m = load(ini, "ForceCycle", &problems);
    // The first rule set is kept whole, because it closes no cycle by itself.
    EXPECT_EQ(m.items[0]._link, "1,2,1,0|0,0,4,0");
    EXPECT_EQ(m.items[1]._link, "");            // 1 forces 0 back: the rule closing the cycle goes
    EXPECT_EQ(m.items[2]._link, "");            // 2 forces itself
    EXPECT_EQ(m.items[3]._link, "0,1,4,0");     // disabling in a cycle switches no values
    EXPECT_EQ(m.items[4]._link, "0,1,3,0|1,0"); // not whole numbers: left out; too short: kept, said
    EXPECT_EQ(problems.size(), 4) << problems.join('\n').toStdString();
}

TEST_F(BrokenModels, NodeLimitsAndNumbers)
{
    QStringList problems;
    VERSION m = load(ini, "NodeLimit", &problems);
    // All three items end at 64, and two of them were reported.
    EXPECT_EQ(m.items[0]._maxnode, 64);
    EXPECT_EQ(m.items[1]._maxnode, 64);
    EXPECT_EQ(m.items[2]._maxnode, 64);
    EXPECT_EQ(problems.size(), 2);

    // Bad numbers fall back to defaults, one problem each, so five problems in all.
    m = load(ini, "BadNumbers", &problems);
    EXPECT_EQ(m.items[0]._min, "0");
    EXPECT_EQ(m.items[0]._max, "0");
    EXPECT_EQ(m.items[1]._min, "0");
    EXPECT_EQ(m.items[2]._mincustom, "0");
    EXPECT_EQ(m.items[2]._maxcustom, "40");
    EXPECT_EQ(m.items[3]._minlink, "1"); // the curve's default link, two parameters before it
    EXPECT_EQ(problems.size(), 5) << problems.join('\n').toStdString();
}

// Every shipped section except [common] must load without a single problem. Every loaded item must
// carry its own English name rather than the "Item N" default.
TEST(SampleModels, EverySectionLoadsWithoutRepairs)
{
    const IniFile ini(QStringLiteral(QUENDRAL_DATA_DIR "/lang.ini"));
    for (const QString &section : ini.sections()) {
        if (section == "common")
            continue;
        QStringList problems;
        const VERSION m = load(ini, section, &problems);
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
        for (int k = 0; k < m.item; ++k)
            EXPECT_FALSE(m.items[k]._ename.startsWith("Item ")) << section.toStdString() << " " << k;
    }
}

} // namespace
