/*
 * Implements PageControls over in-memory records, keyed by the same control numbers the codec
 * passes in. A test creates each control it needs, with addCombo or by inserting into texts, spins
 * or tracks, and then hands the object to the codec and inspects the records. The has* queries
 * only look a key up. Every other control override goes through map::at, so using a control that
 * was never created throws std::out_of_range. The name fields stand apart: hasName reports
 * nameExists, and setName works whether or not that flag is set.
 */
#pragma once
// Page controls as plain records, for the image codec without a window.
#include "pages/pagecodec.h"

#include <algorithm>
#include <map>

struct FakeControls : PageControls {
    struct ComboRec {
        QStringList entries;
        int index = -1;
        bool enabled = true;
        int changes = 0; // change handling runs
        std::optional<double> standIn;
    };
    struct RangeRec {
        double minimum = 0, maximum = 0, value = 0;
        std::optional<double> standIn;
    };
    std::map<int, ComboRec> combos; // kModeCombo for cbMode
    std::map<int, QString> texts;
    std::map<int, RangeRec> spins, tracks;
    bool nameExists = false;
    QString nameText;
    bool nameEnabled = false;

    // Reuses an existing record, so enabled, changes and standIn survive a second call. An empty
    // list forces index -1; a nonempty list keeps the given index without checking it.
    ComboRec &addCombo(int k, const QStringList &entries, int index = 0)
    {
        ComboRec &c = combos[k];
        c.entries = entries;
        c.index = entries.isEmpty() ? -1 : index;
        return c;
    }

    bool hasCombo(int k) const override { return combos.count(k); }
    int comboCount(int k) const override { return int(combos.at(k).entries.size()); }
    // QStringList::value returns an empty string for an out-of-range i instead of failing.
    QString comboText(int k, int i) const override { return combos.at(k).entries.value(i); }
    void setComboText(int k, int i, const QString &text) override { combos.at(k).entries[i] = text; }
    void removeLastComboEntry(int k) override
    {
        ComboRec &c = combos.at(k);
        c.entries.removeLast();
        // Keeps the selection inside the shortened list: entries a, b with index 1 leave size 1
        // and index min(1, 0) = 0. An index of -1 stays -1.
        c.index = std::min<int>(c.index, int(c.entries.size()) - 1);
    }
    void setComboEntries(int k, const QStringList &entries) override
    {
        combos.at(k).entries = entries;
        combos.at(k).index = -1;
    }
    bool comboEnabled(int k) const override { return combos.at(k).enabled; }
    void setComboEnabled(int k, bool on) override { combos.at(k).enabled = on; }
    int comboIndex(int k) const override { return combos.at(k).index; }
    // Any index outside 0..size-1 stores -1. The change count rises either way, so a test can
    // count every selection the codec made.
    void selectCombo(int k, int index) override
    {
        ComboRec &c = combos.at(k);
        c.index = index >= 0 && index < c.entries.size() ? index : -1;
        ++c.changes;
    }

    bool hasText(int k) const override { return texts.count(k); }
    QString text(int k) const override { return texts.at(k); }
    void setText(int k, const QString &text) override { texts.at(k) = text; }
    bool hasSpin(int k) const override { return spins.count(k); }
    double spinValue(int k) const override { return spins.at(k).value; }
    void setSpin(int k, double minimum, double maximum, double value) override
    {
        RangeRec &s = spins.at(k);
        s.minimum = minimum;
        // A maximum below the minimum is raised to it, so clamp always gets a valid range:
        // setSpin(k, 5, 2, 9) stores 5, 5 and 5.
        s.maximum = std::max(minimum, maximum);
        s.value = std::clamp(value, s.minimum, s.maximum);
    }
    bool hasTrack(int k) const override { return tracks.count(k); }
    int trackValue(int k) const override { return int(tracks.at(k).value); }
    void setTrack(int k, int value) override
    {
        RangeRec &t = tracks.at(k);
        // The range is left as the test set it, so a default record (0 to 0) turns every value
        // into 0.
        t.value = std::clamp(double(value), t.minimum, t.maximum);
    }

    bool hasName() const override { return nameExists; }
    QString name() const override { return nameText; }
    void setName(const QString &name) override { nameText = name; }
    void setNameEnabled(bool on) override { nameEnabled = on; }

    void setStandIn(Kind kind, int k, std::optional<double> shown) override
    {
        switch (kind) {
        case Combo:
            combos.at(k).standIn = shown;
            break;
        case Spin:
            spins.at(k).standIn = shown;
            break;
        case Track:
            tracks.at(k).standIn = shown;
            break;
        }
    }
    std::optional<double> standIn(Kind kind, int k) const override
    {
        switch (kind) {
        case Combo:
            return combos.at(k).standIn;
        case Spin:
            return spins.at(k).standIn;
        case Track:
            return tracks.at(k).standIn;
        }
        // Reached only for a Kind outside the three cases above.
        return std::nullopt;
    }
};
