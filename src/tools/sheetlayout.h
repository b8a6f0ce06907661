#pragma once
// Where the pictures of the printed setup sheet go. The sheet keeps its own units, 2479 x 3508 to
// a sheet page, and each sheet page prints on A4 (595 x 842 points) as it is. A placement is in
// those units, x from the left margin and y down from the top line of the first sheet page; the
// top line of sheet page p lies p x 3508 further down, so a y beyond one page lies on the next.
#include <QSize>

constexpr int kSheetWidth = 2479;
constexpr int kSheetHeight = 3508;
constexpr double kA4Width = 595; // points
constexpr double kA4Height = 842;
constexpr double kPointsPerSheetUnit = kA4Height / kSheetHeight;
// The most sheet pages a sheet has; placements further down go on the last of them.
constexpr int kMaxSheetPages = 64;
// Between pictures side by side, and between rows: room for the captions on the pictures' top edges.
constexpr int kSheetCellGap = 60;
constexpr int kSheetRowGap = 70;
// A picture is readable when a text of kReadablePixels screen pixels prints at kReadablePoints.
constexpr int kReadablePixels = 12; // the parameter names of the pages
constexpr double kReadablePoints = 6;

struct SheetPlacement {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const SheetPlacement &) const = default;
};

// The sheet page a top edge at y lies on, and that y measured from the page's own top line.
int SheetPageOf(int y);
int SheetYOnPage(int y);

// Lays pictures out in rows, in the order they come: each fills its cell, which is the width
// between the margins, or half of it where two pictures side by side stay readable. A picture
// that does not fit on the rest of a sheet page is made smaller to fit it while it stays
// readable; otherwise it begins the next page.
class SheetFlow
{
public:
    // `width` between the margins, `height` from the top line down to the bottom margin, and
    // `firstTop` where the first picture may begin (its caption goes above it).
    SheetFlow(int width, int height, int firstTop);
    SheetPlacement next(QSize pixels);

private:
    SheetPlacement fitted(QSize pixels, int cellWidth) const;
    bool fitsOnPage(int top, int h) const;

    int m_width, m_height;
    int m_nextTop;    // where the next row may begin
    int m_rowTop = 0; // the row open for a second picture beside the first
    int m_rowBottom = 0;
    bool m_halfOpen = false;
};
