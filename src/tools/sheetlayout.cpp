/*
 * Places the setup sheet's pictures one after another, so calls to next() must come in the sheet's
 * order. next() chooses a full or half cell width by readability, fitted() scales the picture to
 * that width and caps its height at a page less the row gap, and fitsOnPage() tests it against the
 * page it starts on. The row state (m_rowTop, m_rowBottom, m_halfOpen, m_nextTop) carries from one
 * call to the next and decides where the following picture goes.
 */
#include "tools/sheetlayout.h"

#include <QtGlobal>
#include <algorithm>

namespace
{
// Sheet units one screen pixel needs to print readably: 6 / 12 / (842 / 3508) ≈ 2.08.
constexpr double kReadableUnitsPerPixel = kReadablePoints / kReadablePixels / kPointsPerSheetUnit;
} // namespace

int SheetPageOf(int y)
{
    // A negative y counts as page 0, and a y past the last page clamps to page 63.
    return y < 0 ? 0 : std::min(y / kSheetHeight, kMaxSheetPages - 1);
}

int SheetYOnPage(int y)
{
    return y - SheetPageOf(y) * kSheetHeight;
}

// The minimum height keeps the tallest picture fitted() allows at one unit or more.
SheetFlow::SheetFlow(int width, int height, int firstTop)
    : m_width(std::max(width, 1)), m_height(std::max(height, kSheetRowGap + 1)), m_nextTop(firstTop)
{
}

SheetPlacement SheetFlow::fitted(QSize pixels, int cellWidth) const
{
    // An empty size gets zero height and avoids dividing by a zero width.
    if (pixels.isEmpty())
        return {0, 0, cellWidth, 0};
    SheetPlacement p{0, 0, cellWidth, qRound(double(cellWidth) * pixels.height() / pixels.width())};
    // A picture taller than a page keeps its proportions and the page's height.
    const int tallest = m_height - kSheetRowGap;
    if (p.h > tallest) {
        p.h = tallest;
        p.w = qRound(double(tallest) * pixels.width() / pixels.height());
    }
    return p;
}

bool SheetFlow::fitsOnPage(int top, int h) const
{
    return SheetYOnPage(top) + h <= m_height;
}

SheetPlacement SheetFlow::next(QSize pixels)
{
    const int half = (m_width - kSheetCellGap) / 2;
    // With width 2479, half is 1209, so a picture up to about 580 pixels wide takes a half cell.
    const bool halfCell = !pixels.isEmpty() && pixels.width() * kReadableUnitsPerPixel <= half;
    SheetPlacement p = fitted(pixels, halfCell ? half : m_width);
    // The right half is used only after a half picture opened the row and only if this one fits
    // from the row's top.
    if (halfCell && m_halfOpen && fitsOnPage(m_rowTop, p.h)) {
        p.x = half + kSheetCellGap;
        p.y = m_rowTop;
        m_halfOpen = false;
        m_rowBottom = std::max(m_rowBottom, m_rowTop + p.h);
        m_nextTop = m_rowBottom + kSheetRowGap;
        return p;
    }
    p.y = m_nextTop;
    if (!fitsOnPage(p.y, p.h)) {
        // The rest of the page takes the picture smaller while it stays readable.
        const int rest = m_height - SheetYOnPage(p.y);
        const int w = rest > 0 ? int(double(rest) * pixels.width() / pixels.height()) : 0;
        if (!pixels.isEmpty() && w >= pixels.width() * kReadableUnitsPerPixel) {
            p.w = w;
            p.h = rest;
        } else {
            // The picture keeps its fitted size and starts below the next page's top line, never
            // past the last page.
            p.y = std::min(SheetPageOf(p.y) + 1, kMaxSheetPages - 1) * kSheetHeight + kSheetRowGap;
        }
    }
    m_rowTop = p.y;
    m_rowBottom = p.y + p.h;
    m_halfOpen = halfCell;
    m_nextTop = m_rowBottom + kSheetRowGap;
    return p;
}
