#include "pages/trackbarrules.h"

#include "pages/curvemath.h"

#include <algorithm>
#include <cmath>

void TrackBarRules::BuildTrackBars(int count, int minimum, int maximum)
{
    FMinimum = minimum;
    FMaximum = std::max(minimum, maximum);
    FBars.assign(size_t(std::clamp(count, 0, kNoAnchor)), Bar{minimum, 1});
    FAnchor = kNoAnchor;
    FFillFrom = kNoAnchor;
    FLastChanged = -1;
}

void TrackBarRules::SetStep(int bar, int step)
{
    if (bar >= 0 && bar < Count())
        FBars[size_t(bar)].step = std::max(step, 1);
}

int TrackBarRules::snapped(int bar, long long value) const
{
    const long long step = FBars[size_t(bar)].step;
    const double units = std::nearbyint(double(value) / double(step));
    return int(std::clamp(static_cast<long long>(units) * step, static_cast<long long>(FMinimum),
                          static_cast<long long>(FMaximum)));
}

void TrackBarRules::SetValue(int bar, int value)
{
    if (bar < 0 || bar >= Count())
        return;
    const int v = snapped(bar, value);
    if (v == FBars[size_t(bar)].value)
        return;
    FBars[size_t(bar)].value = v;
    TrackBarChange(bar);
}

void TrackBarRules::SetLinear(bool on)
{
    FLinear = on;
    FAnchor = kNoAnchor;
    FFillFrom = kNoAnchor;
}

void TrackBarRules::TrackBarChange(int t)
{
    // Values set here go straight into the bars (snapped, no change rules), so nothing cascades.
    auto set = [this](int i, long long v) { FBars[size_t(i)].value = snapped(i, v); };
    auto value = [this](int i) { return FBars[size_t(i)].value; };
    if (t > 0 && value(t) < value(t - 1))
        set(t, value(t - 1));
    int from = t + 1;
    int through = t;
    if (FLinear) {
        if (t != FAnchor)
            FFillFrom = FAnchor; // another bar begins to move
        if (FFillFrom < kNoAnchor && FFillFrom != t && FFillFrom < Count()) {
            const int lo = std::min(FFillFrom, t);
            const int hi = std::max(FFillFrom, t);
            const float slope = float(value(hi) - value(lo)) / float(hi - lo);
            for (int i = lo + 1; i < hi; ++i)
                set(i, static_cast<long long>(RoundHalfEven(double(i - lo) * double(slope))) + value(lo));
            from = lo + 1;
            through = hi;
        }
        FAnchor = t;
    }
    keepRising(from, through);
    FLastChanged = t;
}

void TrackBarRules::keepRising(int from, int through)
{
    // The carry of a raised bar. It runs on through a filled span: a left bar moved above its
    // anchor would give a falling line, which the bars never show.
    for (int k = std::max(from, 1); k < Count(); ++k) {
        const int left = FBars[size_t(k - 1)].value;
        if (FBars[size_t(k)].value < left)
            FBars[size_t(k)].value = left;
        else if (k > through)
            break;
    }
}
