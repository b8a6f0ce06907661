#pragma once
// Straight lines and polylines of 256-level tables, written out for the tests on their own so
// that expected tables never come from the editors under test.
#include "pages/curvemath.h"

#include <cmath>
#include <utility>
#include <vector>

namespace tables
{

// The point at j on the line from (a, va) to (b, vb): the slope held in single precision, the
// point on the line exact, halves to the even neighbour.
inline int lineAt(int a, int va, int b, int vb, int j)
{
    const float slope = float(vb - va) / float(b - a);
    const double v = double(j - a) * double(slope) + va;
    const double down = std::floor(v);
    const double rest = v - down;
    const bool up = rest > 0.5 || (rest == 0.5 && std::fmod(down, 2.0) != 0.0);
    return int(down) + (up ? 1 : 0);
}

// A table through the given corners (x ascending from 0 to 255, levels 0..255).
inline TableBytes polyline(const std::vector<std::pair<int, int>> &corners)
{
    TableBytes t{};
    for (size_t i = 0; i + 1 < corners.size(); ++i) {
        const auto [a, va] = corners[i];
        const auto [b, vb] = corners[i + 1];
        for (int j = a; j <= b; ++j)
            t[size_t(j)] = std::uint8_t(lineAt(a, va, b, vb, j));
    }
    return t;
}

} // namespace tables
