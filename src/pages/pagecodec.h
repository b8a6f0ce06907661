#pragma once
// The settings image and the page values, per settings family: which bytes each value
// stands for, in both directions. Plain code.
#include "link/settingsfamily.h"
#include "link/settingslayout.h"
#include "pages/pagevalues.h"
#include "pages/paramodel.h"
#include "platform/usertext.h"

#include <QStringList>
#include <cstdint>
#include <span>

constexpr int kImageSize = 32768;
constexpr int kProfileNameBytes = 15;

using ImageView = std::span<const uint8_t, kImageSize>;
using ImageSpan = std::span<uint8_t, kImageSize>;

// Where the values of the identified controller lie: the layout and family of its image.
struct PageImageFormat {
    TSettingsLayout layout;
    TSettingsFamily family = TSettingsFamily::Generic;
    QString deviceType; // chooses the airplane map

    // The image of the controller of this type and hardware.
    static PageImageFormat Of(const QString &deviceType, const QString &hardware);
};

// What a fill found besides the values.
struct FillReport {
    // The device has more parameters or options than the model knows.
    bool tooOld = false;
    // Faults of the model itself (an option list with no entries ...), for the log.
    UserTexts modelErrors;
};

// Applies one parameter's device bytes to its combo value: trims the options to `highest`
// + 1 entries, moves the "(*)" mark to `def`, enables, chooses `value`. A value the list
// cannot show keeps `stored` (the image byte). Returns true when the device offers more
// than the list holds (the program is too old for it); an empty list is a model error
// (*modelError), never "too old".
bool SetComboFromDevice(PageValue &v, int def, bool enabled, int highest, int value, int stored,
                        bool *modelError = nullptr);

// Fills the values from the image (everything but the link rules and the page choice).
FillReport ImageToValues(ImageView img, const PageImageFormat &format, const VERSION &model,
                         PageValues &values);

// Writes the values back into the bytes they stand for; every other byte stays.
void ValuesToImage(ImageSpan img, const PageImageFormat &format, const VERSION &model,
                   const PageValues &values);

// The stored profile name as the pages show it: up to the first zero byte, at most 15 bytes,
// one character per byte (Latin-1).
QString DecodeProfileName(ImageView img, int offset);

// A character the name field can store as it is: one Latin-1 byte other than zero, which
// would end the name.
bool ProfileNameHolds(QChar c);
// The name fits the field whole: at most 15 characters, each one it holds.
bool ProfileNameFits(const QString &name);
