// lang.ini: parse time and memory held per MB of a generated file shaped like the shipped one
// (device sections of items in four languages: lines of about 39 bytes, 29 % of the bytes
// outside ASCII), and look-up cost against file size.
#include "platform/inifile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>

namespace
{

// Texts of one parameter in the four languages, as the model sections hold them.
struct Phrases {
    const char *c, *e, *d, *j;
};
const Phrases kNames[] = {
    {"剎車類型", "Brake type", "Bremsart", "ブレーキタイプ"},
    {"進角", "Timing", "Timing", "進角"},
    {"電池類型", "Battery type", "Akkutyp", "バッテリー"},
    {"油門範圍", "Throttle range", "Gasbereich", "スロットル範囲"},
    {"啟動力度", "Start power", "Anlaufkraft", "始動パワー"},
};
const Phrases kHelps[] = {
    {"關閉剎車時，剎車力度不適用而會隱藏。",
     "With the brake off, the brake force does not apply and is hidden.",
     "Bei ausgeschalteter Bremse wird die Kraft ausgeblendet.",
     "ブレーキがオフのとき、ブレーキ力は非表示になります。"},
    {"低壓保護的截止電壓，每節電池。", "Cut-off voltage of the low-voltage protection, per cell.",
     "Abschaltspannung des Unterspannungsschutzes pro Zelle.", "保護のカットオフ電圧。"},
};
const Phrases kValues[] = {
    {"關閉|普通|比例", "Off|Normal|Proportional", "Aus|Normal|Proportional", "オフ|ノーマル|比例"},
    {"低|中|高", "Low|Medium|High", "Niedrig|Mittel|Hoch", "低|中|高"},
};

void line(QByteArray &out, int item, const char *suffix, const char *value)
{
    out += "item";
    out += QByteArray::number(item);
    out += suffix;
    out += '=';
    out += value;
    out += "\r\n";
}

// About `bytes` of lang.ini: a [common] section of settings, then device sections.
QByteArray generate(qsizetype bytes, int *sections)
{
    QByteArray out;
    out.reserve(bytes + 4096);
    out += "; user texts and parameter models\r\n[common]\r\nlang=2\r\nautoupdate=1\r\n"
           "engTitle=KORVA TELIM Quendral\r\nchtTitle=KORVA TELIM Quendral 設定程式\r\n";
    int s = 0;
    while (out.size() < bytes) {
        out += "\r\n[CAR_ESC QJ" + QByteArray::number(700 + s) + "SD_V1.2]\r\nname=Car ESC " +
               QByteArray::number(s) + "\r\ntab=2\r\nitem=40\r\n";
        for (int k = 1; k <= 40; ++k) {
            const Phrases &n = kNames[k % 5], &h = kHelps[k % 2], &v = kValues[k % 2];
            line(out, k, "_cname", n.c);
            line(out, k, "_ename", n.e);
            line(out, k, "_dname", n.d);
            line(out, k, "_jname", n.j);
            line(out, k, "_chelp", h.c);
            line(out, k, "_ehelp", h.e);
            line(out, k, "_dhelp", h.d);
            line(out, k, "_jhelp", h.j);
            line(out, k, "_cvalue", v.c);
            line(out, k, "_evalue", v.e);
            line(out, k, "_dvalue", v.d);
            line(out, k, "_jvalue", v.j);
            line(out, k, "_link", "0,0,1,0");
            line(out, k, "_mode", "0");
        }
        ++s;
    }
    *sections = s;
    return out;
}

void describe(const QByteArray &text)
{
    const qsizetype lines = text.count('\n');
    qsizetype high = 0;
    for (const char c : text)
        high += (uchar(c) >= 0x80) ? 1 : 0;
    std::printf(
        "generated file: %.2f MB, %.1f bytes per line, %.0f %% non-ASCII bytes (shipped: 39, 29 %%)\n",
        text.size() / 1048576.0, double(text.size()) / double(lines), 100.0 * double(high) / text.size());
}

// Heap in use, large (mapped) blocks included.
size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

double lookupNs(const IniFile &ini, int sections)
{
    // Names spelled in another case than the file's, as the program's look-ups often are.
    QList<QPair<QString, QString>> names;
    for (int i = 0; i < 4096; ++i)
        names.append({QStringLiteral("car_esc qj%1sd_v1.2").arg(700 + i % sections),
                      QStringLiteral("ITEM%1_EHELP").arg(1 + i % 40)});
    QElapsedTimer t;
    const int n = 200000;
    int found = 0;
    t.start();
    for (int i = 0; i < n; ++i) {
        const auto &name = names[i % names.size()];
        found += ini.valueExists(name.first, name.second) ? 1 : 0;
    }
    const double ns = double(t.nsecsElapsed()) / n;
    if (found != n)
        std::printf("look-up failed (%d of %d)\n", found, n);
    return ns;
}

} // namespace

int main()
{
    int bigSections = 0, smallSections = 0;
    const QByteArray big = generate(2 << 20, &bigSections);
    const QByteArray small = generate(40 << 10, &smallSections);
    describe(big);
    const double mb = big.size() / 1048576.0;

    IniFile ini;
    double best = 1e18;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        ini.parse(big);
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    // A decode of the same bytes, timed alongside, shows how busy the machine was.
    double decode = 1e18;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        const QString text = QString::fromUtf8(big);
        decode = std::min(decode, double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("parse: %.1f ms per MB (best of 10; goal <= 5); %.2f times a UTF-8 decode of the file\n",
                best / mb, best / decode);

    // Memory the object holds after loading the file the way the program does.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lang.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(big) != big.size())
        return 1;
    file.close();
    const size_t before = heapInUse();
    {
        IniFile loaded(path);
        const size_t held = heapInUse() - before;
        std::printf("memory: %.1f MB per MB of file (goal <= 3)\n", double(held) / double(big.size()));
        if (loaded.sections().size() != ini.sections().size())
            std::printf("loaded file differs from the parsed text\n");
    }

    IniFile smallIni;
    smallIni.parse(small);
    const double nsBig = lookupNs(ini, bigSections), nsSmall = lookupNs(smallIni, smallSections);
    std::printf("look-up: %.0f ns in the %.1f MB file, %.0f ns in a %.0f kB file (ratio %.2f)\n", nsBig, mb,
                nsSmall, small.size() / 1024.0, nsBig / nsSmall);
    return 0;
}
