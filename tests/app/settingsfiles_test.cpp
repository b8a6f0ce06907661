// File > Export and File > Import on the sample models: the file dialog answered with a fixed
// name, the pages filled from controller images and written back.
#include "app/pages/pageswindow.h"
#include "pages/rowvalues.h"
#include "platform/inifile.h"
#include "platform/textutils.h"
#include "ui_frminterface.h"

#include <QComboBox>
#include <QFileDialog>
#include <QMenuBar>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <random>

namespace
{

using Image = std::array<uint8_t, 32768>;

struct Sample {
    const char *type, *hardware, *firmware;
    TSettingsFamily family;
    TSettingsLayout layout;
};

const TSettingsLayout kAirplane{0, 16, 7, 0, 0, 0};
const TSettingsLayout kCar{48, 688, 64, 1376, 1424, 16};
const TSettingsLayout kV4{48, 96, 64, 96, 144, 16};
const TSettingsLayout kGeneric{176, 64, 192, 0, 96, 32};

const Sample kSamples[] = {
    {"AIRPLANE", "QJ560_V1.00719KT", "G1.20", TSettingsFamily::Airplane, kAirplane},
    {"AIRPLANE_PID", "QJ540V1_120719KT", "P2.05", TSettingsFamily::Airplane, kAirplane},
    {"Veltrion_V4", "QJ520_V2.00719KT", "V4.10", TSettingsFamily::V4Series, kV4},
    {"CAR_ESC", "QJ710SD_V1.2", "C1.05", TSettingsFamily::CarWithProfiles, kCar},
    {"AIRPLANE_ESC", "QXM-DV80A00719KT", "A3.01", TSettingsFamily::Generic, kGeneric},
};

// A controller image the model shows whole: noise, with every bound byte a value the pages
// can show (the layout of each family as the page codec reads it).
Image deviceImage(const VERSION &m, const Sample &s, unsigned seed)
{
    std::mt19937 rng(seed);
    Image img;
    for (auto &b : img)
        b = uint8_t(rng());
    const TSettingsLayout &L = s.layout;
    if (s.family == TSettingsFamily::Airplane) {
        const int highest[7] = {2, 2, 2, 3, 2, 3, 2};
        for (int i = 0; i < 7 && i < m.item; ++i)
            if (m.items[i]._mode != imHidden)
                img[7 + i] = uint8_t(rng() % (highest[i] + 1));
        return img;
    }
    if (m.site._enabled) {
        img[L.countStart] = 2;
        img[L.blockStart] = 1;
        const QByteArray name = "Club race      ";
        std::copy(name.begin(), name.end(), img.begin() + L.blockStart + 1);
    }
    img[L.countStart + 1] = uint8_t(m.max);
    for (int i = 0; i < m.item; ++i) {
        const ITEM &it = m.items[i];
        const int mode = it._mode;
        const QStringList options = ExpandValueList(it._evalue);
        if (ModeIsTrack(mode)) {
            if (s.family == TSettingsFamily::Generic)
                continue;
            QList<double> steps;
            double start = 0;
            QString error;
            TrackValuesOf(it, options, &steps, &start, &error);
            img[L.valueStart + i] = uint8_t(int(steps[int(rng() % unsigned(steps.size()))]));
            continue;
        }
        if (!ModeHasCombo(mode) || options.isEmpty())
            continue;
        const int n = int(options.size());
        const int index = int(rng() % unsigned(n));
        const bool offset = s.family != TSettingsFamily::Generic &&
                            !(ModeIsCurve(mode) || ModeIsTable(mode) || mode == imComboChart);
        int mi = 0;
        if (offset)
            IniFile::parseInteger(it._min, &mi);
        img[L.limitStart + i] = uint8_t(n - 1);
        img[L.valueStart + i] = uint8_t(index + mi);
        img[L.defaultStart + i] =
            uint8_t(s.family == TSettingsFamily::CarWithProfiles && !ModeHasSpin(mode) ? mi : 0);
        if (s.family == TSettingsFamily::Generic && ModeHasSpin(mode)) {
            const int low = int(rng() % 100), high = low + 50 + int(rng() % 1000),
                      value = low + int(rng() % 50);
            for (const auto &[at, v] :
                 {std::pair{L.limitStart + 16, low}, {L.limitStart + 48, high}, {L.valueStart + 16, value}}) {
                img[at + 2 * i] = uint8_t(v >> 8);
                img[at + 2 * i + 1] = uint8_t(v);
            }
        }
    }
    if (s.family == TSettingsFamily::Generic) {
        // A controller keeps its options consistent with the model's forced values.
        if (img[L.valueStart + 2] == 2)
            img[L.valueStart + 3] = 0;
        if (img[L.valueStart + 3] == 0)
            img[L.valueStart + 5] = 0;
    }
    return img;
}

QByteArray withoutTrailingBlanks(const QByteArray &file)
{
    QByteArray out;
    for (const QByteArray &line : file.split('\n'))
        out += line.trimmed() + '\n';
    return out;
}

// Every listed value changed at random, as a user's edits would.
void scramble(PageValues &v, const VERSION &m, unsigned seed)
{
    std::mt19937 rng(seed);
    for (int k : ListedParameters(m)) {
        const PageValue &p = v.items[size_t(k)];
        if (p.hasCombo && !p.options.isEmpty())
            v.chooseOption(k, int(rng() % unsigned(p.options.size())));
        if (p.hasNumber)
            v.setNumber(k, p.minimum + (p.maximum - p.minimum) * double(rng() % 1000) / 1000.0);
        if (p.hasText && !p.text.isEmpty() && !p.companionVisible)
            v.setText(k, QString(p.text.size(), QLatin1Char("0F"[rng() % 2])));
    }
    v.setProfileName(QStringLiteral("Other"));
}

class SettingsFilesTest : public ::testing::Test, public PagesWindow
{
protected:
    SettingsFilesTest()
    {
        // The file dialog takes the fixed name; other dialogs are recorded and closed.
        SetModalRunner([this](QDialog *d) {
            if (auto *files = qobject_cast<QFileDialog *>(d)) {
                fileDialogs << files->objectName() + QLatin1Char('|') + files->directory().absolutePath();
                if (answer.isEmpty())
                    return int(QDialog::Rejected);
                files->selectFile(answer);
                return int(QDialog::Accepted);
            }
            QStringList texts;
            for (QLabel *l : d->findChildren<QLabel *>())
                texts << l->text();
            folder.dialogs << texts.join(QLatin1Char('|'));
            return 1;
        });
    }
    void identify(const Sample &s)
    {
        w->ui->Demo1->setChecked(false);
        w->FSession->FDeviceType = s.type;
        w->FSession->FHardwareVersion = s.hardware;
        w->FSession->FFirmwareVersion = s.firmware;
        w->FSession->FLayout = s.layout;
        w->FSession->FConnected = true;
        w->FSession->FSettingsRead = true;
        w->LoadParameterModel(QString());
    }
    QByteArray fileBytes(const QString &name) const { return folder.read(name); }

    QString answer; // the file the dialog returns, empty: the user cancels
    QStringList fileDialogs;
};

TEST_F(SettingsFilesTest, ExportThenImportLeavesTheControllersBytes)
{
    start();
    for (const Sample &s : kSamples) {
        SCOPED_TRACE(std::string(s.type) + " " + s.firmware);
        identify(s);
        ASSERT_GT(w->FVersion.tab, 0);
        const Image image = deviceImage(w->FVersion, s, 11);
        w->FSession->FSettingsImage = image;
        w->BuildParameterPages();
        folder.dialogs.clear();

        answer = folder.path(QStringLiteral("%1.txt").arg(s.firmware));
        w->Export1Click();
        const QByteArray exported = fileBytes(QStringLiteral("%1.txt").arg(s.firmware));
        ASSERT_FALSE(exported.isEmpty());
        EXPECT_TRUE(
            exported.contains("\r\n[" + SettingsSectionName(w->SettingsFileIdentity()).toUtf8() + "]\r\n"));

        scramble(w->FPageValues, w->FVersion, 5);
        w->ShowPageValues();
        w->Import1Click();
        EXPECT_TRUE(folder.dialogs.isEmpty()) << folder.dialogs.join('\n').toStdString();

        w->ControlsToSettings(); // what Apply sends
        for (size_t i = 0; i < image.size(); ++i)
            if (w->FSession->FSettingsImage[i] != image[i]) {
                ADD_FAILURE() << "byte " << i << " changed";
                break;
            }
        // The pages show the file's values: exporting them again gives the same file.
        answer = folder.path(QStringLiteral("again.txt"));
        w->Export1Click();
        // (The profile name comes back without the blanks that pad it in the controller.)
        EXPECT_EQ(withoutTrailingBlanks(fileBytes(QStringLiteral("again.txt"))),
                  withoutTrailingBlanks(exported));
    }
}

TEST_F(SettingsFilesTest, DemoModelsOfTheVersionMenuRoundTrip)
{
    start();
    int demos = 0;
    for (QAction *item : w->ui->Version1->actions()) {
        if (item->objectName() != QLatin1String("VersionItem") || !item->isVisible())
            continue;
        SCOPED_TRACE(item->data().toString().toStdString());
        item->trigger();
        if (w->FVersion.tab < 1)
            continue;
        ++demos;
        scramble(w->FPageValues, w->FVersion, 3);
        const PageValues shown = w->FPageValues;
        answer = folder.path(QStringLiteral("demo.txt"));
        w->Export1Click();
        EXPECT_TRUE(fileBytes("demo.txt").contains("\r\n[ ]\r\n"));

        scramble(w->FPageValues, w->FVersion, 4);
        w->Import1Click();
        for (int k : ListedParameters(w->FVersion)) {
            EXPECT_EQ(w->FPageValues.items[k].option, shown.items[k].option) << k;
            EXPECT_DOUBLE_EQ(w->FPageValues.items[k].number, shown.items[k].number) << k;
            EXPECT_EQ(w->FPageValues.items[k].text, shown.items[k].text) << k;
        }
    }
    EXPECT_GT(demos, 0);
    EXPECT_TRUE(folder.dialogs.isEmpty()) << folder.dialogs.join('\n').toStdString();
}

TEST_F(SettingsFilesTest, FileExportFromTheMenuBar)
{
    // The user's documents folder, as the desktop names it.
    QDir(folder.path(QString())).mkpath("config");
    QDir(folder.path(QString())).mkpath("My documents");
    folder.write("config/user-dirs.dirs",
                 "XDG_DOCUMENTS_DIR=\"" + folder.path("My documents").toUtf8() + "\"\n");
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", folder.path("config").toUtf8());
    ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
              folder.path("My documents"));
    start();
    w->show();
    ASSERT_TRUE(w->menuBar()->isVisible());
    ASSERT_TRUE(w->menuBar()->actions().contains(w->ui->File1->menuAction()));
    ASSERT_TRUE(w->ui->File1->actions().contains(w->ui->Export1));

    w->FVersion.tab = 0; // no pages: no dialog
    w->ui->Export1->trigger();
    EXPECT_TRUE(fileDialogs.isEmpty());

    identify(kSamples[3]);
    w->FSession->FSettingsImage = deviceImage(w->FVersion, kSamples[3], 2);
    w->BuildParameterPages();
    ASSERT_TRUE(w->ui->Export1->isEnabled());
    w->ui->Export1->trigger(); // cancelled: nothing written
    ASSERT_EQ(fileDialogs.size(), 1);
    EXPECT_EQ(fileDialogs[0],
              "SaveDialog1|" +
                  QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).absolutePath());

    QDir(folder.path(QString())).mkdir("out");
    answer = folder.path("out/car"); // the suffix is added
    w->ui->Export1->trigger();
    const QString text = QString::fromUtf8(fileBytes("out/car.txt"));
    EXPECT_TRUE(text.startsWith(QString(41, '*') + "Device Information"));
    EXPECT_TRUE(text.contains("\r\nHardware version: QJ710SD_V1.2\r\n"));
    EXPECT_TRUE(text.contains("\r\n[Name: ]\r\nClub race      \r\n"));
    EXPECT_TRUE(text.contains("\r\n[CAR_ESC QJ710SD_V1.2 C1.05]\r\nname=Club race      \r\n1="));

    // A folder that cannot take the file: the user is told, the earlier file stays.
    answer = folder.path("missing/car.txt");
    w->ui->Export1->trigger();
    ASSERT_EQ(folder.dialogs.size(), 1);
    EXPECT_TRUE(folder.dialogs[0].contains("The settings could not be saved:"))
        << folder.dialogs[0].toStdString();
    EXPECT_EQ(QString::fromUtf8(fileBytes("out/car.txt")), text);
    EXPECT_EQ(fileDialogs.last(), "SaveDialog1|" + QDir(folder.path("out")).absolutePath()); // remembered
}

TEST_F(SettingsFilesTest, FileImportFromTheMenuBar)
{
    start();
    w->show();
    ASSERT_TRUE(w->ui->File1->actions().contains(w->ui->Import1));
    const Sample &car = kSamples[3];
    identify(car);
    w->FSession->FSettingsImage = deviceImage(w->FVersion, car, 2);
    w->BuildParameterPages();
    answer = folder.path("car.txt");
    w->ui->Export1->trigger();
    const QByteArray exported = fileBytes("car.txt");
    auto *brake = control<QComboBox>("cbItem11");
    const int brakeOption = brake->currentIndex();
    ASSERT_GE(brakeOption, 0);

    // Another firmware's file, a damaged file: refused, nothing changes.
    QByteArray foreign = exported;
    foreign.replace("[CAR_ESC QJ710SD_V1.2 C1.05]", "[CAR_ESC QJ710SD_V1.2 C2.01]");
    folder.write("foreign.txt", foreign);
    QByteArray damaged = exported;
    damaged.replace("\r\n12=", "\r\n12=x");
    folder.write("damaged.txt", damaged);
    brake->setCurrentIndex((brakeOption + 1) % brake->count()); // the user's own edit
    const PageValues edited = w->FPageValues;
    const struct {
        const char *file, *message;
    } refused[] = {{"foreign.txt", "Can not import different settings!"},
                   {"damaged.txt", "The settings file cannot be imported: Entry \"12\""}};
    for (const auto &r : refused) {
        folder.dialogs.clear();
        answer = folder.path(r.file);
        w->ui->Import1->trigger();
        EXPECT_EQ(fileDialogs.last(), "OpenDialog1|" + QDir(folder.path(QString())).absolutePath());
        ASSERT_EQ(folder.dialogs.size(), 1) << r.file;
        EXPECT_TRUE(folder.dialogs[0].contains(r.message)) << folder.dialogs[0].toStdString();
        EXPECT_EQ(brake->currentIndex(), (brakeOption + 1) % brake->count());
        EXPECT_EQ(w->FPageValues.items[11].option, edited.items[11].option);
    }

    folder.dialogs.clear();
    answer = folder.path("car.txt");
    w->ui->Import1->trigger();
    EXPECT_TRUE(folder.dialogs.isEmpty());
    EXPECT_EQ(brake->currentIndex(), brakeOption); // the page shows the file's choice
}

} // namespace
