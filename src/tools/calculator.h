#pragma once
// The speed and governor calculator: from the desired head speed, the gearing, the motor and the
// battery it finds the governor range and throttle value to set, and the head speed the drive train
// reaches at full throttle for three cell voltages. It works on the texts of the calculator boxes
// (box n = calcTextBox<n>), so the page and the stored values in lang.ini share one form: numbers
// always use "." whatever the user's locale; typed or stored numbers may use "." or ",".
#include <QChar>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// ---- The governor table: rows 0..104 are the low range, 105..209 the high range.
struct GovernorRow {
    int32_t erpm;   // electrical speed key, rising strictly over the whole table
    float throttle; // percent
};
constexpr int kGovernorRows = 210;
constexpr int kGovernorRangeRows = 105;
// Electrical speeds above this fall in the high range.
constexpr int32_t kGovernorLowTop = 45011;
const std::array<GovernorRow, kGovernorRows> &GovernorTable();

// Row of the governor table for an electrical speed (called with low 0 and high 209). The halving
// drops the middle row before its end test, so a key may get the row just below the nearest one;
// at the range boundary it agrees with the range text (45011 low, 45012 high).
int FindGovernorRow(int64_t key, int low, int high);
// A throttle percent rounded down to the controller's half-percent steps: x.5 only above x.5.
double RoundDownToHalf(double x);

// ---- Number texts
// Fixed-point text with `decimals` digits after ".", no group separators, whatever the locale;
// a value halfway between two such texts takes the one ending in an even digit. Empty for
// infinity and NaN, which are never shown.
QString CalcFixed(double value, int decimals);
// A number written with "." or "," as decimal separator; false for anything else.
bool ParseCalcNumber(const QString &text, double *value);
// A whole number (32-bit); false for anything else.
bool ParseCalcWhole(const QString &text, int32_t *value);

// ---- Recomputation
constexpr int kCalcInputBoxes = 9; // boxes 1..6 numbers, 7..9 cell voltages ("3.7V")
constexpr int kCalcBoxes = 19;
constexpr int32_t kCalcMaxInput = 300000;

// An output the recomputation leaves out keeps the text its box shows (std::nullopt); an
// empty text stands for a value beyond a float, which is not shown.
struct CalcColumn {
    QString cellVoltage; // the combo's text ("Other" becomes "0V")
    // Left out when the main gear is not above 0 or the cell voltage is no number.
    std::optional<QString> pack, head;
    bool headBelowDesired = false; // with a head speed only
};

struct CalcResult {
    // An input box (1..6) that holds no number: nothing is recomputed.
    int unreadableBox = 0;
    // Boxes whose value must be above 0 (main gear 2, pinion 3, pole pairs 4) and is not.
    QList<int> refusedBoxes;
    QString motorSpeed, electricalSpeed; // empty beyond a float
    // Left out when there is no electrical speed to look up.
    std::optional<QString> governorRange, throttle;
    std::array<CalcColumn, 3> columns;
};

// Recomputes the outputs from the texts of boxes 1..9 (index 0 = box 1).
CalcResult UpdateCalculatorValues(const std::array<QString, kCalcInputBoxes> &inputs);

// ---- Editing the boxes. The boxes take no typing of their own: every key goes through these.
struct CalcEdit {
    QString text;
    int caret = 0;
    int selectionStart = 0;
    int selectionLength = 0;
};
enum class CalcKey { Digit, Backspace, Point, Other };
// The key of a typed character or key code: digits, Backspace, "." or ",".
CalcKey CalcKeyOf(int qtKey, QChar ch, QChar *digit);

// Boxes 1..6: digits and Backspace; the text stays a whole number from 0 to 300000.
// False when the key changes nothing.
bool EditWholeBox(CalcEdit &edit, CalcKey key, QChar digit);
// A cell-voltage combo while its entry "Other" is chosen: a number up to 300000 followed by "V".
bool EditVoltageBox(CalcEdit &edit, CalcKey key, QChar digit);
// Leaving a box: numbers are capped; a cell voltage gets one decimal ("3V" -> "3.0V").
// The text is kept as it is when it holds no number.
QString LeaveWholeBox(const QString &text);
QString LeaveVoltageBox(const QString &text);
// Text a cell-voltage combo takes when one of its entries is chosen; empty for "Other" (4).
QString CellVoltageOfEntry(int entry);
