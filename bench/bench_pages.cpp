// Parameter pages: model load of the largest section from a 2 MB lang.ini, on the GUI thread
// and through the worker, and building and filling the pages of a 40-parameter model.
#include "app/pages/pagescontroller.h"
#include "app/window/frminterface.h"
#include "pages/modelloader.h"
#include "platform/eventpump.h"
#include "platform/hidcontroller.h"
#include "platform/inifile.h"
#include "platform/modal.h"
#include "simbox.h"
#include "simtransport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <functional>

namespace
{

// The type and hardware together spell the header of the bench's own section, "[CAR_ESC
// QJ710SD_BENCH]", so the model choice below and the simulated box's identity both arrive at that
// section; the firmware string is passed to both as well.
const char *const kType = "CAR_ESC";
const char *const kHardware = "QJ710SD_BENCH";
const char *const kFirmware = "C9.99";

// A car-family model of 40 parameters on six pages: combos, custom values, track bars,
// two tables, a curve and a chart row.
QByteArray benchSection()
{
    // Six pages and 40 items are declared here, so the page groups and item lines below must keep
    // to those counts.
    QByteArray s = "[CAR_ESC QJ710SD_BENCH]\r\nname=Bench\r\ndemo=0\r\nsite_enabled=1\r\n"
                   "site_evalue=Mode 1|Mode 2|Mode 3\r\ntab=6\r\nitem=40\r\nmax=40\r\n";
    // Page p+1 takes every sixth index starting at p: page 1 gets 0, 6, …, 36 (seven entries) and
    // page 6 gets 5, 11, …, 35 (six), so all 40 indices 0 to 39 land on exactly one page.
    for (int p = 0; p < 6; ++p) {
        QByteArrayList group;
        for (int k = p; k < 40; k += 6)
            group << QByteArray::number(k);
        s += "tab" + QByteArray::number(p + 1) + "_ename=Page " + QByteArray::number(p + 1) + "\r\n";
        s += "tab" + QByteArray::number(p + 1) + "_group=-," + group.join(',') + "\r\n";
    }
    // Indices in the groups run from 0, while the keys written here run from item1 to item40.
    for (int k = 0; k < 40; ++k) {
        const QByteArray key = "item" + QByteArray::number(k + 1);
        int mode = 0;
        QByteArray options = "Off|Low|Medium|High|Very high|Auto|1000rpm|2000rpm|3000rpm|4000rpm";
        // Most items keep mode 0; k = 10 gives 1 and k = 11 gives 2, and only these two get
        // "|Custom" and a custom range of 0 to 300.
        if (k == 10 || k == 11)
            mode = 1 + (k - 10);
        else if (k == 20 || k == 21)
            mode = 5;
        else if (k == 30 || k == 31)
            mode = 8;
        else if (k == 33)
            mode = 9;
        else if (k == 34)
            mode = 11;
        s += key + "_ename=Parameter " + QByteArray::number(k) + "\r\n";
        s += key + "_ehelp=What parameter " + QByteArray::number(k) + " does, in a sentence or two.\r\n";
        // Mode 5 items take the range text "0-100/1" and an extra _max=0 line. All other items
        // take the ten-option list, e.g. item11 (k = 10) ends its list with "|Custom".
        s += key + "_evalue=" +
             (mode == 5 ? QByteArray("0-100/1") : options + (mode == 1 || mode == 2 ? "|Custom" : "")) +
             "\r\n";
        s += key + "_mode=" + QByteArray::number(mode) + "\r\n";
        if (mode == 1 || mode == 2)
            s += key + "_mincustom=0\r\n" + key + "_maxcustom=300\r\n";
        if (mode == 5)
            s += key + "_max=0\r\n";
        // Only item34 (k = 33) gets link bounds, 7 and 8.
        if (mode == 9)
            s += key + "_minlink=7\r\n" + key + "_maxlink=8\r\n";
    }
    return s;
}

// lang.ini of the program, padded with copies of its device sections up to 2 MB.
QByteArray bigLangIni(const QByteArray &shipped)
{
    // The bench section is appended before any padding, so it appears once, under its own name.
    QByteArray out = shipped + "\r\n" + benchSection();
    // The copies start at the first section header after [common]. If none is found, first is -1,
    // models stays empty and the loop below adds nothing.
    const qsizetype first = shipped.indexOf("\n[", shipped.indexOf("[common]") + 1);
    const QByteArray models = first > 0 ? shipped.mid(first + 1) : QByteArray();
    // Each copy prefixes every header with "COPYn " so the names do not clash. The first header of
    // models has no newline in front of it, so the first replace misses it; the second replace
    // renames it, but only when it is "[AIRPLANE QJ560]". Copies stop once 2 MB is passed.
    for (int copy = 0; out.size() < 2 * 1024 * 1024 && !models.isEmpty(); ++copy)
        out += "\r\n" +
               QByteArray(models)
                   .replace("\n[", "\n[COPY" + QByteArray::number(copy) + " ")
                   .replace("[AIRPLANE QJ560]", "[COPY" + QByteArray::number(copy) + " AIRPLANE QJ560]");
    return out;
}

// Returns the fastest of runs timings in milliseconds, so a run slowed by other load on the
// machine does not count.
double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

void copyFile(const QString &from, const QString &to)
{
    // QFile::copy does not overwrite an existing file, so the target is removed first.
    QFile::remove(to);
    QFile::copy(from, to);
}

} // namespace

int main(int argc, char **argv)
{
    // Without a platform set, the offscreen one lets the window run with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    QFile shipped(bin + QStringLiteral("lang.ini"));
    if (!shipped.open(QIODevice::ReadOnly)) {
        std::printf("lang.ini not found beside the program\n");
        return 1;
    }
    const QByteArray big = bigLangIni(shipped.readAll());

    IniFile ini;
    ini.parse(big);
    VERSION model;
    // The file is parsed once above, so only the section choice and the model read are timed.
    const double load = bestOf(20, [&] {
        const QString section = ChooseModelSections(ini, {}, kType, kHardware, kFirmware).chosen();
        ReadParameterModel(ini, section, model, nullptr);
    });
    std::printf(
        "model load: %.2f MB lang.ini, %d sections, %d parameters: %.2f ms (best of 20; goal < 10 ms)\n",
        big.size() / 1048576.0, int(ini.sections().size()), model.item, load);

    // The whole window in a program folder of its own (it writes lang.ini at exit).
    QTemporaryDir folder;
    QDir().mkpath(folder.filePath("help"));
    QFile out(folder.filePath("lang.ini"));
    out.open(QIODevice::WriteOnly);
    out.write(big);
    out.close();
    copyFile(bin + "version_control.xml", folder.filePath("version_control.xml"));
    copyFile(bin + "help/help_en.html", folder.filePath("help/help_en.html"));
    TfrmInterface::SetProgramFolder(folder.path());
    // The controller comes from a simulated box: the program identifies it (a car controller,
    // which it does not read), and the pages are filled from an image of the bench's own.
    SetModalRunner([](QDialog *) { return 1; });
    SimTransport transport;
    SimBox box;
    box.identity = SimIdentity{kType, kHardware, kFirmware, {}, {}};
    transport.plug(&box);
    HidController::setTransportOverride(&transport);
    TfrmInterface w;
    QElapsedTimer identification;
    identification.start();
    // Waits in 20 ms steps, for at most 10 s, until the box is connected and polling has stopped.
    while (!(w.session().connected() && !w.session().polling()) && identification.elapsed() < 10000)
        EventPump::instance().waitMilliseconds(20);
    if (!w.session().connected()) {
        std::printf("the simulated controller was not identified\n");
        return 1;
    }

    // Each of the 20 runs starts a load on the worker and waits for it, so the hand-over back to
    // the GUI thread is in the time.
    const double worker = bestOf(20, [&] {
        w.pages().StartModelLoad();
        w.pages().WaitModelLoaded();
    });
    std::printf("model load on the worker, hand-over included: %.2f ms (best of 20)\n", worker);

    // Every byte gets i mod 5 (byte 7 gets 2), so each run fills the pages from the same image; a
    // few fixed bytes then overwrite the pattern.
    std::array<uint8_t, kSettingsImageSize> image{};
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i % 5);
    image[1376] = 2;
    image[1377] = 40;
    for (int k = 0; k < 40; ++k)
        image[1424 + k] = 9;
    const double build = bestOf(10, [&] { w.pages().BuildParameterPages(image); });
    std::printf("build and fill of %d pages with %d parameters: %.1f ms (best of 10; goal < 50 ms)\n",
                w.pages().version().tab, w.pages().version().item, build);
    // A separate copy receives the controls' values, so image stays as it was built.
    std::array<uint8_t, kSettingsImageSize> written = image;
    const double write = bestOf(20, [&] { w.pages().ControlsToSettings(written); });
    std::printf("pages to image: %.2f ms (best of 20)\n", write);
    return 0;
}
