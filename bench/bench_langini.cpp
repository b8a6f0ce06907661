// lang.ini parse of a generated 2 MB file with 200 sections, and look-up cost against file size.
#include "platform/inifile.h"

#include <QElapsedTimer>
#include <cstdio>

namespace
{

QByteArray generate(int sections, int keysPerSection)
{
    QByteArray out;
    out += "[common]\r\nlang=2\r\n";
    for (int s = 0; s < sections; ++s) {
        out += "[DEVICE_" + QByteArray::number(s) + " QJ560_V1.00719KT G1.20]\r\n";
        for (int k = 0; k < keysPerSection; ++k)
            out += "item" + QByteArray::number(k) +
                   "_ehelp=Some help text for this parameter, with "
                   "enough words to make the line realistic;;pic.png\r\n";
    }
    return out;
}

double lookupNs(const IniFile &ini, int sections, int keys)
{
    QElapsedTimer t;
    const int n = 200000;
    int found = 0;
    t.start();
    for (int i = 0; i < n; ++i) {
        const QString section = QStringLiteral("device_%1 qj560_v1.00719kt g1.20").arg(i % sections);
        found += ini.valueExists(section, QStringLiteral("ITEM%1_EHELP").arg(i % keys)) ? 1 : 0;
    }
    const double ns = double(t.nsecsElapsed()) / n;
    if (found != n)
        std::printf("look-up failed (%d of %d)\n", found, n);
    return ns;
}

} // namespace

int main()
{
    const QByteArray big = generate(200, 100);
    const QByteArray small = generate(2, 100);
    IniFile ini;
    double best = 1e18;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        ini.parse(big);
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    IniFile smallIni;
    smallIni.parse(small);
    std::printf("lang.ini parse: %.2f MB, %d sections: %.1f ms (best of 10; goal < 30 ms)\n",
                big.size() / 1048576.0, int(ini.sections().size()), best);
    const double nsBig = lookupNs(ini, 200, 100), nsSmall = lookupNs(smallIni, 2, 100);
    std::printf("look-up: %.0f ns in the 2 MB file, %.0f ns in a %.0f kB file (ratio %.2f)\n", nsBig, nsSmall,
                small.size() / 1024.0, nsBig / nsSmall);
    return 0;
}
