/*
 * Tests the settings report and its import. SettingsExportText writes a readable report of the
 * device, any profile and every parameter, then an INI section named by SettingsSectionName with
 * one entry per stored value. ParseSettingsImport checks such a file against the model, the
 * identity and the current values, and fills a SettingsImport only on success. ApplySettingsImport
 * then writes that import into PageValues and returns how many values changed. The kindsModel and
 * Edited fixtures give one parameter of each kind, moved away from its initial value, for both
 * directions.
 */
#include "tools/settingsfile.h"

#include "pages/rowvalues.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

// Lets gtest print QString values as quoted text in failure messages.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

// One parameter of every kind on a page with profiles; 99 in the group list lies outside
// the model and is skipped, as is the "-" opener.
VERSION kindsModel()
{
    VERSION m;
    m.tab = 1;
    m.item = 8;
    // Profiles are enabled, so the report gets its Mode and Name lines. The (*) in a value list
    // stays in the option's text, as Club(*) and On(*) show in the export.
    m.site._enabled = true;
    m.site._evalue = "Race|Club(*)|Rain";
    m.tabs[0]._group = "0,1,-,2,3,4,5,6,7,99";
    auto set = [&](int k, int mode, const char *name, const char *values) {
        m.items[k]._mode = mode;
        m.items[k]._ename = name;
        m.items[k]._evalue = values;
    };
    set(0, imCombo, "Brake", "Off|On(*)|Auto|Max");
    set(1, imComboInt, "Timing", "Low|High|Custom");
    m.items[1]._mincustom = "10";
    m.items[1]._maxcustom = "500";
    set(2, imComboTenths, "Cutoff", "Low|Custom");
    // This is a tenths parameter: the limits 5 and 120 are shown and checked as 0.5 and 12.0.
    m.items[2]._mincustom = "5";
    m.items[2]._maxcustom = "120";
    set(3, imTableBars, "Throttle table", "Linear|Custom");
    set(4, imTrackBar, "Punch", "");
    m.items[4]._min = "1";
    m.items[4]._max = "30";
    set(5, imHidden, "Hidden", "A|B");
    set(6, imDisplay, "Shown", "");
    set(7, imComboChart, "Chart", "One|Two");
    return m;
}

// The section name for this identity is its three strings joined by spaces.
const ControllerIdentity kCar{"CAR_ESC", "QJ710SD_V1.2", "C1.05"};

SettingsReportTexts englishTexts()
{
    return SettingsReportTexts{};
}

struct Edited {
    VERSION m = kindsModel();
    PageValues v = InitialPageValues(m, 2);
    Edited()
    {
        // Options are zero-based here and one-based in the file, so option 3 of Brake is Max and
        // is written as 1=4.
        v.chooseOption(0, 3);
        v.chooseOption(1, 2);
        v.setNumber(1, 321);
        v.chooseOption(2, 1);
        v.setNumber(2, 7.5);
        v.chooseOption(3, 1);
        v.setText(3, QString(512, 'A'));
        v.setNumber(4, 17);
        v.chooseOption(7, 1);
        v.setProfileName("Wet track");
    }
};

TEST(SettingsFile, SectionNameFollowsTheIdentity)
{
    const struct {
        ControllerIdentity id;
        const char *section;
    } cases[] = {
        {{"AIRPLANE_PID", "QJ540V1_120719KT", "VR1.06"}, "QXM-DV100A KS1.06"},
        {{"AIRPLANE_PID", "QJ540V2_X", "VR1.06"}, "QXM-DV100A KS1.06"},
        {{"AIRPLANE", "QJ560_V1.00719KT", "VR1.20"}, "QXM-DV130A KS1.20"},
        {{"AIRPLANE_ESC", "QXM-DV80A00719KT", "V2.1"}, "QXM-DV80A V2.1"},
        {{"AIRPLANE_ESC", "QJ630_V2.1", "V3.0"}, "AIRPLANE_ESC QJ630_V2.1 V3.0"},
        {{"", "", ""}, " "},
        {{"AIRPLANE QJ560", "", ""}, "Demo AIRPLANE QJ560"}, // a demonstration model
    };
    // Known hardware strings are replaced by a model name, and for some of them the firmware's VR
    // prefix becomes KS. Any other identity is joined with spaces, an empty one gives a single
    // space, and one with only the first string is a demonstration.
    for (const auto &c : cases)
        EXPECT_EQ(SettingsSectionName(c.id), c.section) << c.id.hardware.toStdString();
}

TEST(SettingsFile, OptionTableColumns)
{
    const QString zh = QString::fromUtf8("中文选项");
    const struct {
        QStringList options;
        int selected, width, count;
        QStringList lines;
    } cases[] = {
        {{"Off", "On", "Auto", "Max"},
         1,
         30,
         3,
         {"Off" + QString(27, ' ') + "On(+)" + QString(25, ' ') + "Auto", "Max"}},
        // 30 characters or more get no filling; past 60 bytes the line ends early.
        {{QString(30, 'x'), "ab", QString(31, 'y'), "c"},
         -1,
         30,
         3,
         {QString(30, 'x') + "ab" + QString(28, ' ') + QString(31, 'y'), "c"}},
        {{zh, zh, zh}, -1, 30, 3, {zh + QString(26, ' ') + zh, zh}},
        {{"A", "B"}, 0, 4, 0, {"A(+)", "B"}}, // no columns: one entry per line
        {{}, -1, 30, 3, {}},
    };
    // Entries are padded with spaces to `width` characters, `count` to a line, and the selected
    // entry gets (+). Padding counts characters (26 for the zh entry), while the 60-byte limit
    // counts UTF-8 bytes, so the zh line holds only two entries.
    for (const auto &c : cases)
        EXPECT_EQ(OptionTableLines(c.options, c.selected, c.width, c.count), c.lines)
            << c.options.join(',').toStdString();
}

TEST(SettingsFile, ExportWritesTheReportThenTheSection)
{
    Edited e;
    e.v.chooseOption(7, -1); // nothing chosen: entry 0, no mark
    const QByteArray file = SettingsExportText(e.m, e.v, kCar, englishTexts());
    // The export has no UTF-8 byte-order mark and ends each line with CRLF. chopped(2) drops the
    // last CRLF so that the split gives no trailing empty line.
    EXPECT_FALSE(file.startsWith("\xEF\xBB\xBF"));
    ASSERT_TRUE(file.endsWith("\r\n"));
    const QStringList lines = QString::fromUtf8(file.chopped(2)).split("\r\n");
    // Both banners are 99 characters wide: 41 + 18 + 40 and 45 + 8 + 46.
    const QString top = QString(41, '*') + "Device Information" + QString(40, '*');
    const QString bottom = QString(45, '*') + "Settings" + QString(46, '*');
    // In the report, combos mark the chosen option with (+). Timing and Cutoff add their limits
    // and value with one decimal, Cutoff in tenths, and the hidden and display items leave only an
    // empty line. The section stores the profile name, each option one-based, each number without
    // trailing zeros and the table text, with no entries for the hidden or display items.
    const QStringList expected = {
        top,
        "Hardware version: QJ710SD_V1.2",
        "Firmware version: C1.05",
        "",
        bottom,
        "[Mode: ]",
        "Club(*)",
        "",
        "[Name: ]",
        "Wet track",
        "",
        "1.[Brake]",
        "Off" + QString(27, ' ') + "On(*)" + QString(25, ' ') + "Auto",
        "Max(+)",
        "",
        "2.[Timing]",
        "Low" + QString(27, ' ') + "High" + QString(26, ' ') + "Custom(+)",
        "Min:10.0",
        "Max:500.0",
        "Val:321.0",
        "",
        "3.[Cutoff]",
        "Low" + QString(27, ' ') + "Custom(+)",
        "Min:0.5",
        "Max:12.0",
        "Val:7.5",
        "",
        "4.[Throttle table]",
        "Linear" + QString(24, ' ') + "Custom(+)",
        "",
        "5.[Punch]",
        "Min:1.0",
        "Max:30.0",
        "Val:17.0",
        "",
        "", // hidden
        "", // display
        "8.[Chart]",
        "One" + QString(27, ' ') + "Two",
        "",
        "[CAR_ESC QJ710SD_V1.2 C1.05]",
        "name=Wet track",
        "1=4",
        "2=3",
        "2t=321",
        "3=2",
        "3t=7.5",
        "4=2",
        "4t=" + QString(512, 'A'),
        "5=17",
        "8=0",
    };
    EXPECT_EQ(lines, expected);
}

TEST(SettingsFile, ReportTextsAndModelNamesOfTheIdentity)
{
    VERSION m = kindsModel();
    m.site._enabled = false;
    const PageValues v = InitialPageValues(m, 2);
    SettingsReportTexts texts;
    // As lang.ini gives it: the value's trailing blank is gone, the report puts one back.
    texts.text = [](const QString &key, const QString &def) {
        return key == "export_hardware" ? QString::fromUtf8("Hardware:") : def;
    };
    const QString file =
        QString::fromUtf8(SettingsExportText(m, v, {"AIRPLANE_PID", "QJ540V1_120719KT", "VR1.06"}, texts));
    // The identity maps to a model name, which replaces the hardware string in both the report and
    // the section. The firmware shows as KS1.06.
    EXPECT_TRUE(file.contains("\r\nHardware: QXM-DV100A\r\nFirmware version: KS1.06\r\n"));
    EXPECT_TRUE(file.contains("\r\n[QXM-DV100A KS1.06]\r\n1=2\r\n"));
    EXPECT_FALSE(file.contains("[Mode: ]")); // no profiles, no profile lines
    EXPECT_FALSE(file.contains("name="));
    const QString keep =
        QString::fromUtf8(SettingsExportText(m, v, {"AIRPLANE", "QJ520_V1.00719KT", "VR2.00"}, texts));
    // This identity keeps its firmware VR2.00 unchanged.
    EXPECT_TRUE(keep.contains("\r\nFirmware version: VR2.00\r\n"));
    const QString demo = QString::fromUtf8(SettingsExportText(m, v, {}, texts));
    // An empty identity gives the one-space section name.
    EXPECT_TRUE(demo.contains("\r\n[ ]\r\n"));
}

TEST(SettingsFile, ImportRestoresEveryValueItsExportHolds)
{
    // Each round trip uses one identity for both the export and the parse, so every kind of
    // section name is read back.
    for (const ControllerIdentity &id :
         {kCar, ControllerIdentity{}, ControllerIdentity{"X", "QJ540V9", "VR1"}}) {
        Edited e;
        const QByteArray file = SettingsExportText(e.m, e.v, id, englishTexts());
        PageValues fresh = InitialPageValues(e.m, 2);
        SettingsImport import;
        UserText why;
        ASSERT_EQ(ParseSettingsImport(e.m, fresh, file, id, &import, &why), SettingsImportError::None)
            << why.inEnglish().toStdString();
        // ApplySettingsImport returns the number of values it changed: above 0 on fresh values,
        // and 0 once they already match.
        EXPECT_GT(ApplySettingsImport(e.m, fresh, import), 0);
        for (int k = 0; k < e.m.item; ++k) {
            EXPECT_EQ(fresh.items[k].option, e.v.items[k].option) << k;
            EXPECT_DOUBLE_EQ(fresh.items[k].number, e.v.items[k].number) << k;
            EXPECT_EQ(fresh.items[k].text, e.v.items[k].text) << k;
        }
        EXPECT_EQ(fresh.profileName, "Wet track");
        EXPECT_EQ(fresh.profile, 1); // the import never changes the profile
        // Re-exporting the imported values gives the same bytes, so every value in the export
        // survived the round trip.
        EXPECT_EQ(SettingsExportText(e.m, fresh, id, englishTexts()), file);
        // A second import finds nothing to change.
        EXPECT_EQ(ApplySettingsImport(e.m, fresh, import), 0);
    }
}

// The section the file's last lines form, with its entries replaced by `entries`.
QByteArray withEntries(const QByteArray &file, const QByteArray &entries)
{
    // Works only on files exported with kCar, since it cuts at that section header. The report
    // before the header stays, so the parser still sees a whole file.
    const qsizetype at = file.indexOf("\r\n[CAR_ESC QJ710SD_V1.2 C1.05]\r\n");
    return file.left(at) + "\r\n[CAR_ESC QJ710SD_V1.2 C1.05]\r\n" + entries;
}

TEST(SettingsFile, AMissingEntryLeavesItsValueAndEitherSeparatorReads)
{
    Edited e;
    const QByteArray file = SettingsExportText(e.m, e.v, kCar, englishTexts());
    PageValues values = InitialPageValues(e.m, 2);
    values.items[0].keptByte = 255; // a stored byte the combo could not show
    const PageValues before = values;
    SettingsImport import;
    UserText why;
    // The entries may come in any order, 7,5 reads as 7.5, and items without an entry keep their
    // values.
    ASSERT_EQ(
        ParseSettingsImport(e.m, values, withEntries(file, "3t=7,5\r\n5=4\r\n1=0\r\n"), kCar, &import, &why),
        SettingsImportError::None)
        << why.inEnglish().toStdString();
    ApplySettingsImport(e.m, values, import);
    EXPECT_DOUBLE_EQ(values.items[2].number, 7.5);
    EXPECT_DOUBLE_EQ(values.items[4].number, 4);
    for (int k : {0, 1, 3, 7}) {
        EXPECT_EQ(values.items[k].option, before.items[k].option) << k;
        EXPECT_EQ(values.items[k].text, before.items[k].text) << k;
    }
    EXPECT_EQ(values.items[0].keptByte, 255); // "1=0" chooses nothing, so the byte stays

    // A section whose only entry chose nothing is still this controller's file.
    values = before;
    // Even with nothing to change, the parse succeeds; applying it changes no value and returns 0.
    ASSERT_EQ(ParseSettingsImport(e.m, values, withEntries(file, "1=0\r\n"), kCar, &import, &why),
              SettingsImportError::None);
    EXPECT_EQ(ApplySettingsImport(e.m, values, import), 0);
    EXPECT_EQ(values.items[0].keptByte, 255);
    EXPECT_DOUBLE_EQ(values.items[1].number, before.items[1].number);
    EXPECT_EQ(values.profileName, before.profileName);
}

TEST(SettingsFile, AForeignOrMalformedFileIsRefusedWithItsReason)
{
    Edited e;
    const QByteArray file = SettingsExportText(e.m, e.v, kCar, englishTexts());
    const struct {
        QByteArray file;
        SettingsImportError error;
        const char *why;
    } cases[] = {
        {file, SettingsImportError::ForeignFile, "[CAR_ESC QJ710SD_V1.2 C2.00]"},
        {QByteArray(), SettingsImportError::ForeignFile, "no section"},
        {QByteArray("\x00\xff\xfe[", 4), SettingsImportError::ForeignFile, "no section"},
        // An export in an encoding that is not read: the encoding is named.
        {QByteArray("\0\0\0*\0\0\0*", 8), SettingsImportError::Malformed, "saved as UTF-32 BE without"},
        {QByteArray("\0\0\xFE\xFF\0\0\0*", 8), SettingsImportError::Malformed, "saved as UTF-32,"},
        {QByteArray("\xFE\xFF\0*\0", 5), SettingsImportError::Malformed,
         "marked as UTF-16 BE but holds bytes that are no UTF-16 BE"},
        {withEntries(file, "1=4\r\n2=x\r\n"), SettingsImportError::Malformed, "\"2\""},
        {withEntries(file, "1=5\r\n"), SettingsImportError::Malformed, "option 5 does not exist (1 to 4)"},
        {withEntries(file, "1=-1\r\n"), SettingsImportError::Malformed, "\"1\""},
        {withEntries(file, "2t=501\r\n"), SettingsImportError::Malformed, "above 500.0"},
        {withEntries(file, "3t=0.4\r\n"), SettingsImportError::Malformed, "below 0.5"},
        {withEntries(file, "3t=nan\r\n"), SettingsImportError::Malformed, "not a number"},
        {withEntries(file, "5=31\r\n"), SettingsImportError::Malformed, "outside 1.0 to 30.0"},
        {withEntries(file, "4t=" + QByteArray(510, 'A') + "\r\n"), SettingsImportError::Malformed,
         "512 digits"},
        {withEntries(file, "4t=" + QByteArray(511, 'A') + "G\r\n"), SettingsImportError::Malformed,
         "512 digits"},
        {withEntries(file, "6=1\r\n7=1\r\n"), SettingsImportError::Malformed, "no settings"},
        // Names the controller's 15-byte field cannot keep as they are.
        {withEntries(file, "name=\xe7\x9b\xb4\xe5\x8d\x87\r\n1=1\r\n"), SettingsImportError::Malformed,
         "\"name\""},
        {withEntries(file, "name=My Trex 450 Pro 3D\r\n1=1\r\n"), SettingsImportError::Malformed,
         "at most 15"},
        {withEntries(file, "name=\"A\\x00B\"\r\n1=1\r\n"), SettingsImportError::Malformed, "\"name\""},
    };
    // Only the first case is parsed against this identity. Its firmware differs, so the file's own
    // section no longer matches, and the reason quotes the section that was found.
    const ControllerIdentity other{"CAR_ESC", "QJ710SD_V1.2", "C2.00"};
    // From the cases: numbers past the limits are refused with the limit shown to one decimal,
    // Cutoff's 0.5 being its 5 in tenths. Option 5 of a four-option combo names the valid range.
    // The table text must be exactly 512 digits, so 510 A's or a trailing G fails. Entries only
    // for the hidden and display items count as no settings.
    for (const auto &c : cases) {
        const bool foreign = &c == &cases[0];
        SettingsImport import;
        import.name = "untouched";
        UserText why;
        EXPECT_EQ(ParseSettingsImport(e.m, e.v, c.file, foreign ? other : kCar, &import, &why), c.error)
            << c.why;
        EXPECT_TRUE(why.inEnglish().contains(c.why)) << why.inEnglish().toStdString();
        EXPECT_EQ(import.name, "untouched");
    }
}

// A name entry holds every name on one line and gives it back; entries as files always held
// them read as they stand.
TEST(SettingsFile, NameEntries)
{
    const struct {
        const char *name, *entry;
    } written[] = {
        {"Club race      ", "Club race      "},
        {"Back\\slash", "Back\\slash"},
        {"\"Fast", "\"Fast"},
        {"Pit\nlane", "\"Pit\\x0Alane\""},
        {"\tA\"\\\x7f", "\"\\x09A\\\"\\\\\\x7F\""},
        {"\"Quoted\"", "\"\\\"Quoted\\\"\""},
        {"\"", "\""},
        {"Caf\xc3\xa9\xc2\xa0", "\"Caf\xc3\xa9\\xA0\""}, // a no-break space would be trimmed
        {"", ""},
    };
    // Names that survive as bare text are written as they stand, trailing spaces and a lone
    // leading quote included. Others, such as those with a line break, a tab or quotes at both
    // ends, are quoted, with \xNN for control and no-break characters and a backslash before
    // quotes and backslashes. Every entry reads back to its name.
    for (const auto &c : written) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(SettingsNameEntry(name), QString::fromUtf8(c.entry)) << c.entry;
        EXPECT_EQ(SettingsNameFromEntry(QString::fromUtf8(c.entry)), name) << c.entry;
    }
    // Quoted entries that the writer would not produce, such as a quoted plain word or an unknown
    // escape, are kept verbatim, quotes included.
    for (const char *earlier : {"\"abc\"", "\"a\\qb\"", "\"a\"b\\\\\"", "\"\\x4\"", "\"\\\"", "\"\""})
        EXPECT_EQ(SettingsNameFromEntry(QString::fromUtf8(earlier)), QString::fromUtf8(earlier)) << earlier;
}

TEST(SettingsFile, FileIsReplacedWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.txt");
    QString error;
    ASSERT_TRUE(WriteSettingsFile(path, "first\r\n", &error));
    ASSERT_TRUE(WriteSettingsFile(path, "second\r\n", &error));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "second\r\n");
    // Each write replaces the whole file and leaves no temporary file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"settings.txt"}); // no temporary left

    QDir(dir.path()).mkdir("taken.txt"); // a folder of the chosen name cannot be replaced
    EXPECT_FALSE(WriteSettingsFile(dir.filePath("taken.txt"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    // A missing folder also fails, and neither failure adds a file to the directory.
    EXPECT_FALSE(WriteSettingsFile(dir.filePath("missing/settings.txt"), "x", &error));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"settings.txt"});
}

} // namespace
