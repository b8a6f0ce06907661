// The settings image and the page values, family by family, in both directions.
#include "pages/pagecodec.h"
#include "platform/textutils.h"

#include <array>
#include <gtest/gtest.h>

namespace
{

using Image = std::array<uint8_t, kImageSize>;

// The third number of each layout is where the per-item value bytes start, and the first is where
// the profile block starts. The tests below read and write the image at exactly these places. In
// the car and V4 layouts, the fourth number is where a byte pair holds the highest profile index
// and then the item count. The fifth is where each item's highest option index begins, and the
// sixth is where each item's stored default begins.
const TSettingsLayout kAirplane{0, 16, 7, 0, 0, 0};
const TSettingsLayout kCar{48, 688, 64, 1376, 1424, 16};
const TSettingsLayout kV4{48, 96, 64, 96, 144, 16};
const TSettingsLayout kGeneric{176, 64, 192, 0, 96, 32};

// A format joins a layout with a family and a device-type string. For the airplane family, the
// AirplaneFamily test reads the same image with two device types and gets two different maps.
const PageImageFormat kAirplaneFormat{kAirplane, TSettingsFamily::Airplane, "AIRPLANE_PID"};
const PageImageFormat kCarFormat{kCar, TSettingsFamily::CarWithProfiles, "CAR_ESC"};
const PageImageFormat kV4Format{kV4, TSettingsFamily::V4Series, "Veltrion_V4"};
const PageImageFormat kGenericFormat{kGeneric, TSettingsFamily::Generic, "AIRPLANE_ESC"};

// Empty pieces are skipped, so an empty list string gives an empty list rather than one blank
// entry.
QStringList entries(const char *list)
{
    return QString::fromUtf8(list).split('|', Qt::SkipEmptyParts);
}

// A combo with no options gets option -1, as a list the loader had to empty would have.
PageValue comboValue(const QStringList &options, int option = 0)
{
    PageValue v;
    v.listed = v.hasCombo = true;
    v.mode = imCombo;
    v.options = options;
    v.option = options.isEmpty() ? -1 : option;
    return v;
}

// Each row gives the combo the device's default, enabled flag, highest option index and stored
// value. With "A|B|C|D" and highest 2, the list is cut to three entries and the default (1) is
// marked "B(*)". A list shorter than highest+1 is left as it was and reported as too old.
TEST(ComboRule, TrimsMarksEnablesAndChooses)
{
    struct {
        const char *list;
        int def;
        bool enabled;
        int highest, value;
        const char *after;
        bool shownEnabled;
        int option;
        bool tooOld, kept, modelError;
    } cases[] = {
        {"A|B|C|D", 1, true, 2, 0, "A|B(*)|C", true, 0, false, false, false},
        {"A|B|C|D", 0, true, 0, 0, "A(*)", false, 0, false, false, false}, // only the first option: locked
        {"A|B|C", 0, true, 2, 2, "A(*)|B|C", true, 2, false, false, false},
        {"A|B|C", 0, true, 3, 1, "A|B|C", true, 1, true, false, false}, // the list is one entry short
        {"A|B|C", 0, true, 2, 3, "A|B|C", true, 0, true, true, false},  // a value beyond the list
        {"A(*)|B(*) x|C", 2, true, 2, 1, "A|B(*) x|C(*)", true, 1, false, false, false},
        {"A|B|C", 1, false, 2, 7, "A|B(*)|C", false, 1, false, true, false}, // beyond the device's items
        {"A|B|C", 5, false, 2, 7, "A|B|C", false, 2, false, true, false},    // default outside too
        {"A|B", 0, true, 1, -1, "A(*)|B", true, 0, false, true, false},      // below the offset
        // A list the loader had to empty is the model's fault: never "too old".
        {"", 0, true, 0, 0, "", false, -1, false, true, true},
        {"", 0, true, 5, 3, "", true, -1, false, true, true},
    };
    for (const auto &c : cases) {
        PageValue v = comboValue(entries(c.list));
        bool modelError = false;
        // The byte 0x42 is handed in as the raw stored value, so the rows that keep it can check
        // it comes back in keptByte.
        EXPECT_EQ(SetComboFromDevice(v, c.def, c.enabled, c.highest, c.value, 0x42, &modelError), c.tooOld)
            << c.list;
        EXPECT_EQ(v.options.join('|'), QString::fromUtf8(c.after)) << c.list;
        EXPECT_EQ(v.enabled, c.shownEnabled) << c.list;
        EXPECT_EQ(v.option, c.option) << c.list;
        EXPECT_EQ(v.keptByte.has_value(), c.kept) << c.list;
        if (c.kept) {
            EXPECT_EQ(*v.keptByte, 0x42);
        }
        EXPECT_EQ(modelError, c.modelError) << c.list;
    }
    PageValue none;
    // A default PageValue has no combo, so the call returns false and changes nothing.
    EXPECT_FALSE(SetComboFromDevice(none, 0, true, 9, 9, 9)); // no combo: nothing happens
}

// Items are added in order with their mode and minimum text. The combo offset in these tests is
// that minimum, so "1" makes stored 1 mean option 0. `max` ends equal to the item count.
VERSION modelOf(std::initializer_list<std::pair<int, const char *>> items)
{
    VERSION m;
    for (const auto &[mode, min] : items) {
        ITEM &it = m.items[m.item++];
        it._mode = mode;
        it._min = QString::fromLatin1(min);
    }
    m.max = m.item;
    return m;
}

// The values a build makes for the model, each combo with `options` entries.
PageValues valuesFor(const VERSION &m, int options)
{
    // Hidden items stay unlisted. Combos get the options O0, O1, … with option 0. Curves, tables,
    // combo charts and displays carry text. Spin and track modes carry a number.
    PageValues values;
    QStringList list;
    for (int i = 0; i < options; ++i)
        list << QStringLiteral("O%1").arg(i);
    for (int k = 0; k < m.item; ++k) {
        const int mode = m.items[k]._mode;
        PageValue &v = values.items[k];
        v.mode = mode;
        if (mode == imHidden)
            continue;
        v.listed = true;
        if (ModeHasCombo(mode)) {
            v.hasCombo = true;
            v.options = list;
            v.option = 0;
        }
        // Only these modes carry hex text, which is what the image-to-values tests compare against
        // BytesToHex.
        v.hasText = ModeIsCurve(mode) || ModeIsTable(mode) || mode == imComboChart || mode == imDisplay;
        v.hasNumber = ModeHasSpin(mode) || ModeIsTrack(mode);
        // Track bars here accept every byte value, so any stored track byte is shown as it is.
        if (ModeIsTrack(mode))
            for (int s = 0; s <= 255; ++s)
                v.steps << s;
    }
    return values;
}

// Byte i is i*7+seed, wrapped to a byte, so neighbouring bytes differ. For seed 3, bytes 0 and 1
// are 3 and 10. An unchanged write-back then shows up only if every byte matches.
Image patterned(uint8_t seed)
{
    Image img;
    for (size_t i = 0; i < img.size(); ++i)
        img[i] = uint8_t(i * 7 + seed);
    return img;
}

TEST(ImageToValues, CarCurvesTablesAndComboOffsets)
{
    // Two curves and one table, counted in item order; a combo stored with offset 1.
    const VERSION m = modelOf({{imCurveGraph, "0"},
                               {imTableBars, "0"},
                               {imCurveBars, "0"},
                               {imCombo, "1"},
                               {imTrackBar, "0"},
                               {imComboTenths, "2"},
                               {imComboChart, "0"}});
    Image img = patterned(3);
    // The device's item count, 7, is set to match the model. Byte 1376 is the highest profile
    // index, set to 0.
    img[1376] = 0;
    img[1377] = uint8_t(m.item);
    for (int k = 0; k < m.item; ++k) {
        // The highest option index is 3, so every combo keeps all four O-entries. Values cycle
        // 0..3, and every default is 1.
        img[1424 + k] = 3; // four options
        img[64 + k] = uint8_t(k % 4);
        img[16 + k] = 1;
    }
    img[64 + 3] = 3;  // option 2 with offset 1
    img[64 + 5] = 4;  // option 2 with offset 2
    img[64 + 4] = 77; // track position
    PageValues v = valuesFor(m, 4);
    ASSERT_FALSE(ImageToValues(img, kCarFormat, m, v).tooOld);
    // Curves are taken by curve index: the first at 608 and the second at 736, 128 bytes each. The
    // table sits at 96 for 256 bytes. Hex doubles these to 256 and 512 characters.
    EXPECT_EQ(v.items[0].text, BytesToHex(img.data() + 608, 128));
    EXPECT_EQ(v.items[2].text, BytesToHex(img.data() + 736, 128));
    EXPECT_EQ(v.items[1].text, BytesToHex(img.data() + 96, 256));
    EXPECT_EQ(v.items[0].text.size(), 256);
    EXPECT_EQ(v.items[1].text.size(), 512);
    EXPECT_EQ(v.items[3].option, 2);
    EXPECT_EQ(v.items[3].options[0], "O0(*)"); // the car family stores the default with the offset
    EXPECT_EQ(v.items[5].option, 2);
    EXPECT_EQ(v.items[5].options[1], "O1(*)"); // kinds 1 and 2 keep the stored default
    EXPECT_EQ(v.items[4].number, 77);

    // Unchanged values write the image back unchanged.
    Image back = img;
    // Writing back values that were only read must reproduce every byte, which includes the curve,
    // table and default areas.
    ValuesToImage(back, kCarFormat, m, v);
    EXPECT_TRUE(back == img);

    // Edits land on their bytes only.
    v.chooseOption(3, 0);
    v.setText(1, QString(512, 'F'));
    v.setNumber(4, 200);
    ValuesToImage(back, kCarFormat, m, v);
    EXPECT_EQ(back[67], 1);
    EXPECT_EQ(back[68], 200);
    // A text of 512 'F's is 256 bytes of 0xFF over the table's bytes 96..351.
    for (int i = 96; i < 352; ++i)
        ASSERT_EQ(back[i], 0xFF) << i;
    // Putting the three edited places back to their old bytes must give the old image, proving
    // nothing else was touched.
    back[67] = img[67];
    back[68] = img[68];
    std::copy(img.begin() + 96, img.begin() + 352, back.begin() + 96);
    EXPECT_TRUE(back == img);

    // The V4 series passes the default of kind 0 as stored.
    img[96] = 0;
    img[97] = uint8_t(m.item);
    for (int k = 0; k < m.item; ++k)
        img[144 + k] = 3;
    PageValues v4 = valuesFor(m, 4);
    ImageToValues(img, kV4Format, m, v4);
    // The stored default 1 marks O1 directly, while the value still loses its offset: 3 - 1 =
    // option 2.
    EXPECT_EQ(v4.items[3].options[1], "O1(*)");
    EXPECT_EQ(v4.items[3].option, 2);
}

TEST(ImageToValues, DeviceWithMoreItemsIsTooNew)
{
    const VERSION m = modelOf({{imCombo, "0"}, {imCombo, "0"}});
    Image img{};
    // The device reports three items against two in the model, so the read reports the program as
    // too old. With a count of 2 it does not.
    img[96 + 1] = 3; // three items, the model knows two
    img[144] = img[145] = 1;
    PageValues v = valuesFor(m, 2);
    EXPECT_TRUE(ImageToValues(img, kV4Format, m, v).tooOld);
    img[97] = 2;
    EXPECT_FALSE(ImageToValues(img, kV4Format, m, v).tooOld);
}

TEST(ImageToValues, AnEmptyOptionListIsAModelErrorNotATooOldProgram)
{
    VERSION m = modelOf({{imCombo, "0"}, {imCombo, "0"}});
    Image img = patterned(1);
    img[1376] = 0;
    img[1377] = 2;
    // Highest index 2 means three options, and both stored values are 1 with offset 0.
    img[1424] = img[1425] = 2;
    img[64] = img[65] = 1;
    PageValues v = valuesFor(m, 3);
    v.items[1].options.clear(); // the loader emptied a list it could not expand
    v.items[1].option = -1;
    const FillReport r = ImageToValues(img, kCarFormat, m, v);
    EXPECT_FALSE(r.tooOld);
    // The emptied list gives exactly one model error, which names the parameter by its index. It
    // does not set tooOld.
    ASSERT_EQ(r.modelErrors.size(), 1);
    EXPECT_TRUE(r.modelErrors[0].inEnglish().contains("Parameter 1"))
        << r.modelErrors[0].inEnglish().toStdString();
    Image back = img;
    ValuesToImage(back, kCarFormat, m, v);
    EXPECT_TRUE(back == img); // its stored byte goes back as it was
}

TEST(ProfileRow, ModesFollowTheDeviceCount)
{
    // The profile row is only read when the model's site is enabled.
    VERSION m;
    m.site._enabled = true;
    struct {
        int modesBefore, countByte, selected;
        const char *after;
        int index;
    } cases[] = {
        {3, 2, 1, "M0|M1|M2", 1},
        {2, 2, 2, "Mode 1|Mode 2|Mode 3", 2},
        {5, 0, 0, "Mode 1", 0},
        {3, 2, 7, "M0|M1|M2", -1},
    };
    for (const auto &c : cases) {
        PageValues v;
        v.profileRow = true;
        for (int i = 0; i < c.modesBefore; ++i)
            v.profiles << QStringLiteral("M%1").arg(i);
        Image img{};
        img[96] = uint8_t(c.countByte);
        img[48] = uint8_t(c.selected);
        ImageToValues(img, kV4Format, m, v);
        EXPECT_EQ(v.profiles.join('|'), c.after);
        EXPECT_EQ(v.profile, c.index);
    }
}

// The name field is 15 bytes right after the block's first byte. Shorter names are padded with
// zeros.
Image withName(const TSettingsLayout &L, const QByteArray &name)
{
    Image img{};
    for (int i = 0; i < 15; ++i)
        img[L.blockStart + 1 + i] = i < name.size() ? uint8_t(name[i]) : 0;
    return img;
}

QByteArray storedName(const Image &img, const TSettingsLayout &L)
{
    return QByteArray(reinterpret_cast<const char *>(img.data()) + L.blockStart + 1, 15);
}

TEST(ProfileRow, NamesReadAndWrittenByFamily)
{
    VERSION m;
    m.site._enabled = true;
    struct {
        PageImageFormat format;
        QByteArray stored;
        QString shown;
        QString typed;
        QByteArray written;
    } cases[] = {
        {kV4Format, "Veltrion V4    ", "Profile1", "Profile1", "Profile1       "},
        {kV4Format, "Fast", "Fast", "Fast", QByteArray("Fast\0\0\0\0\0\0\0\0\0\0\0", 15)},
        {kCarFormat, "Old", "Old", "  Race  ", "Race           "},
        {kGenericFormat, "Old", "Old", "  Race  ", "  Race         "},
        {kCarFormat, "Caf\xe9", QString::fromUtf8("Café"), QString::fromUtf8("Café"),
         QByteArray("Caf\xe9\0\0\0\0\0\0\0\0\0\0\0", 15)},
        {kCarFormat, "x", "x", QString::fromUtf8("Crème brûlée"),
         QByteArray("Cr\xe8me br\xfbl\xe9"
                    "e   ",
                    15)},
        {kGenericFormat, "x", "x", QString::fromUtf8("A€"), "A?             "},
        {kGenericFormat, "x", "x", "Sixteen chars!!!", "Sixteen chars!!"},
    };
    for (const auto &c : cases) {
        const TSettingsLayout &L = c.format.layout;
        Image img = withName(L, c.stored);
        PageValues v;
        v.profileRow = true;
        v.profileNameEnabled = false;
        ImageToValues(img, c.format, m, v);
        EXPECT_EQ(v.profileName, c.shown) << c.stored.constData();
        // Only the generic family shows the name as not editable.
        EXPECT_EQ(v.profileNameEnabled, c.format.family != TSettingsFamily::Generic);
        v.setProfileName(c.typed);
        const Image before = img;
        ValuesToImage(img, c.format, m, v);
        EXPECT_EQ(storedName(img, L), c.written) << c.typed.toStdString();
        EXPECT_EQ(img[L.blockStart + 16], before[L.blockStart + 16]); // never past the field
    }
}

TEST(GenericFamily, CustomValuesInTenthsAndWholeNumbers)
{
    // The worked example: profiles on, name AB, item 0 of kind 2 on its custom entry with 12.5.
    VERSION m = modelOf({{imComboTenths, "0"}, {imComboInt, "0"}});
    m.site._enabled = true;
    Image img{};
    // The generic layout starts at byte 0: highest profile index 1 (two profiles), then an item
    // count of 2. The highest option indexes of 3 start at 96, and the values start at 192.
    img[0] = 1; // two profiles
    img[1] = 2;
    img[96] = img[97] = 3; // four options each
    img[192] = 1;
    img[193] = 3;                     // item 1 on its custom entry
    // Custom values are big-endian words from 208, with minimums from 112 and maximums from 144.
    // Tenths divide by ten: 0x00E7 = 231 gives 23.1, 5 gives 0.5, and 250 gives 25.0. Whole-number
    // kinds are read as they are: 0x012C = 300.
    img[208] = 0x00, img[209] = 0xE7; // 23.1
    img[112] = 0x00, img[113] = 0x05; // minimum 0.5
    img[144] = 0x00, img[145] = 0xFA; // maximum 25.0
    img[210] = 0x01, img[211] = 0x2C; // 300
    img[114] = 0x00, img[115] = 0x64; // 100
    img[146] = 0x07, img[147] = 0xD0; // 2000
    PageValues v = valuesFor(m, 4);
    v.profileRow = true;
    v.profiles = QStringList{"Mode 1", "Mode 2"};
    ImageToValues(img, kGenericFormat, m, v);
    EXPECT_DOUBLE_EQ(v.items[0].number, 23.1);
    EXPECT_DOUBLE_EQ(v.items[0].minimum, 0.5);
    EXPECT_DOUBLE_EQ(v.items[0].maximum, 25.0);
    EXPECT_DOUBLE_EQ(v.items[1].number, 300);
    // Only item 1 stands on its last option, the custom entry. Item 0's value 1 is not custom, so
    // its number box stays off.
    EXPECT_TRUE(v.items[1].companionEnabled); // on its custom entry
    EXPECT_FALSE(v.items[0].companionEnabled);

    v.chooseProfile(1);
    v.setProfileName("AB");
    v.chooseOption(0, 3);
    v.setNumber(0, 12.5);
    ValuesToImage(img, kGenericFormat, m, v);
    // Profile 1 lands in the block's first byte (176). The name is padded with spaces, and option
    // 3 is stored at 192. The custom 12.5 becomes 125 = 0x7D.
    EXPECT_EQ(img[176], 1);
    EXPECT_EQ(storedName(img, kGeneric), "AB             ");
    EXPECT_EQ(img[192], 3);
    EXPECT_EQ(img[208], 0x00);
    EXPECT_EQ(img[209], 0x7D);

    const struct {
        double shown;
        int stored;
    } tenths[] = {{0.7, 7}, {2.3, 23}, {25.0, 250}, {0.5, 5}};
    for (const auto &t : tenths) {
        v.setNumber(0, t.shown);
        ValuesToImage(img, kGenericFormat, m, v);
        EXPECT_EQ(img[208] << 8 | img[209], t.stored) << t.shown;
    }

    // Off the custom entry the stored custom value stays, whatever the value says.
    v.chooseOption(1, 2);
    v.setNumber(1, 1234);
    ValuesToImage(img, kGenericFormat, m, v);
    EXPECT_EQ(img[210] << 8 | img[211], 300);
    EXPECT_EQ(img[193], 2);
}

// A stored value a control cannot show is kept only until the user changes that control:
// then the user's own choice is written, even when it is the value that stood in.
TEST(KeptBytes, TheUsersOwnChoiceIsWritten)
{
    // Each case stores a value its control cannot show and checks the write-back twice. First
    // untouched, it must match the stored value. Then, after an edit that goes away and comes
    // back, it must match the user's value.
    struct Case {
        const char *what;
        PageImageFormat format;
        VERSION model;
        std::function<void(Image &)> store;
        std::function<void(PageValues &)> edit; // away and back to what stood in
        int at;
        int stored, written;
    };
    const VERSION custom = modelOf({{imComboInt, "0"}});
    const VERSION track = modelOf({{imTrackBar, "0"}});
    const VERSION combos = modelOf({{imCombo, "0"}, {imCombo, "0"}});
    Case cases[] = {
        {"custom value above its maximum", kGenericFormat, custom,
         [](Image &img) {
             // Item count 1 and highest index 1 give two options, and value 1 is the custom entry.
             // The stored 3000 exceeds the maximum 1000.
             img[1] = 1, img[96] = 1, img[192] = 1; // custom entry of two
             img[208] = 0x0B, img[209] = 0xB8;      // 3000
             img[144] = 0x03, img[145] = 0xE8;      // maximum 1000
         },
         [](PageValues &v) { v.setNumber(0, 900), v.setNumber(0, 1000); }, 208, 3000, 1000},
        {"combo value beyond its list", kV4Format, combos,
         [](Image &img) {
             // Two items with three options each. Item 0 stores 20, beyond the list, so its
             // default 1 is shown in its place.
             img[97] = 2, img[144] = 2, img[145] = 2;
             img[64] = 20, img[16] = 1; // stored 20, the default stands in
         },
         [](PageValues &v) { v.chooseOption(0, 0), v.chooseOption(0, 1); }, 64, 20, 1},
        {"track value between its steps", kCarFormat, track, [](Image &img) { img[1377] = 1, img[64] = 23; },
         [](PageValues &v) { v.setNumber(0, 30), v.setNumber(0, 25); }, 64, 23, 25},
        {"airplane combo outside the fixed map", kAirplaneFormat,
         modelOf({{imCombo, "0"},
                  {imCombo, "0"},
                  {imCombo, "0"},
                  {imCombo, "0"},
                  {imCombo, "0"},
                  {imCombo, "0"},
                  {imCombo, "0"},
                  {imCombo, "0"}}),
         [](Image &img) { img[14] = 9; }, [](PageValues &v) { v.chooseOption(7, 2); }, 14, 9, 2},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        Image img{};
        c.store(img);
        PageValues v = valuesFor(c.model, 3);
        if (c.model.items[0]._mode == imTrackBar)
            v.items[0].steps = {0, 5, 10, 15, 20, 25, 30};
        ImageToValues(img, c.format, c.model, v);
        Image back = img;
        ValuesToImage(back, c.format, c.model, v);
        EXPECT_TRUE(back == img); // untouched: the stored value goes back as it was
        // Only the custom case stores a two-byte word, at 208. The others are single bytes.
        const bool word = c.at == 208;
        EXPECT_EQ(word ? back[c.at] << 8 | back[c.at + 1] : back[c.at], c.stored);
        c.edit(v);
        ValuesToImage(back, c.format, c.model, v);
        EXPECT_EQ(word ? back[c.at] << 8 | back[c.at + 1] : back[c.at], c.written);
    }
}

TEST(WriteBack, AComboWithoutAnOptionKeepsItsByte)
{
    const PageImageFormat formats[] = {
        {kCar, TSettingsFamily::CarWithProfiles, "CAR_ESC"},
        {kV4, TSettingsFamily::V4Series, "Veltrion_V4"},
        {kGeneric, TSettingsFamily::Generic, "AIRPLANE_ESC"},
        {kAirplane, TSettingsFamily::Airplane, "AIRPLANE"},
    };
    for (const PageImageFormat &f : formats) {
        // The car rows use offset 1, so choosing option 2 below writes 3 there and 2 in the other
        // families.
        const char *min = f.family == TSettingsFamily::CarWithProfiles ? "1" : "0";
        const VERSION m = modelOf({{imCombo, min}, {imCombo, min}, {imCombo, min}});
        Image img = patterned(11);
        PageValues v = valuesFor(m, 3);
        // Neither a combo without an option nor one whose list is empty may change its byte. The
        // third combo stands in for a kept byte, so it must also leave its byte alone until
        // chosen.
        v.items[0].option = -1;     // no option at all
        v.items[1].options.clear(); // an empty option list
        v.items[1].option = -1;
        v.items[2].option = 1; // stands in for a value it could not show
        v.items[2].keptByte = img[f.layout.valueStart + 2];
        Image back = img;
        ValuesToImage(back, f, m, v);
        EXPECT_TRUE(back == img) << f.deviceType.toStdString();
        v.chooseOption(2, 2); // chosen by the user: written
        ValuesToImage(back, f, m, v);
        EXPECT_EQ(back[f.layout.valueStart + 2], QString(min).toInt() + 2) << f.deviceType.toStdString();
    }
}

TEST(AirplaneFamily, FixedMapAndHiddenItem)
{
    const VERSION m = modelOf({{imCombo, "0"},
                               {imCombo, "0"},
                               {imHidden, "0"},
                               {imCombo, "0"},
                               {imCombo, "0"},
                               {imCombo, "0"},
                               {imCombo, "0"},
                               {imCombo, "0"}});
    Image img = patterned(5);
    // The value bytes start at 7, and byte 9 belongs to the hidden item 2. The fixed map sets each
    // combo's option count and default, so item 0 is cut to three options with O0 marked.
    const int values[] = {2, 1, 0, 3, 2, 0, 1, 1};
    for (int i = 0; i < 8; ++i)
        img[7 + i] = uint8_t(values[i]);
    img[9] = 0xEE; // the hidden item's byte
    PageValues v = valuesFor(m, 5);
    EXPECT_FALSE(ImageToValues(img, kAirplaneFormat, m, v).tooOld);
    EXPECT_EQ(v.items[0].options.join('|'), "O0(*)|O1|O2");
    EXPECT_EQ(v.items[3].options.join('|'), "O0|O1|O2(*)|O3");
    EXPECT_EQ(v.items[5].options.join('|'), "O0|O1(*)|O2|O3");
    EXPECT_EQ(v.items[0].option, 2);
    // Item 7 lies outside this map and keeps the option 0 that valuesFor gave it.
    EXPECT_EQ(v.items[7].option, 0); // outside the map: not filled
    Image back = img;
    ValuesToImage(back, kAirplaneFormat, m, v);
    EXPECT_TRUE(back == img);

    // The second map has eight combos and other limits.
    PageValues v2 = valuesFor(m, 5);
    // The hidden item's byte gets an in-range value before reading with the second map. That map
    // is chosen by the device-type string alone, on the same layout.
    img[9] = 2;
    ImageToValues(img, {kAirplane, TSettingsFamily::Airplane, "AIRPLANE_V2"}, m, v2);
    EXPECT_EQ(v2.items[0].options.join('|'), "O0|O1(*)|O2|O3");
    EXPECT_EQ(v2.items[7].options.join('|'), "O0|O1(*)|O2");
    EXPECT_EQ(v2.items[7].option, 1);
}

} // namespace
