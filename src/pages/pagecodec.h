#pragma once
// The settings image and the page controls, per settings family: which bytes each control
// stands for, in both directions. Plain code; the controls are reached through PageControls,
// which the main window implements with its widgets and tests with plain records.
#include "link/settingslayout.h"
#include "pages/paramodel.h"

#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>

constexpr int kImageSize = 32768;
constexpr int kProfileNameBytes = 15;
// PageControls index of the profile combo `cbMode`.
constexpr int kModeCombo = -1;

using ImageView = std::span<const uint8_t, kImageSize>;
using ImageSpan = std::span<uint8_t, kImageSize>;

class PageControls
{
public:
    enum Kind { Combo, Spin, Track };

    virtual ~PageControls() = default;

    // Option combo of parameter k (`cbItem` k), or `cbMode` for kModeCombo.
    virtual bool hasCombo(int k) const = 0;
    virtual int comboCount(int k) const = 0;
    virtual QString comboText(int k, int i) const = 0;
    virtual void setComboText(int k, int i, const QString &text) = 0;
    virtual void removeLastComboEntry(int k) = 0;
    virtual void setComboEntries(int k, const QStringList &entries) = 0;
    virtual bool comboEnabled(int k) const = 0;
    virtual void setComboEnabled(int k, bool on) = 0;
    virtual int comboIndex(int k) const = 0;
    // Selects `index` (-1: nothing) and runs the change handling once, even when the
    // selection stays as it was.
    virtual void selectCombo(int k, int index) = 0;

    // The second control `eItem` k: a hex text box, a custom-value spin box or a track bar.
    virtual bool hasText(int k) const = 0;
    virtual QString text(int k) const = 0;
    virtual void setText(int k, const QString &text) = 0;
    virtual bool hasSpin(int k) const = 0;
    virtual double spinValue(int k) const = 0;
    virtual void setSpin(int k, double minimum, double maximum, double value) = 0;
    virtual bool hasTrack(int k) const = 0;
    virtual int trackValue(int k) const = 0;
    // Sets the position and runs the change handling once.
    virtual void setTrack(int k, int value) = 0;

    // The profile name box `eName`.
    virtual bool hasName() const = 0;
    virtual QString name() const = 0;
    virtual void setName(const QString &name) = 0;
    virtual void setNameEnabled(bool on) = 0;

    // A control that could not show its stored value shows a stand-in (the default option,
    // a clamped number). While it still shows that stand-in, the stored bytes are kept.
    virtual void setStandIn(Kind kind, int k, std::optional<double> shown) = 0;
    virtual std::optional<double> standIn(Kind kind, int k) const = 0;
};

// Applies one parameter's device bytes to its combo: trims the list to `highest` + 1
// entries, moves the "(*)" mark to `def`, enables, selects `value`. Returns true when the
// device offers more than the list holds (the program is too old for it).
bool SetComboFromDevice(PageControls &c, int k, int def, bool enabled, int highest, int value);

// Fills the controls from the image (everything but the link rules and the page choice).
// Returns true when the device has more parameters or options than the model knows.
bool ImageToControls(ImageView img, const TSettingsLayout &layout, TSettingsFamily family,
                     const QString &deviceType, const VERSION &model, PageControls &c);

// Writes the controls back into the bytes they stand for; every other byte stays.
void ControlsToImage(ImageSpan img, const TSettingsLayout &layout, TSettingsFamily family,
                     const QString &deviceType, const VERSION &model, const PageControls &c);

// The stored profile name as the pages show it: up to the first zero byte, at most 15 bytes,
// one character per byte.
QString DecodeProfileName(ImageView img, int offset);
// Blanks and control characters removed at both ends.
QString TrimControls(const QString &text);
