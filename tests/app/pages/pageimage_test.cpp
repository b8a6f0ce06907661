// The sample models' pages filled from a device image and written back, through the widgets.
#include "app/navlist.h"
#include "pages/rowvalues.h"
#include "pageswindow.h"
#include "platform/inifile.h"
#include "platform/textutils.h"
#include "sampleimages.h"
#include "ui_frminterface.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace
{

using namespace sampleimages;

class PageImageTest : public ::testing::Test, public PagesWindow
{
protected:
    PageImageTest() { useBox(); }
    // The sample controller identified through the box (the car controllers are identified
    // but not read by the program), its model loaded; `image`: what the box holds.
    void identify(const Sample &s, const QByteArray &image = {})
    {
        w->session().SetDemoMode(false);
        ASSERT_TRUE(PagesWindow::identify(s.type, s.hardware, s.firmware, image)) << s.type;
        ASSERT_EQ(w->session().layout(), s.layout);
        w->pages().LoadParameterModel(QString());
    }
    // What the pages write into the image they were filled from.
    Image written(const Image &read)
    {
        Image image = read;
        w->pages().ControlsToSettings(image);
        return image;
    }
};

TEST_F(PageImageTest, UnchangedPagesWriteTheImageBackUnchanged)
{
    start();
    for (const Sample &s : kSamples) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(std::string(s.type) + " " + s.firmware + " seed " + std::to_string(seed));
            identify(s);
            ASSERT_GT(w->pages().version().item, 0);
            std::map<int, int> shown;
            const Image image = deviceImage(w->pages().version(), s, seed, &shown);
            folder.dialogs.clear();
            w->pages().BuildParameterPages(image);
            EXPECT_TRUE(folder.dialogs.isEmpty()) << folder.dialogs.join('\n').toStdString();
            EXPECT_FALSE(w->pages().softwareTooOld());
            EXPECT_EQ(w->ui->ListBox1->selectedIndex(), 1);
            EXPECT_FALSE(control<QWidget>("tabLayout2")->isHidden()); // the first parameter page
            for (const auto &[k, index] : shown)
                EXPECT_EQ(control<QComboBox>(QString("cbItem%1").arg(k))->currentIndex(), index) << k;

            const Image back = written(image);
            EXPECT_TRUE(back == image);
            for (size_t i = 0; i < image.size(); ++i)
                if (back[i] != image[i]) {
                    ADD_FAILURE() << "byte " << i << " changed";
                    break;
                }
        }
    }
}

TEST_F(PageImageTest, SampleModelsFitTheirFamilysImage)
{
    // Every byte a sample binds lies in the family's write window, and no two bindings share one.
    start();
    for (const Sample &s : kSamples) {
        SCOPED_TRACE(std::string(s.type) + " " + s.firmware);
        identify(s);
        const VERSION &m = w->pages().version();
        const TSettingsLayout &L = s.layout;
        std::map<int, QString> owner;
        auto bind = [&](int from, int count, const QString &what) {
            for (int b = from; b < from + count; ++b) {
                EXPECT_TRUE(b >= L.blockStart && b < L.blockStart + L.blockLength)
                    << what.toStdString() << " byte " << b;
                EXPECT_FALSE(owner.count(b))
                    << what.toStdString() << " shares byte " << b << " with " << owner[b].toStdString();
                owner[b] = what;
            }
        };
        if (s.family != TSettingsFamily::Airplane && m.site._enabled)
            bind(L.blockStart, 1 + 15, "profile");
        if (s.family == TSettingsFamily::V4Series || s.family == TSettingsFamily::CarWithProfiles)
            for (int b : {L.countStart, L.countStart + 1})
                if (b >= L.blockStart && b < L.blockStart + L.blockLength)
                    owner[b] = "counts"; // sent back as read, never bound to a control
        int curves = 0, tables = 0;
        for (int i = 0; i < m.item; ++i) {
            const int mode = m.items[i]._mode;
            const QString item = QString("item %1").arg(i);
            if (mode == imHidden || mode == imDisplay)
                continue;
            if (s.family == TSettingsFamily::Airplane) {
                EXPECT_LT(i, 7) << "outside the fixed map";
                bind(L.valueStart + i, 1, item);
            } else if (s.family == TSettingsFamily::Generic) {
                EXPECT_TRUE(ModeHasCombo(mode)) << i;
                bind(L.valueStart + i, 1, item);
                if (ModeHasSpin(mode))
                    bind(L.valueStart + 16 + 2 * i, 2, item + " custom");
                EXPECT_FALSE(ModeIsCurve(mode) || ModeIsTable(mode)) << i;
            } else {
                bind(L.valueStart + i, 1, item);
                if (ModeIsCurve(mode))
                    bind(L.valueStart + 544 + 128 * curves++, 128, item + " curve");
                if (ModeIsTable(mode))
                    bind(L.valueStart + 32 + 256 * tables++, 256, item + " table");
            }
        }
    }
}

TEST_F(PageImageTest, CurvesTablesTracksAndProfilesShowTheirBytes)
{
    start();
    const Sample &car = kSamples[3];
    identify(car);
    std::map<int, int> shown;
    const Image image = deviceImage(w->pages().version(), car, 7, &shown);
    w->pages().BuildParameterPages(image);
    // Item 6 is the car's only curve, items 7 and 8 its two tables.
    EXPECT_EQ(control<QLineEdit>("eItem6")->text(), BytesToHex(image.data() + 608, 128));
    EXPECT_EQ(control<QLineEdit>("eItem7")->text(), BytesToHex(image.data() + 96, 256));
    EXPECT_EQ(control<QLineEdit>("eItem8")->text(), BytesToHex(image.data() + 352, 256));
    EXPECT_DOUBLE_EQ(w->pages().pageValues().items[9].number, image[64 + 9]);
    EXPECT_EQ(control<QSlider>("eItem9")->value(), image[64 + 9] - 1); // 1..30: position 0 is 1
    EXPECT_EQ(control<QLabel>("leItem9")->text(), QString::number(image[64 + 9]));
    EXPECT_EQ(control<QComboBox>("cbMode")->count(), 3);
    EXPECT_EQ(control<QComboBox>("cbMode")->currentIndex(), 1);
    EXPECT_EQ(control<QLineEdit>("eName")->text(), "Club race      ");

    // Edits land on their own bytes.
    auto *brake = control<QComboBox>("cbItem11"); // stored with offset 1
    brake->setCurrentIndex((brake->currentIndex() + 1) % brake->count());
    control<QSlider>("eItem10")->setValue(7); // 0-50/5: the eighth value, 35
    control<QLineEdit>("eItem8")->setText(QString(512, '0'));
    control<QLineEdit>("eName")->setText("Wet");
    const Image back = written(image);
    Image expected = image;
    expected[64 + 11] = uint8_t(brake->currentIndex() + 1);
    expected[64 + 10] = 35;
    std::fill(expected.begin() + 352, expected.begin() + 608, 0);
    const QByteArray name = "Wet            ";
    std::copy(name.begin(), name.end(), expected.begin() + 49);
    EXPECT_TRUE(back == expected);
}

TEST_F(PageImageTest, ADeviceNewerThanTheModelDisablesWriting)
{
    start();
    struct {
        int at;
        int value;
    } cases[] = {
        {1377, 21},    // more items than the model knows (max 20)
        {64 + 1, 6},   // battery cells: an option past the list of six
        {1424 + 1, 6}, // a highest option the list does not hold
    };
    for (const auto &c : cases) {
        identify(kSamples[3]);
        std::map<int, int> shown;
        Image image = deviceImage(w->pages().version(), kSamples[3], 3, &shown);
        image[c.at] = uint8_t(c.value);
        folder.dialogs.clear();
        w->pages().BuildParameterPages(image);
        ASSERT_EQ(folder.dialogs.size(), 1) << c.at;
        EXPECT_TRUE(folder.dialogs[0].contains("Please update software!"));
        EXPECT_FALSE(w->ui->btnUpdate->isEnabled());
        EXPECT_EQ(w->ui->ListBox1->selectedIndex(), 0);
    }
}

TEST_F(PageImageTest, PagesWithoutSettingsShowDefaultsAndStayUnwritable)
{
    start();
    // A read that brings less than the family's write window fails; the third identification
    // gives up and builds pages without device values.
    identify(kSamples[5], QByteArray(200, 0x55));
    ASSERT_FALSE(w->session().settingsRead());
    folder.dialogs.clear();
    w->pages().BuildParameterPages();
    EXPECT_FALSE(w->ui->btnUpdate->isEnabled());
    EXPECT_TRUE(folder.dialogs.isEmpty());
    EXPECT_EQ(control<QComboBox>("cbItem2")->currentIndex(), 0); // model default, not 0x55
    EXPECT_EQ(control<QComboBox>("cbItem1")->count(), 11);       // the range list, untrimmed
    EXPECT_EQ(control<QComboBox>("cbItem1")->itemText(10), "100.0");
    EXPECT_TRUE(control<QWidget>("tabLayout2")->isHidden());
}

TEST_F(PageImageTest, EnablingTheValueControls)
{
    start();
    identify(kSamples[3]);
    std::map<int, int> shown;
    w->pages().BuildParameterPages(deviceImage(w->pages().version(), kSamples[3], 5, &shown));
    auto *table = control<QComboBox>("cbItem7");
    // The custom entry opens the table editor; its Ok keeps the choice.
    QTimer::singleShot(0, [] {
        if (auto *editor = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            editor->accept();
    });
    table->setCurrentIndex(table->count() - 1);
    w->pages().EnableItemControls(false);
    for (const char *name : {"cbItem0", "cbItem2", "eItem2", "cbItem7", "eItem7"})
        EXPECT_FALSE(control<QWidget>(name)->isEnabled()) << name;
    EXPECT_TRUE(control<QWidget>("eItem9")->isEnabled()); // track bars are left alone
    w->pages().EnableItemControls(true);
    EXPECT_TRUE(control<QWidget>("cbItem7")->isEnabled());
    EXPECT_TRUE(control<QWidget>("eItem7")->isEnabled()); // on its custom entry
    EXPECT_EQ(table->currentIndex(), table->count() - 1);
    table->setCurrentIndex(0);
    w->pages().EnableItemControls(true);
    EXPECT_FALSE(control<QWidget>("eItem7")->isEnabled());
}

// A stored value the track bar does not offer stands in as the nearest one and goes back as
// it was, until the user moves the bar: then the user's value is written, also when it is
// the one that stood in.
TEST_F(PageImageTest, AKeptValueGivesWayToTheUsersOwnChoice)
{
    start();
    identify(kSamples[3]);
    std::map<int, int> shown;
    Image image = deviceImage(w->pages().version(), kSamples[3], 2, &shown);
    image[64 + 10] = 23; // drag brake, offered in steps of 5
    w->pages().BuildParameterPages(image);
    auto *drag = control<QSlider>("eItem10");
    EXPECT_EQ(drag->value(), 5);
    EXPECT_EQ(control<QLabel>("leItem10")->text(), "25");
    EXPECT_EQ(written(image)[64 + 10], 23);

    drag->setValue(4);
    drag->setValue(5); // back to 25, on purpose
    EXPECT_EQ(written(image)[64 + 10], 25);
}

TEST_F(PageImageTest, AKeptCustomValueGivesWayToTheUsersOwnChoice)
{
    start();
    const Sample &generic = kSamples[5];
    identify(generic);
    std::map<int, int> shown;
    Image image = deviceImage(w->pages().version(), generic, 4, &shown);
    const int k = 6; // a whole-number custom value
    ASSERT_EQ(w->pages().version().items[k]._mode, imComboInt);
    const int custom = int(ExpandValueList(w->pages().version().items[k]._evalue).size()) - 1;
    image[96 + k] = uint8_t(custom);
    image[192 + k] = uint8_t(custom);
    const std::pair<int, int> words[] = {{112 + 2 * k, 0}, {144 + 2 * k, 1000}, {208 + 2 * k, 3000}};
    for (const auto &[at, v] : words) {
        image[at] = uint8_t(v >> 8);
        image[at + 1] = uint8_t(v);
    }
    w->pages().BuildParameterPages(image);
    auto *spin = control<QDoubleSpinBox>(QString("eItem%1").arg(k));
    EXPECT_EQ(spin->value(), 1000); // the stored 3000 lies above the maximum
    EXPECT_TRUE(written(image) == image);

    spin->setValue(900);
    spin->setValue(1000); // back to the value shown, on purpose
    const Image back = written(image);
    EXPECT_EQ(back[208 + 2 * k] << 8 | back[209 + 2 * k], 1000);
}

} // namespace
