#include "simpresets.h"

#include "link/deviceidentity.h"
#include "link/settingslayout.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace
{

// One option parameter as the controller stores it: its value, the highest option it allows
// and its default, all as stored bytes (with the model's offset where the family keeps one).
struct Option {
    int value, highest, def;
};

// A custom number of the generic family beside its option: range and value, 16 bits each.
struct Custom {
    int item, low, high, value;
};

class Image
{
public:
    Image(const char *type, const char *hardware)
        : L(LayoutOfFamily(SettingsFamilyOf(QLatin1String(type), QLatin1String(hardware)))),
          bytes(AutoReadProgressMax(QLatin1String(type), QLatin1String(hardware)), '\0')
    {
    }

    void put(int at, int v) { bytes[at] = char(v & 0xFF); }
    void word(int at, int v)
    {
        put(at, v >> 8);
        put(at + 1, v);
    }

    // Values, highest options and defaults of the parameters from `first` on.
    void options(std::initializer_list<Option> list, int first = 0)
    {
        int i = first;
        for (const Option &o : list) {
            put(L.valueStart + i, o.value);
            put(L.limitStart + i, o.highest);
            put(L.defaultStart + i, o.def);
            ++i;
        }
    }
    // A track bar keeps only its position.
    void track(int item, int value) { put(L.valueStart + item, value); }
    void custom(const Custom &c)
    {
        word(L.limitStart + 16 + 2 * c.item, c.low);
        word(L.limitStart + 48 + 2 * c.item, c.high);
        word(L.valueStart + 16 + 2 * c.item, c.value);
    }
    // Profiles the controller keeps (stored as the highest index) and parameters it knows.
    void counts(int profiles, int parameters)
    {
        put(L.countStart, profiles - 1);
        put(L.countStart + 1, parameters);
    }
    void profile(int current, const char *name)
    {
        put(L.blockStart, current);
        const int n = int(std::strlen(name));
        for (int i = 0; i < 15; ++i)
            put(L.blockStart + 1 + i, i < n ? name[i] : 0);
    }
    // 64 big-endian RPM words from `minRpm` towards `maxRpm`; shape 1 is the program's own
    // straight start curve, above 1 rises gently first.
    void curve(int index, int minRpm, int maxRpm, double shape)
    {
        for (int l = 0; l < 64; ++l) {
            const double linear = 4.0 * l / 256.0;
            const double v = minRpm + (maxRpm - minRpm) * std::pow(linear, shape);
            word(L.valueStart + 544 + 128 * index + 2 * l, int(std::trunc(v)));
        }
    }
    // 256 levels, 0 to 255; shape 1 is straight.
    void table(int index, double shape)
    {
        for (int i = 0; i < 256; ++i)
            put(L.valueStart + 32 + 256 * index + i, int(std::lround(255.0 * std::pow(i / 255.0, shape))));
    }

    const TSettingsLayout L;
    QByteArray bytes;
};

// The airplane family keeps its seven options at fixed places, without limits or defaults.
QByteArray airplane(const char *type, const char *hardware, std::initializer_list<int> values)
{
    Image img(type, hardware);
    int at = 7;
    for (int v : values)
        img.put(at++, v);
    return img.bytes;
}

SimPresetImages glider()
{
    const char *t = "AIRPLANE", *h = "QJ560_V1.00719KT";
    // Soft brake for the folding propeller, LiPo, soft cut at 3.2 V, soft start, low timing.
    return {airplane(t, h, {1, 0, 0, 2, 1, 0, 0}), airplane(t, h, {0, 0, 0, 2, 0, 1, 0})};
}

SimPresetImages pid()
{
    const char *t = "AIRPLANE_PID", *h = "QJ540V1_120719KT";
    // The third byte is the factory calibration the pages never show.
    return {airplane(t, h, {1, 0, 0x2C, 1, 1, 2, 1}), airplane(t, h, {0, 0, 0x2C, 2, 1, 1, 0})};
}

Image v4Base()
{
    Image img("Veltrion_V4", "QJ520_V2.00719KT");
    img.counts(3, 9);
    // Flight mode is stored one up, its default without the offset.
    img.options({{2, 3, 0}, {1, 4, 2}, {2, 5, 2}});
    img.options({{3, 4, 2}, {0, 2, 1}, {1, 2, 0}, {2, 4, 2}}, 5);
    img.track(3, 6);
    img.track(4, 4);
    return img;
}

SimPresetImages v4()
{
    Image img = v4Base();
    img.profile(0, "Heli 450");
    Image factory = v4Base();
    factory.profile(0, "Veltrion V4");
    factory.put(factory.L.valueStart + 0, 1); // fixed wing
    factory.put(factory.L.valueStart + 1, 2); // 3.2 V
    factory.put(factory.L.valueStart + 7, 0); // brake off
    factory.track(3, 5);
    factory.track(4, 5);
    return {img.bytes, factory.bytes};
}

Image carBase()
{
    Image img("CAR_ESC", "QJ710SD_V1.2");
    img.counts(5, 20);
    img.options({{1, 2, 1},   // forward/reverse with brake
                 {1, 5, 0},   // 2S
                 {4, 6, 4},   // 3.2 V
                 {0, 4, 0},   // no lock RPM
                 {2, 3, 2},   // 10000 rpm
                 {2, 3, 2},   // 50000 rpm
                 {2, 2, 0},   // custom RPM curve
                 {1, 2, 0},   // expo throttle table
                 {0, 2, 0}}); // linear brake table
    // Initial brake is stored one up, its default too.
    img.options(
        {{2, 5, 1}, {2, 4, 0}, {2, 4, 0}, {1, 4, 0}, {2, 4, 0}, {1, 3, 1}, {1, 3, 1}, {2, 2, 2}, {0, 1, 0}},
        11);
    img.track(9, 18);
    img.track(10, 10);
    img.curve(0, 10000, 50000, 1.3);
    img.table(0, 1.6);
    img.table(1, 1.0);
    return img;
}

SimPresetImages car()
{
    Image img = carBase();
    img.profile(1, "Stock 17.5T");
    Image factory = carBase();
    factory.profile(0, "Mode 1");
    factory.put(factory.L.valueStart + 6, 0); // linear RPM curve
    factory.curve(0, 10000, 50000, 1.0);
    factory.put(factory.L.valueStart + 7, 0); // linear throttle table
    factory.table(0, 1.0);
    factory.track(9, 15);
    factory.track(10, 0);
    return {img.bytes, factory.bytes};
}

Image car2Base()
{
    Image img("CAR_ESC", "QJ710SD_V1.2");
    img.counts(3, 8);
    img.options({{1, 1, 0}, {1, 2, 1}, {0, 2, 0}, {1, 2, 1}, {2, 2, 0}});
    img.options({{1, 1, 0}, {2, 4, 1}}, 6); // custom brake curve, gear ratio 3.0:1
    img.track(5, 12);
    img.curve(0, 5000, 30000, 1.5); // from the minimum to the maximum RPM
    img.table(0, 1.4);
    return img;
}

SimPresetImages car2()
{
    Image img = car2Base();
    img.profile(0, "Wet track");
    Image factory = car2Base();
    factory.profile(0, "Mode 1");
    factory.put(factory.L.valueStart + 4, 0);
    factory.curve(0, 5000, 30000, 1.0);
    factory.put(factory.L.valueStart + 6, 0);
    factory.table(0, 1.0);
    factory.track(5, 10);
    return {img.bytes, factory.bytes};
}

Image genericBase()
{
    Image img("AIRPLANE_ESC", "QXM-DV80A00719KT");
    img.counts(1, 11);
    img.options({{1, 3, 0},      // normal brake
                 {5, 10, 5},     // 50 %
                 {0, 2, 0},      // LiPo
                 {3, 5, 0},      // 4S
                 {4, 4, 2},      // custom cutoff voltage
                 {0, 1, 0},      // soft cut
                 {2, 4, 1},      // 15 degrees
                 {1, 2, 1},      // medium startup power
                 {1, 2, 0},      // governor low
                 {1, 2, 1},      // medium gain
                 {0, 1, 0}});    // normal rotation
    img.custom({4, 25, 40, 31}); // tenths of a volt
    img.custom({6, 0, 30, 18});  // degrees
    return img;
}

SimPresetImages generic()
{
    Image img = genericBase();
    Image factory = genericBase();
    for (auto [item, value] : {std::pair{0, 0}, {4, 2}, {6, 1}, {8, 0}})
        factory.put(factory.L.valueStart + item, value);
    factory.custom({4, 25, 40, 32});
    factory.custom({6, 0, 30, 15});
    return {img.bytes, factory.bytes};
}

SimPresetImages programCard()
{
    // The box's own model has no parameters: it knows none and keeps no profiles.
    Image img("PROGRAMECARD", "QJ630_V2.1");
    img.counts(1, 0);
    return {img.bytes, img.bytes};
}

} // namespace

bool PresetImages(const QString &preset, SimPresetImages *out)
{
    static const struct {
        const char *name;
        SimPresetImages (*make)();
    } kImages[] = {{"glider", glider},
                   {"pid", pid},
                   {"v4", v4},
                   {"car", car},
                   {"car2", car2},
                   {"generic", generic},
                   {"programcard", programCard},
                   {"opto", glider}};
    for (const auto &p : kImages)
        if (preset == QLatin1String(p.name)) {
            *out = p.make();
            return true;
        }
    return false;
}
