#include "tools/sheetlayout.h"

#include <gtest/gtest.h>

void PrintTo(const SheetPlacement &p, std::ostream *out)
{
    *out << "(" << p.x << ", " << p.y << ") " << p.w << " x " << p.h;
}

namespace
{

TEST(SheetLayout, PagesFollowOneAnother)
{
    struct {
        int y, page, onPage;
    } cases[] = {{-5, 0, -5},  {0, 0, 0},     {3507, 0, 3507},
                 {3508, 1, 0}, {7100, 2, 84}, {64 * 3508 + 10, 63, 3518}};
    for (const auto &c : cases) {
        EXPECT_EQ(SheetPageOf(c.y), c.page) << c.y;
        EXPECT_EQ(SheetYOnPage(c.y), c.onPage) << c.y;
    }
}

// A text of 12 screen pixels prints at 6 pt on A4 (842 pt for 3508 units) when a screen pixel
// takes 0.5 x 3508 / 842 = 2.083 units: half of a 2000-unit width (970 units beside the gap)
// keeps pictures up to 465 pixels wide readable.
TEST(SheetLayout, PicturesFillTheirCellsRowByRowAndPageByPage)
{
    SheetFlow flow(2000, 3000, 100);
    struct {
        const char *what;
        QSize pixels;
        SheetPlacement placed;
    } steps[] = {
        {"too wide for half the width: all of it", {500, 250}, {0, 100, 2000, 1000}},
        {"narrow: half the width, a new row", {400, 400}, {0, 1170, 970, 970}},
        {"beside it", {400, 200}, {1030, 1170, 970, 485}},
        {"below the taller of the two; too small to read on the rest of the page: the next page",
         {1000, 500},
         {0, 3508 + 70, 2000, 1000}},
        {"half the width again", {100, 100}, {0, 4648, 970, 970}},
        {"taller than the rest of the page: smaller, still readable", {600, 300}, {0, 5688, 1640, 820}},
        {"taller than a page: the page's height", {100, 1000}, {0, 2 * 3508 + 70, 293, 2930}},
    };
    for (const auto &step : steps)
        EXPECT_EQ(flow.next(step.pixels), step.placed) << step.what;
}

} // namespace
