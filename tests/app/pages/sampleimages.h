/*
 * Builds 32 KiB controller images from a seed: every byte starts as Mersenne Twister noise, then
 * deviceImage overwrites the bytes the model binds so each stored option falls inside its list.
 * The Sample's family picks the branch. Airplane writes fixed bytes 7 to 13. The other families
 * write at the offsets of the Sample's TSettingsLayout, item i at start + i. The optional `shown`
 * map collects, per item index, the option a page should then display.
 */
#pragma once
// Controller images the sample models can show whole, for tests that fill the pages from a
// device: noise, with every byte the model binds set to a value its page can show.
#include "link/settingsfamily.h"
#include "link/settingslayout.h"
#include "pages/paramodel.h"
#include "pages/rowvalues.h"
#include "platform/inifile.h"
#include "platform/textutils.h"

#include <array>
#include <map>
#include <random>

namespace sampleimages
{

using Image = std::array<uint8_t, 32768>;

// One row of kSamples: the identity strings plus the family and layout that deviceImage uses to
// place bytes.
struct Sample {
    const char *type, *hardware, *firmware;
    TSettingsFamily family;
    TSettingsLayout layout;
};

// kAirplane is shared by both Airplane samples, yet the Airplane branch of deviceImage returns
// before reading any field of the layout.
const TSettingsLayout kAirplane{0, 16, 7, 0, 0, 0};
const TSettingsLayout kCar{48, 688, 64, 1376, 1424, 16};
const TSettingsLayout kV4{48, 96, 64, 96, 144, 16};
const TSettingsLayout kGeneric{176, 64, 192, 0, 96, 32};

const Sample kSamples[] = {
    {"AIRPLANE", "QJ560_V1.00719KT", "G1.20", TSettingsFamily::Airplane, kAirplane},
    {"AIRPLANE_PID", "QJ540V1_120719KT", "P2.05", TSettingsFamily::Airplane, kAirplane},
    {"Veltrion_V4", "QJ520_V2.00719KT", "V4.10", TSettingsFamily::V4Series, kV4},
    {"CAR_ESC", "QJ710SD_V1.2", "C1.05", TSettingsFamily::CarWithProfiles, kCar},
    {"CAR_ESC", "QJ710SD_V1.2", "C2.01", TSettingsFamily::CarWithProfiles, kCar},
    {"AIRPLANE_ESC", "QXM-DV80A00719KT", "A3.01", TSettingsFamily::Generic, kGeneric},
};

// For Airplane item i the stored value is drawn from 0 to kAirplaneHighest[i] inclusive, e.g. i =
// 3 gives rng() % 4, so 0..3.
const int kAirplaneHighest[7] = {2, 2, 2, 3, 2, 3, 2};

// Parses the item's `_min` as an integer and falls back to 0 when it does not parse; deviceImage
// adds it so a stored byte is index plus minimum.
inline int offsetOf(const ITEM &it)
{
    int m = 0;
    return IniFile::parseInteger(it._min, &m) ? m : 0;
}

// A controller image the model can show whole (every stored option inside its list); all
// other bytes are noise that must survive. `shown` gets the option each combo should show.
inline Image deviceImage(const VERSION &m, const Sample &s, unsigned seed,
                         std::map<int, int> *shown = nullptr)
{
    // Lets the body write through `shown` unconditionally when the caller passed no map.
    std::map<int, int> ignored;
    if (!shown)
        shown = &ignored;
    // All randomness comes from this generator in a fixed order, so one seed always yields the
    // same image and the same `shown`.
    std::mt19937 rng(seed);
    Image img;
    for (auto &b : img)
        b = uint8_t(rng());
    const TSettingsLayout &L = s.layout;
    if (s.family == TSettingsFamily::Airplane) {
        // Only the first seven items, or fewer if the model has fewer; hidden ones keep their
        // noise and get no `shown` entry.
        for (int i = 0; i < 7 && i < m.item; ++i)
            if (m.items[i]._mode != imHidden)
                img[7 + i] = uint8_t((*shown)[i] = int(rng() % (kAirplaneHighest[i] + 1)));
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
        // Generic track items keep noise; the others store one of TrackValuesOf's steps, truncated
        // to int and then to a byte, and the draw needs at least one step.
        if (ModeIsTrack(mode)) {
            if (s.family == TSettingsFamily::Generic)
                continue;
            QList<double> steps;
            double start = 0;
            UserText error;
            TrackValuesOf(it, options, &steps, &start, &error);
            img[L.valueStart + i] = uint8_t(int(steps[int(rng() % unsigned(steps.size()))]));
            continue;
        }
        // Items without a combo, or with an empty option list, get no bytes written and no `shown`
        // entry.
        if (!ModeHasCombo(mode) || options.isEmpty())
            continue;
        const int n = int(options.size());
        const int index = int(rng() % unsigned(n));
        const int def = int(rng() % unsigned(n));
        (*shown)[i] = index;
        // Example: `_min` "5", n = 4, index 2 gives a value byte of 7 and a limit byte of 3 in a
        // non-Generic family.
        const bool offset = s.family != TSettingsFamily::Generic &&
                            !(ModeIsCurve(mode) || ModeIsTable(mode) || mode == imComboChart);
        const int mi = offset ? offsetOf(it) : 0;
        img[L.limitStart + i] = uint8_t(n - 1);
        img[L.valueStart + i] = uint8_t(index + mi);
        // Only CarWithProfiles adds the minimum to the default byte, and only for items without a
        // spin box.
        img[L.defaultStart + i] =
            uint8_t(def + (s.family == TSettingsFamily::CarWithProfiles && !ModeHasSpin(mode) ? mi : 0));
        // Three 16-bit big-endian numbers per spin item, two bytes apart: low 0..99, high at least
        // low + 50, value low..low + 49, so value < high; e.g. 300 is stored as 0x01 then 0x2C.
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
            img[L.valueStart + 3] = uint8_t((*shown)[3] = 0);
        // Runs after the first check, so a byte 3 it just set to 0 also forces byte 5 to 0.
        if (img[L.valueStart + 3] == 0)
            img[L.valueStart + 5] = uint8_t((*shown)[5] = 0);
    }
    return img;
}

} // namespace sampleimages
