#pragma once
// The values of the current model's parameters as the pages show them: per parameter its
// option, number or hex text, the stored byte it could not show, and the states the device
// limits and the link rules give it; plus the profile row. The codec fills them from the
// settings image and writes them back; the page widgets show and edit them; editors,
// export/import and the set-up sheet read and write them by parameter index.
#include "pages/paramodel.h"
#include "platform/usertext.h"

#include <QList>
#include <QStringList>
#include <array>
#include <optional>

// Index of the profile row where a parameter index is expected.
constexpr int kProfileValue = -1;

struct PageValue {
    bool listed = false; // a page lists it: it has a row of controls
    int mode = imHidden;

    // Option combo (`cbItem` k).
    bool hasCombo = false;
    QStringList options; // as shown: trimmed to the device's limit, "(*)" on the default
    int option = -1;     // selected option, -1: none
    // The stored byte of a combo that could not show it (or that the fill does not cover);
    // written back as it was until the user picks an option.
    std::optional<int> keptByte;

    // Custom value (kinds 1, 2: spin box) or track value (kinds 5, 6).
    bool hasNumber = false;
    double number = 0;
    double minimum = 0;
    double maximum = 0;
    QList<double> steps; // the values a track bar offers, ascending
    // The stored number the control could not show (a byte, or the 16-bit custom value);
    // written back as it was until the user changes the value.
    std::optional<int> keptNumber;

    // Curve or table as hex text (kinds 3, 4, 8, 9, 11), or the read-only text of kind 10.
    bool hasText = false;
    QString text;

    // States from the device limits, the link rules and the custom entry.
    bool enabled = true;
    bool visible = true;
    bool companionEnabled = false; // spin box or hex text: on the custom entry only
    bool companionVisible = true;

    // The last option ("custom") is chosen.
    bool customChosen() const { return hasCombo && option >= 0 && option + 1 == options.size(); }
};

class PageValues
{
public:
    std::array<PageValue, kMaxItems> items;

    // The profile row (`cbMode`, `eName`) of page 1, when the model keeps profiles.
    bool profileRow = false;
    QStringList profiles;
    int profile = -1;
    QString profileName;
    bool profileNameEnabled = true;

    // Parameter k, or null for an index outside the model's records.
    PageValue *value(int k);
    const PageValue *value(int k) const;

    // Changes made by the user: from then on the control's own value is written, never a
    // kept byte. Each returns false (and changes nothing) when k has no such control.
    bool chooseOption(int k, int option);
    bool setNumber(int k, double number);
    bool setText(int k, const QString &text);
    bool chooseProfile(int index);
    bool setProfileName(const QString &name);

    // The track value nearest to `v` among `steps` (the lower one on a tie).
    static double NearestStep(const QList<double> &steps, double v);
};

// The values a fresh build shows before any device value arrives: option lists in the
// interface language with their "(*)" option chosen, custom values at their minimum,
// tracks at their marked value, the starting curves and tables. `language` is a
// TUiLanguage value. Rows that cannot be set up as written are reported in *problems.
PageValues InitialPageValues(const VERSION &model, int language, UserTexts *problems = nullptr);

// The parameter indexes the pages list, in page order (each once, kind 7 included).
QList<int> ListedParameters(const VERSION &model);
