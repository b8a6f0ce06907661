#pragma once
#include <cstddef>
#include <vector>

// The track-bar editor's rules: bars that never fall from left to right, a raised bar
// carrying the later ones with it, and with linear fill the straight line between two bars
// moved one after the other. Each bar snaps to its step and keeps to the range, as the
// track control does.
class TrackBarRules
{
public:
    static constexpr int kNoAnchor = 256;

    void BuildTrackBars(int count, int minimum, int maximum);
    void SetStep(int bar, int step);
    // Sets a bar as the control does; the change rules run when its value changes.
    void SetValue(int bar, int value);
    // Ticking or unticking the linear box forgets the anchor.
    void SetLinear(bool on);

    int Count() const { return int(FBars.size()); }
    int Minimum() const { return FMinimum; }
    int Maximum() const { return FMaximum; }
    int Value(int bar) const { return FBars[std::size_t(bar)].value; }
    int Step(int bar) const { return FBars[std::size_t(bar)].step; }
    int Anchor() const { return FAnchor; }
    int LastChanged() const { return FLastChanged; }

private:
    struct Bar {
        int value = 0;
        int step = 1;
    };
    int snapped(int bar, long long value) const;
    void TrackBarChange(int t);
    // Raises bars below their left neighbour from `from` on: all of them up to `through`, and
    // after it until the first bar that is not below.
    void keepRising(int from, int through);

    std::vector<Bar> FBars;
    int FMinimum = 0;
    int FMaximum = 0;
    int FAnchor = kNoAnchor;
    // The anchor that held before the bar at FAnchor began to move: a drag or a run of arrow
    // keys changes one bar many times, and each change fills the line from here.
    int FFillFrom = kNoAnchor;
    bool FLinear = false;
    int FLastChanged = -1;
};
