// File > Export and File > Import on the sample models: the file dialog answered with a fixed
// name, the pages filled from controller images and written back.
#include "app/pages/pageedits.h"
#include "app/pages/pageswindow.h"
#include "app/pages/sampleimages.h"
#include "pages/rowvalues.h"
#include "platform/inifile.h"
#include "platform/textutils.h"
#include "ui_frminterface.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <random>
#include <utility>

namespace
{

using namespace sampleimages;

QByteArray withoutTrailingBlanks(const QByteArray &file)
{
    QByteArray out;
    for (const QByteArray &line : file.split('\n'))
        out += line.trimmed() + '\n';
    return out;
}

// Every listed value changed at random, as a user's edits would.
PageValues scrambled(PageValues v, const VERSION &m, unsigned seed)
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
    return v;
}

class SettingsFilesTest : public ::testing::Test, public PagesWindow
{
protected:
    SettingsFilesTest()
    {
        // The file dialog takes the fixed name; other dialogs are recorded and closed.
        folder.answerFileDialogs([this](QFileDialog &files) {
            fileDialogs << files.objectName() + QLatin1Char('|') + files.directory().absolutePath();
            return answer;
        });
        useBox();
    }
    // The sample controller identified through the box, its model loaded. The program does
    // not read the car controllers; what it says about that is not looked at here.
    void identify(const Sample &s)
    {
        w->session().SetDemoMode(false);
        ASSERT_TRUE(PagesWindow::identify(s.type, s.hardware, s.firmware)) << s.type;
        ASSERT_EQ(w->session().layout(), s.layout);
        w->pages().LoadParameterModel(QString());
        folder.dialogs.clear();
    }
    QByteArray fileBytes(const QString &name) const { return folder.read(name); }
    // The car sample's pages, read from the box, exported through File > Export to car.txt.
    QByteArray exportCar()
    {
        start();
        w->show();
        const Sample &car = kSamples[3];
        identify(car);
        w->pages().BuildParameterPages(deviceImage(w->pages().version(), car, 2));
        answer = folder.path("car.txt");
        w->ui->Export1->trigger();
        return fileBytes("car.txt");
    }
    // The user changes the values the pages show at random, through their controls (curves
    // and tables from a settings file of other ones).
    void scramble(unsigned seed)
    {
        const user::PageEditor editor(
            *w,
            [this](const QString &file) {
                const QString kept = std::exchange(answer, file);
                w->ui->Import1->trigger();
                answer = kept;
            },
            folder.path(QStringLiteral("edits.txt")));
        const QStringList missed =
            editor.edit(scrambled(w->pages().pageValues(), w->pages().version(), seed));
        EXPECT_TRUE(missed.isEmpty()) << missed.join(',').toStdString();
    }

    QString answer; // the file the dialog returns, empty: the user cancels
    QStringList fileDialogs;
};

TEST_F(SettingsFilesTest, ExportThenImportLeavesTheControllersBytes)
{
    start();
    for (const Sample &s : kSamples) {
        SCOPED_TRACE(std::string(s.type) + " " + s.firmware);
        identify(s);
        ASSERT_GT(w->pages().version().tab, 0);
        const Image image = deviceImage(w->pages().version(), s, 11);
        w->pages().BuildParameterPages(image);
        folder.dialogs.clear();

        answer = folder.path(QStringLiteral("%1.txt").arg(s.firmware));
        w->ui->Export1->trigger();
        const QByteArray exported = fileBytes(QStringLiteral("%1.txt").arg(s.firmware));
        ASSERT_FALSE(exported.isEmpty());
        EXPECT_TRUE(
            exported.contains("\r\n[" + SettingsSectionName(w->session().Identity()).toUtf8() + "]\r\n"));

        scramble(5);
        w->ui->Import1->trigger();
        EXPECT_TRUE(folder.dialogs.isEmpty()) << folder.dialogs.join('\n').toStdString();

        Image sent = image;
        w->pages().ControlsToSettings(sent); // what Apply sends
        for (size_t i = 0; i < image.size(); ++i)
            if (sent[i] != image[i]) {
                ADD_FAILURE() << "byte " << i << " changed";
                break;
            }
        // The pages show the file's values: exporting them again gives the same file.
        answer = folder.path(QStringLiteral("again.txt"));
        w->ui->Export1->trigger();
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
        if (w->pages().version().tab < 1)
            continue;
        ++demos;
        scramble(3);
        const PageValues shown = w->pages().pageValues();
        answer = folder.path(QStringLiteral("demo.txt"));
        w->ui->Export1->trigger();
        // The section names the model, so no other model takes the file.
        EXPECT_TRUE(
            fileBytes("demo.txt").contains("\r\n[Demo " + item->data().toString().toUtf8() + "]\r\n"));

        scramble(4);
        w->ui->Import1->trigger();
        for (int k : ListedParameters(w->pages().version())) {
            EXPECT_EQ(w->pages().pageValues().items[k].option, shown.items[k].option) << k;
            EXPECT_DOUBLE_EQ(w->pages().pageValues().items[k].number, shown.items[k].number) << k;
            EXPECT_EQ(w->pages().pageValues().items[k].text, shown.items[k].text) << k;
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

    // Started without a controller or a demonstration model: no pages, no dialog.
    ASSERT_EQ(w->pages().version().tab, 0);
    w->ui->Export1->trigger();
    EXPECT_TRUE(fileDialogs.isEmpty());

    identify(kSamples[3]);
    w->pages().BuildParameterPages(deviceImage(w->pages().version(), kSamples[3], 2));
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
    const QByteArray exported = exportCar();
    ASSERT_TRUE(w->ui->File1->actions().contains(w->ui->Import1));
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
    const PageValues edited = w->pages().pageValues();
    const struct {
        const char *file, *message;
    } refused[] = {{"foreign.txt", "Can not import different settings!"},
                   {"damaged.txt", "The settings file cannot be imported: damaged.txt: Entry \"12\""}};
    for (const auto &r : refused) {
        folder.dialogs.clear();
        answer = folder.path(r.file);
        w->ui->Import1->trigger();
        EXPECT_EQ(fileDialogs.last(), "OpenDialog1|" + QDir(folder.path(QString())).absolutePath());
        ASSERT_EQ(folder.dialogs.size(), 1) << r.file;
        EXPECT_TRUE(folder.dialogs[0].contains(r.message)) << folder.dialogs[0].toStdString();
        EXPECT_EQ(brake->currentIndex(), (brakeOption + 1) % brake->count());
        EXPECT_EQ(w->pages().pageValues().items[11].option, edited.items[11].option);
    }

    folder.dialogs.clear();
    answer = folder.path("car.txt");
    w->ui->Import1->trigger();
    EXPECT_TRUE(folder.dialogs.isEmpty());
    EXPECT_EQ(brake->currentIndex(), brakeOption); // the page shows the file's choice
}

// An export that a text editor saved again: with CR alone at each line end, or as UTF-16 with
// its byte-order mark, it is read as the export it is. An encoding it is not read in is refused
// with the file and the encoding named, and the pages stay as they were.
TEST_F(SettingsFilesTest, AnExportSavedAgainByATextEditorIsRead)
{
    const QByteArray exported = exportCar();
    ASSERT_TRUE(exported.contains("\r\n"));
    QByteArray crOnly = exported;
    crOnly.replace("\r\n", "\r");
    // UTF-16 written out here: each character's two bytes, low or high byte first.
    const auto utf16 = [](const QByteArray &utf8, bool little, bool mark) {
        QByteArray out = mark ? QByteArray(little ? "\xFF\xFE" : "\xFE\xFF") : QByteArray();
        for (const QChar c : QString::fromUtf8(utf8)) {
            const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
            out.append(little ? low : high).append(little ? high : low);
        }
        return out;
    };
    const struct {
        const char *file;
        QByteArray bytes;
        const char *refusal; // nullptr: read
    } cases[] = {
        {"cr.txt", crOnly, nullptr},
        {"utf16le.txt", utf16(exported, true, true), nullptr},
        {"utf16be.txt", utf16(exported, false, true), nullptr},
        {"utf16le-cr.txt", utf16(crOnly, true, true), nullptr},
        {"utf32.txt", QByteArray("\xFF\xFE\0\0", 4) + QByteArray(12, 'x'),
         "The settings file cannot be imported: utf32.txt: the file is saved as UTF-32"},
        {"nomark.txt", utf16(exported, true, false),
         "nomark.txt: the file is saved as UTF-16 LE without a byte-order mark"},
        {"cut.txt", utf16(exported, true, true).chopped(1),
         "cut.txt: the file is marked as UTF-16 LE but holds bytes that are no UTF-16 LE"},
    };
    auto *brake = control<QComboBox>("cbItem11");
    const int brakeOption = brake->currentIndex();
    ASSERT_GE(brakeOption, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        brake->setCurrentIndex((brakeOption + 1) % brake->count()); // the user's own edit
        folder.write(c.file, c.bytes);
        folder.dialogs.clear();
        answer = folder.path(c.file);
        w->ui->Import1->trigger();
        if (!c.refusal) {
            EXPECT_TRUE(folder.dialogs.isEmpty()) << folder.dialogs.join('\n').toStdString();
            EXPECT_EQ(brake->currentIndex(), brakeOption); // the file's choice
            continue;
        }
        ASSERT_EQ(folder.dialogs.size(), 1);
        EXPECT_TRUE(folder.dialogs[0].contains(c.refusal)) << folder.dialogs[0].toStdString();
        EXPECT_EQ(brake->currentIndex(), (brakeOption + 1) % brake->count());
    }
}

// Each demonstration model's file goes back into that model's pages and into no other's.
TEST_F(SettingsFilesTest, ADemoModelsFileIsRefusedByEveryOtherDemoModel)
{
    start();
    QList<QAction *> models;
    for (QAction *item : w->ui->Version1->actions())
        if (item->objectName() == QLatin1String("VersionItem") && item->isVisible()) {
            item->trigger();
            if (w->pages().version().tab > 0)
                models << item;
        }
    ASSERT_GE(models.size(), 2);
    for (QAction *from : models) {
        from->trigger();
        answer = folder.path(QStringLiteral("demo.txt"));
        w->ui->Export1->trigger();
        for (QAction *to : models) {
            SCOPED_TRACE(from->text().toStdString() + " into " + to->text().toStdString());
            to->trigger();
            scramble(7);
            const PageValues before = w->pages().pageValues();
            folder.dialogs.clear();
            w->ui->Import1->trigger();
            if (to == from) {
                EXPECT_TRUE(folder.dialogs.isEmpty()) << folder.dialogs.join('\n').toStdString();
                continue;
            }
            EXPECT_EQ(folder.dialogs.join('\n').toStdString(), "Can not import different settings!");
            for (int k : ListedParameters(w->pages().version())) {
                EXPECT_EQ(w->pages().pageValues().items[k].option, before.items[k].option) << k;
                EXPECT_DOUBLE_EQ(w->pages().pageValues().items[k].number, before.items[k].number) << k;
                EXPECT_EQ(w->pages().pageValues().items[k].text, before.items[k].text) << k;
            }
        }
    }
}

// A profile name read from the controller goes through File > Export and File > Import as it
// was, control bytes and all; the file keeps one entry per line.
TEST_F(SettingsFilesTest, AProfileNameWithControlBytesComesBackWhole)
{
    start();
    const Sample &car = kSamples[3];
    const QByteArray names[] = {"Pit\nlane",     "Wet\r\n",    "\tIndoor",       "Back\\slash",
                                "\"Quoted\"",    "A\\x41\x01", "Del\x7f",        "Caf\xe9",
                                "\"\\\"x\\\"\"", "\x1b[1m",    "123456789012345"};
    for (const QByteArray &stored : names) {
        SCOPED_TRACE(stored.toStdString());
        identify(car);
        Image image = deviceImage(w->pages().version(), car, 3);
        for (int i = 0; i < 15; ++i)
            image[car.layout.blockStart + 1 + i] = i < stored.size() ? uint8_t(stored[i]) : 0;
        w->pages().BuildParameterPages(image);
        auto *name = control<QLineEdit>("eName");
        ASSERT_NE(name, nullptr);
        const QString shown = QString::fromLatin1(stored);
        ASSERT_EQ(name->text().toStdString(), shown.toStdString());

        answer = folder.path(QStringLiteral("name.txt"));
        w->ui->Export1->trigger();
        const QByteArray file = fileBytes(QStringLiteral("name.txt"));
        EXPECT_EQ(file.count('\n'), file.count("\r\n"));
        EXPECT_EQ(file.count('\r'), file.count("\r\n"));

        name->setText(QStringLiteral("Other"));
        folder.dialogs.clear();
        w->ui->Import1->trigger();
        EXPECT_TRUE(folder.dialogs.isEmpty()) << folder.dialogs.join('\n').toStdString();
        EXPECT_EQ(name->text().toStdString(), shown.toStdString());
        Image sent = image;
        w->pages().ControlsToSettings(sent);
        EXPECT_TRUE(sent == image);
    }
}

} // namespace
