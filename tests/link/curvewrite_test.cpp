// Curves and tables from a controller image through the page values and the editors' rules,
// and back to a simulated box: the box ends up with exactly the edited bytes.
#include "link/boxpackets.h"
#include "link/settingslayout.h"
#include "linkrig.h"
#include "pages/curveedit.h"
#include "pages/modelloader.h"
#include "pages/pagecodec.h"
#include "pages/pagevalues.h"
#include "platform/inifile.h"
#include "platform/textutils.h"

#include <gtest/gtest.h>

namespace
{

using Image = std::array<uint8_t, kImageSize>;

// The shipped car model: RPM curve 6 (its range from combos 4 and 5), table 7 in the curve
// editor, table 8 on track bars.
struct CarPages {
    VERSION model;
    PageImageFormat format{LayoutOfFamily(TSettingsFamily::CarWithProfiles), TSettingsFamily::CarWithProfiles,
                           QStringLiteral("CAR_ESC")};
    PageValues values;

    CarPages()
    {
        ModelLoadNotes notes;
        ReadParameterModel(IniFile(QStringLiteral(QUENDRAL_DATA_DIR "/lang.ini")),
                           QStringLiteral("CAR_ESC QJ710SD_V1.2"), model, &notes);
        values = InitialPageValues(model, 2);
    }
    CurveEditInput input(int k) const
    {
        const PageValue &v = values.items[size_t(k)];
        CurveEditInput in;
        in.mode = v.mode;
        in.hex = v.text;
        if (k == 6) {
            in.minEntry = values.items[4].options[values.items[4].option];
            in.maxEntry = values.items[5].options[values.items[5].option];
            in.lockIndex = values.items[3].option;
        }
        in.maxNode = model.items[size_t(k)]._maxnode;
        return in;
    }
};

Image imageOf(const QByteArray &bytes)
{
    Image img{};
    std::copy_n(bytes.begin(), std::min<qsizetype>(bytes.size(), qsizetype(img.size())), img.begin());
    return img;
}

QString hexAt(const QByteArray &bytes, int at, int count)
{
    return BytesToHex(reinterpret_cast<const uint8_t *>(bytes.constData()) + at, count);
}

} // namespace

TEST(CurveWrite, StoredCurvesAndTablesComeBackUnchangedThroughTheEditors)
{
    // Opening an editor on a stored shape and pressing Ok changes nothing the editor can show.
    PlainLinkRig rig;
    rig.box.applyPreset(QStringLiteral("car"));
    CarPages pages;
    const Image img = imageOf(rig.box.image);
    ImageToValues(img, pages.format, pages.model, pages.values);
    EXPECT_EQ(pages.values.items[6].text, hexAt(rig.box.image, 608, 128));
    EXPECT_EQ(pages.values.items[7].text, hexAt(rig.box.image, 96, 256));
    EXPECT_EQ(pages.values.items[8].text, hexAt(rig.box.image, 352, 256));

    for (int k : {7, 8}) {
        SCOPED_TRACE(k);
        RpmRange range;
        if (k == 7) {
            CurveEditor editor;
            ASSERT_EQ(LoadCurveEditor(pages.input(k), &editor, &range), EditRefusal::None);
            EXPECT_EQ(CurveEditorResult(editor, imTableGraph, range), pages.values.items[7].text);
        } else {
            TrackBarRules bars;
            ASSERT_EQ(LoadTrackBars(pages.input(k), &bars, &range), EditRefusal::None);
            EXPECT_EQ(TrackBarResult(bars, imTableBars), pages.values.items[8].text); // rising already
        }
    }
}

TEST(CurveWrite, EditedTableAndCurveAreWhatTheBoxStores)
{
    PlainLinkRig rig;
    rig.box.applyPreset(QStringLiteral("car"));
    const QByteArray before = rig.box.image;
    CarPages pages;
    Image img = imageOf(before);
    ImageToValues(img, pages.format, pages.model, pages.values);

    // The table: a node dragged up in the middle.
    RpmRange range;
    CurveEditor table;
    ASSERT_EQ(LoadCurveEditor(pages.input(7), &table, &range), EditRefusal::None);
    table.LeftDown(128, 200);
    table.MouseUp();
    const QString tableHex = CurveEditorResult(table, imTableGraph, range);
    ASSERT_NE(tableHex, pages.values.items[7].text);
    ASSERT_TRUE(pages.values.setText(7, tableHex));

    // The RPM curve: back to the straight line between its range.
    CurveEditor curve;
    ASSERT_EQ(LoadCurveEditor(pages.input(6), &curve, &range), EditRefusal::None);
    EXPECT_EQ(range.min, 10000);
    EXPECT_EQ(range.max, 50000);
    curve.Initialize();
    const QString curveHex = CurveEditorResult(curve, imCurveGraph, range);
    ASSERT_NE(curveHex, pages.values.items[6].text);
    ASSERT_TRUE(pages.values.setText(6, curveHex));

    ValuesToImage(img, pages.format, pages.model, pages.values);
    const TSettingsLayout &L = pages.format.layout;
    ASSERT_TRUE(rig.transfer.send(bcWriteSettings, img.data() + L.blockStart, L.blockLength, 500));

    EXPECT_EQ(hexAt(rig.box.image, 96, 256), tableHex);
    EXPECT_EQ(hexAt(rig.box.image, 608, 128), curveHex);
    const CurvePoints points = *ParseCurveHex(curveHex);
    EXPECT_EQ(points[0], 10000);
    EXPECT_EQ(points[63], 50000);
    // Everything else the box keeps is as it was.
    QByteArray expected = before;
    expected.replace(96, 256, rig.box.image.mid(96, 256));
    expected.replace(608, 128, rig.box.image.mid(608, 128));
    EXPECT_EQ(rig.box.image, expected);

    // Read back into fresh pages, the edited shapes show again.
    CarPages again;
    ImageToValues(imageOf(rig.box.image), again.format, again.model, again.values);
    EXPECT_EQ(again.values.items[7].text, tableHex);
    EXPECT_EQ(again.values.items[6].text, curveHex);
}
