/*
 * Tests the calculator's pure functions. UpdateCalculatorValues turns nine input texts (six number
 * boxes and three cell voltages) into the motor and electrical speeds, the governor range, the
 * throttle, and a pack voltage and head speed per column. The tests also cover CalcFixed's
 * formatting, the governor table and its search, and the keystroke editors of the boxes. Fixed
 * cases check hand-worked figures. A grid test compares every output with the rules namespace,
 * which recomputes the same results on its own with exact fractions and 128-bit integers. An
 * absent optional output means the box keeps its text, written "<kept>".
 */
#include "tools/calculator.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace
{

using Inputs = std::array<QString, kCalcInputBoxes>;

// The start values of a fresh lang.ini.
Inputs startValues()
{
    // Box order as recompute reads it: desired head speed, main gear teeth, pinion teeth, pole
    // pairs, kv, cell count, then one cell voltage per column.
    return {"2300", "153", "16", "4", "740", "12", "3.3V", "3.6V", "2.7V"};
}

TEST(Calculator, StartValuesGiveTheKnownSettings)
{
    const CalcResult r = UpdateCalculatorValues(startValues());
    EXPECT_EQ(r.unreadableBox, 0);
    EXPECT_TRUE(r.refusedBoxes.isEmpty());
    // 2300 x 153 / 16 = 21993.75, a tie that goes to the odd-neighbour-up digit, giving 21993.8.
    // Times 4 pole pairs it is 87975.0, above 45011, hence the high range.
    EXPECT_EQ(r.motorSpeed, "21993.8");
    EXPECT_EQ(r.electricalSpeed, "87975.0");
    EXPECT_EQ(r.governorRange, "Governor_High");
    // RoundDownToHalf takes the row's 77.7 to 77.5.
    EXPECT_EQ(r.throttle, "77.5%"); // row 152: 77.7 % in the table
    const char *packs[3] = {"39.6V", "43.2V", "32.4V"};
    // Head = pack x kv x pinion / main gear: 39.6 x 740 x 16 / 153 = 3064.47, shown as 3064, which
    // is above the desired 2300, so no column is red.
    const char *heads[3] = {"3064", "3343", "2507"};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(r.columns[c].pack, packs[c]);
        EXPECT_EQ(r.columns[c].head, heads[c]);
        EXPECT_FALSE(r.columns[c].headBelowDesired);
    }
}

// An output as text, "<kept>" when the box keeps what it shows.
std::string shown(const std::optional<QString> &text)
{
    // Both helpers map to one spelling, so an absent optional and a nullptr expectation compare
    // equal and print readably in a failure.
    return text ? text->toStdString() : std::string("<kept>");
}
std::string kept(const char *text)
{
    return text ? std::string(text) : std::string("<kept>");
}

// Boxes 1..6 as numbers, one cell voltage for all three columns.
Inputs inputs(const char *h, const char *g, const char *p, const char *pp, const char *kv, const char *c,
              const char *volts = "1.0V")
{
    // All three columns get the same voltage, so checking the first column covers the shared
    // rules.
    return {h, g, p, pp, kv, c, volts, volts, volts};
}

TEST(Calculator, RangesThrottlesAndRefusals)
{
    struct Case {
        const char *what;
        Inputs in;
        // nullptr: the box keeps its text.
        const char *motor, *electrical, *range, *throttle, *pack, *head;
        // Whether the first column's head speed is flagged as below the desired one.
        bool red;
        // The 1-based numbers of the boxes the calculation refused, ascending.
        QList<int> refused;
    } cases[] = {
        {"last low-range speed",
         inputs("45011", "1", "1", "1", "0", "1"),
         "45011.0",
         "45011.0",
         "Governor_Low",
         "100.0%",
         "1.0V",
         "0",
         false,
         {}},
        {"first high-range speed",
         inputs("45012", "1", "1", "1", "0", "1"),
         "45012.0",
         "45012.0",
         "Governor_High",
         "60.0%",
         "1.0V",
         "0",
         false,
         {}},
        {"below the table",
         inputs("5000", "1", "1", "1", "0", "1"),
         "5000.0",
         "5000.0",
         "Governor_Low",
         "60.0%",
         "1.0V",
         "0",
         false,
         {}},
        // 2.5e9 wraps around in 32 bits; it must stay a (high) speed.
        {"head x gear beyond 32 bits",
         inputs("50000", "50000", "1", "1", "0", "1"),
         "2500000000.0",
         "2500000000.0",
         "Governor_High",
         "100.0%",
         "1.0V",
         "0",
         false,
         {}},
        {"electrical speed beyond 32 bits",
         inputs("300000", "300000", "1", "300000", "0", "1"),
         "89999998976.0",
         "27000000521175040.0",
         "Governor_High",
         "100.0%",
         "1.0V",
         "0",
         false,
         {}},
        {"head speed reached exactly is black",
         inputs("100", "1", "1", "1", "100", "1"),
         "100.0",
         "100.0",
         "Governor_Low",
         "60.0%",
         "1.0V",
         "100",
         false,
         {}},
        {"head speed below the desired one is red",
         inputs("101", "1", "1", "1", "100", "1"),
         "101.0",
         "101.0",
         "Governor_Low",
         "60.0%",
         "1.0V",
         "100",
         true,
         {}},
        {"no head speed is black",
         inputs("100", "1", "1", "1", "0", "1"),
         "100.0",
         "100.0",
         "Governor_Low",
         "60.0%",
         "1.0V",
         "0",
         false,
         {}},
        {"no desired head speed: no range",
         inputs("0", "153", "16", "4", "740", "12"),
         "0.0",
         "0.0",
         nullptr,
         nullptr,
         "12.0V",
         "929",
         false,
         {}},
        {"pinion of 0 teeth",
         inputs("2300", "153", "0", "4", "740", "12"),
         "0.0",
         "0.0",
         nullptr,
         nullptr,
         "12.0V",
         "0",
         false,
         {3}},
        {"main gear of 0 teeth",
         inputs("2300", "0", "16", "4", "740", "12"),
         "0.0",
         "0.0",
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         false,
         {2}},
        {"no pole pairs",
         inputs("2300", "153", "16", "0", "740", "12"),
         "21993.8",
         "0.0",
         nullptr,
         nullptr,
         "12.0V",
         "929",
         true,
         {4}},
        {"negative teeth",
         inputs("2300", "-153", "-16", "4", "740", "12"),
         "0.0",
         "0.0",
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         false,
         {2, 3}},
        {"pinion with a decimal comma",
         inputs("2300", "153", "16,5", "4", "740", "12"),
         "21327.3",
         "85309.1",
         "Governor_High",
         "76.5%",
         "12.0V",
         "958",
         true,
         {}},
    };
    // Each case also requires that no box is unreadable. Only the first column is compared, since
    // inputs() gives all three the same voltage.
    for (const Case &c : cases) {
        const CalcResult r = UpdateCalculatorValues(c.in);
        EXPECT_EQ(r.unreadableBox, 0) << c.what;
        EXPECT_EQ(r.refusedBoxes, c.refused) << c.what;
        EXPECT_EQ(r.motorSpeed, c.motor) << c.what;
        EXPECT_EQ(r.electricalSpeed, c.electrical) << c.what;
        // Range and throttle are kept exactly when the electrical speed comes out as 0, as in the
        // zero-pinion and no-pole-pairs cases.
        EXPECT_EQ(shown(r.governorRange), kept(c.range)) << c.what;
        EXPECT_EQ(shown(r.throttle), kept(c.throttle)) << c.what;
        // Pack and head are kept when the main gear is not positive. A zero pinion still gives a
        // pack, with a head of 0.
        EXPECT_EQ(shown(r.columns[0].pack), kept(c.pack)) << c.what;
        EXPECT_EQ(shown(r.columns[0].head), kept(c.head)) << c.what;
        // Red needs a nonzero head speed below the desired one. In the no-pole-pairs case, 12 x
        // 740 x 16 / 153 = 928.6 shows as 929 and is red against 2300. The zero-pinion case shows
        // 0 and stays black.
        EXPECT_EQ(r.columns[0].headBelowDesired, c.red) << c.what;
    }
}

// Pack := cells x cell voltage rounded to two decimals (ties to even), kept as a 32-bit float;
// the head speed is computed from that stored pack. Figures worked out by hand.
TEST(Calculator, PackVoltageRounding)
{
    struct {
        const char *what;
        Inputs in;
        const char *pack, *head;
    } cases[] = {
        // 3.125 lies halfway: 3.12, not 3.13; unrounded it would give 3125.
        {"a tie goes to the even digit", inputs("0", "1", "1", "1", "1000", "1", "3.125V"), "3.1V", "3120"},
        // 3 x 1.015 is 3.04499... in binary: 3.04, not 3.05.
        {"just below a tie", inputs("0", "1", "1", "1", "1000", "3", "1.015V"), "3.0V", "3040"},
        // The float 0.1 is 0.100000001490116: 9e9 would be 8999999488 as a float.
        {"the pack is a 32-bit float", inputs("0", "1", "300000", "1", "300000", "1", "0.1V"), "0.1V",
         "9000000512"},
        {"a whole pack", inputs("0", "153", "16", "4", "740", "12", "3.7V"), "44.4V", "3436"},
    };
    // The voltage is shared, so every column must give the same pack and head.
    for (const auto &c : cases) {
        const CalcResult r = UpdateCalculatorValues(c.in);
        // With gear and pinion of 1 the head is pack x kv, so 3.12 x 1000 gives 3120.
        for (const CalcColumn &column : r.columns) {
            EXPECT_EQ(column.pack, c.pack) << c.what;
            EXPECT_EQ(column.head, c.head) << c.what;
            EXPECT_FALSE(column.headBelowDesired) << c.what;
        }
    }
}

// Only the cell voltages change. "Other" reads as 0V, so the first column gets a zero pack and
// head. The unreadable texts of the other two columns leave those columns kept, and the shared
// throttle is untouched.
TEST(Calculator, ColumnsStandAlone)
{
    Inputs in = startValues();
    in[6] = "Other";
    in[7] = "xV";
    in[8] = "";
    const CalcResult r = UpdateCalculatorValues(in);
    EXPECT_EQ(r.columns[0].cellVoltage, "0V");
    EXPECT_EQ(r.columns[0].pack, "0.0V");
    EXPECT_EQ(r.columns[0].head, "0");
    EXPECT_FALSE(r.columns[0].headBelowDesired);
    for (int c : {1, 2}) {
        EXPECT_FALSE(r.columns[c].pack.has_value()); // they keep their texts
        EXPECT_FALSE(r.columns[c].head.has_value());
    }
    EXPECT_EQ(r.throttle, "77.5%");
}

// Each case spoils one box: letters, a decimal in a whole-number box, trailing junk, an empty
// text, eleven digits, or exponent notation. The box is reported by its 1-based number and nothing
// is computed.
TEST(Calculator, AnInputThatIsNoNumberStopsTheRecomputation)
{
    struct {
        int box;
        const char *text;
    } cases[] = {{1, "abc"}, {2, "15.3"}, {3, "1x"}, {4, ""}, {5, "99999999999"}, {6, "1e3"}};
    for (const auto &c : cases) {
        Inputs in = startValues();
        // in is indexed from 0, while the box numbers start at 1.
        in[c.box - 1] = c.text;
        const CalcResult r = UpdateCalculatorValues(in);
        EXPECT_EQ(r.unreadableBox, c.box) << c.text;
        EXPECT_TRUE(r.motorSpeed.isEmpty());
        EXPECT_FALSE(r.columns[0].pack.has_value());
    }
}

TEST(Calculator, SpeedsBeyondAFloatStayAtTheTopOfTheTable)
{
    Inputs in = startValues();
    // A pinion of 1e-61 sends h x g / p beyond float range. The 46-digit voltage does the same to
    // the first column's pack. The second column, with its normal 3.6V, still gives 12 x 3.6 =
    // 43.2V.
    in[2] = "0." + QString(60, '0') + "1"; // a stored pinion no one can type
    in[6] = "9" + QString(45, '9') + "V";
    const CalcResult r = UpdateCalculatorValues(in);
    // The governor search still lands on the top row for an infinite speed.
    EXPECT_EQ(r.governorRange, "Governor_High");
    EXPECT_EQ(r.throttle, "100.0%");
    EXPECT_EQ(r.columns[1].pack, "43.2V");
    // What lies beyond a float is not shown at all: no "inf".
    EXPECT_EQ(r.motorSpeed, "");
    EXPECT_EQ(r.electricalSpeed, "");
    EXPECT_EQ(r.columns[0].pack, "");
    EXPECT_EQ(r.columns[0].head, "");
    EXPECT_EQ(CalcFixed(std::numeric_limits<double>::quiet_NaN(), 1), "");
    EXPECT_EQ(CalcFixed(-std::numeric_limits<double>::infinity(), 0), "");
}

// ---- The rules written out once more, on their own, for a grid of inputs.
namespace rules
{

// The decimal text of the binary value `v` to `decimals` digits: the nearest, halves to the
// even digit, by whole-number arithmetic on its mantissa.
std::string fixed(double v, int decimals)
{
    // The sign is split off so that the rounding below works on the magnitude only.
    const bool negative = v < 0;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(v), &exponent);
    // frexp gives |v| = fraction x 2^exponent with fraction in [0.5, 1). Scaling by 2^53 yields
    // the exact integer mantissa.
    const auto mantissa = static_cast<unsigned __int128>(std::ldexp(fraction, 53)); // |v| = m 2^(e-53)
    const int shift = 53 - exponent;
    unsigned __int128 scaled = mantissa;
    // Multiplying by 10^decimals before the shift keeps the division by 2^shift exact for the
    // decimal counts used here.
    for (int i = 0; i < decimals; ++i)
        scaled *= 10;
    unsigned __int128 units = 0; // |v| in units of the last digit, rounded
    // shift <= 0 means v is a whole number of at least 2^53, exact after the left shift. Otherwise
    // the bits shifted out are compared with half a unit. Example: 6.25 at one decimal has shift
    // 50 and scaled 62.5 x 2^50, so units = 62 with a rest of exactly half; 62 is even, so the
    // text is 6.2. A shift of 120 or more leaves units at 0.
    if (shift <= 0) {
        units = scaled << -shift;
    } else if (shift < 120) {
        units = scaled >> shift;
        const unsigned __int128 rest = scaled - (units << shift);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        if (rest > half || (rest == half && (units & 1) != 0))
            ++units;
    }
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(units % 10)));
        units /= 10;
    } while (units != 0);
    // Pads so a digit stands before the point: units 2 at one decimal becomes "02", then "0.2".
    while (int(digits.size()) <= decimals)
        digits.insert(digits.begin(), '0');
    if (decimals > 0)
        digits.insert(digits.end() - decimals, '.');
    // A result that rounds to zero gets no minus sign, while -0.25 still prints as -0.2.
    const bool zero = digits.find_first_not_of("0.") == std::string::npos;
    return (negative && !zero ? "-" : "") + digits;
}

// Exact fractions, so that the roundings below are those of the numbers themselves: typed
// numbers as the decimals they are written as, stored results as the binary values they hold.
struct Fraction {
    // reduced() keeps every value in lowest terms with a positive denominator.
    __int128 num = 0, den = 1;
};

// Returns 1 for gcd(0, 0), so reduced() never divides by zero. A zero numerator reduces to 0/1.
__int128 gcd(__int128 a, __int128 b)
{
    a = a < 0 ? -a : a;
    while (b != 0) {
        const __int128 t = a % b;
        a = b;
        b = t;
    }
    return a == 0 ? 1 : a;
}

Fraction reduced(__int128 num, __int128 den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const __int128 d = gcd(num, den);
    return {num / d, den / d};
}

Fraction times(Fraction a, Fraction b)
{
    // The 128-bit products are reduced at each step to keep numerators small.
    return reduced(a.num * b.num, a.den * b.den);
}

Fraction over(Fraction a, Fraction b)
{
    // b must be nonzero. recompute divides only by a pinion or gear it has checked to be positive.
    return reduced(a.num * b.den, a.den * b.num);
}

// "16.3" is 163/10.
Fraction typed(const std::string &text)
{
    // Meant for digits, at most one point and a leading minus. Voltages arrive without their final
    // V. "12.25" becomes 1225/100 and then 49/4.
    __int128 num = 0, den = 1;
    bool negative = false, point = false;
    for (char ch : text) {
        if (ch == '-')
            negative = true;
        else if (ch == '.')
            point = true;
        else {
            num = num * 10 + (ch - '0');
            if (point)
                den *= 10;
        }
    }
    return reduced(negative ? -num : num, den);
}

Fraction held(double v)
{
    int exponent = 0;
    const double fraction = std::frexp(v, &exponent);
    // The exact binary value of a stored result, through the same 53-bit mantissa as fixed(). The
    // float 0.1 becomes 13421773/134217728.
    const auto mantissa = static_cast<__int128>(std::ldexp(fraction, 53));
    const int shift = exponent - 53;
    return shift >= 0 ? reduced(mantissa << shift, 1) : reduced(mantissa, static_cast<__int128>(1) << -shift);
}

// x in units of 10^-decimals: the nearest whole number, ties to the even one.
__int128 units(Fraction x, int decimals)
{
    for (int i = 0; i < decimals; ++i)
        x.num *= 10;
    // C++ division truncates toward zero, hence the step down for a negative inexact quotient.
    __int128 q = x.num / x.den;
    if (x.num % x.den != 0 && x.num < 0)
        --q; // toward minus infinity
    // Doubling the remainder compares it with half the denominator without a fraction. Example:
    // 3.125 is 25/8; at two decimals that is 2500/8, q = 312 and rest2 = 8, a tie with an even q,
    // so the result stays 312 (3.12).
    const __int128 rest2 = 2 * (x.num - q * x.den);
    if (rest2 > x.den || (rest2 == x.den && q % 2 != 0))
        ++q;
    return q;
}

// Rounded to two decimals (or none), kept as a 32-bit float.
float rounded(Fraction x, int decimals)
{
    // Divides in double and then narrows to float, matching a result the calculator stores in 32
    // bits.
    return float(double(units(x, decimals)) / (decimals == 2 ? 100.0 : 1.0));
}

// The search through the governor table: halving, the middle dropped before the end test,
// then the nearest of the rows around the middle (the lower on a tie).
int governorRow(long long key)
{
    const auto keyOf = [](int r) { return (long long)GovernorTable()[size_t(r)].erpm; };
    // 209 is the last row index, as the table test's last row shows.
    int low = 0, high = 209;
    for (;;) {
        const int mid = (low + high) / 2;
        if (mid == low || mid == high) {
            int best = -1;
            // An exact hit at mid can be passed over by the halving, so the rows on both sides of
            // the final middle are scanned. The strict < keeps the lower row on a tie.
            for (int r = mid - 1; r <= mid + 1; ++r)
                if (r >= 0 && r <= 209 &&
                    (best < 0 || std::llabs(key - keyOf(r)) < std::llabs(key - keyOf(best))))
                    best = r;
            return best;
        }
        if (key > keyOf(mid))
            low = mid + 1;
        else
            high = mid - 1;
    }
}

// Throttle of a row: (152 + s) / 256 as a percent, half up to one decimal, at least 60.
float throttleOf(int row)
{
    // Rows 0..104 and 105..209 share the same throttles through row % 105. Row 152 gives (152 +
    // 47) x 100 / 256 = 77.73, shown as 77.7. Row 0 gives 59.4, raised to 60.
    const double percent = (152 + row % 105) * 100.0 / 256.0;
    return float(std::max(60.0, std::floor(percent * 10 + 0.5) / 10));
}

double downToHalf(double x)
{
    const double whole = std::trunc(x);
    // A fraction of exactly .5 falls to the whole number: 60.5 gives 60.0, 77.7 gives 77.5.
    return x - whole > 0.5 ? whole + 0.5 : whole;
}

struct Expected {
    // The default "<kept>" matches what shown() gives for an absent output.
    std::string motor, electrical, range = "<kept>", throttle = "<kept>";
    std::string cell[3], pack[3] = {"<kept>", "<kept>", "<kept>"}, head[3] = {"<kept>", "<kept>", "<kept>"};
    bool red[3] = {false, false, false};
};

Expected recompute(const Inputs &in)
{
    // The grid feeds only texts that parse, including negatives, so there is no unreadable case
    // here.
    const Fraction h = typed(in[0].toStdString()), g = typed(in[1].toStdString()),
                   p = typed(in[2].toStdString()), poles = typed(in[3].toStdString()),
                   kv = typed(in[4].toStdString()), cells = typed(in[5].toStdString());
    Expected x;
    float m = 0;
    // The motor speed is 0 unless the pinion is positive. The electrical speed multiplies the
    // motor speed as stored in a float, not the exact quotient.
    if (p.num > 0)
        m = rounded(over(times(h, g), p), 2);
    const float e = rounded(times(poles, held(m)), 2);
    x.motor = fixed(m, 1);
    x.electrical = fixed(e, 1);
    if (e > 0) {
        // The search key is the float electrical speed rounded to a whole number, ties to even.
        const auto r = (long long)units(held(e), 0);
        x.range = r > 45011 ? "Governor_High" : "Governor_Low";
        x.throttle = fixed(downToHalf(throttleOf(governorRow(r))), 1) + "%";
    }
    for (int c = 0; c < 3; ++c) {
        std::string text = in[size_t(6 + c)].toStdString();
        // "Other" counts as 0V, both for the shown cell voltage and for the pack.
        if (text == "Other")
            text = "0V";
        x.cell[c] = text;
        // Without a positive main gear, the column keeps its pack and head.
        if (g.num <= 0)
            continue;
        const float pack = rounded(times(cells, typed(text.substr(0, text.size() - 1))), 2);
        // The head speed starts from the pack as stored in a float, giving the effects checked in
        // PackVoltageRounding.
        const float speed = rounded(over(times(times(kv, held(pack)), p), g), 0);
        x.pack[c] = fixed(pack, 1) + "V";
        x.head[c] = fixed(speed, 0);
        // h.num stands for h, since every desired head speed in the grid is whole.
        x.red[c] = speed != 0 && speed < float(double(h.num));
    }
    return x;
}

} // namespace rules

TEST(Calculator, TextsRoundHalvesToTheEvenDigit)
{
    struct {
        double value;
        int decimals;
        const char *text;
    } cases[] = {{6.25, 1, "6.2"},       {6.35, 1, "6.3"},         {6.75, 1, "6.8"},
                 {3086.25, 1, "3086.2"}, {21993.75, 1, "21993.8"}, {2.5, 0, "2"},
                 {3.5, 0, "4"},          {-6.25, 1, "-6.2"},       {-0.25, 1, "-0.2"},
                 {0.05, 1, "0.1"},       {0.25, 1, "0.2"},         {1e17 + 0.0, 1, "100000000000000000.0"}};
    for (const auto &c : cases) {
        // The calculator and the rules are held to the same table.
        EXPECT_EQ(CalcFixed(c.value, c.decimals), c.text) << c.value;
        EXPECT_EQ(rules::fixed(c.value, c.decimals), c.text) << c.value;
    }
    // "3.25V" left as typed becomes 3.2V; "3.75V" 3.8V.
    EXPECT_EQ(LeaveVoltageBox("3.25V"), "3.2V");
    EXPECT_EQ(LeaveVoltageBox("3.75V"), "3.8V");
}

// Every output of a grid of inputs, against the rules written out above.
TEST(Calculator, AGridOfInputsFollowsTheRules)
{
    // Zero, negative and decimal values, plus the range boundary 45011, over 10 x 9 x 11 x 6 x 4 x
    // 4 = 95040 combinations.
    const char *heads[] = {"0", "1", "7", "999", "2300", "2301", "12345", "45011", "100000", "300000"};
    const char *gears[] = {"0", "1", "2", "8", "13", "153", "999", "4096", "-5"};
    const char *pinions[] = {"0", "-3", "0.5", "1", "7", "8", "16", "16.5", "16.3", "12.25", "99"};
    const char *poles[] = {"0", "1", "2", "3", "4", "7"};
    const char *kvs[] = {"0", "1", "740", "3000"};
    const char *cellCounts[] = {"0", "1", "3", "12"};
    const char *volts[] = {"3.3V",   "3.25V", "3.7V",  "1.2V",  "4.35V",
                           "3.125V", "0V",    "Other", "3.05V", "2.75V"};
    int differences = 0, n = 0;
    const auto differ = [&differences](const std::string &what, const std::string &got,
                                       const std::string &want) {
        // Every difference is counted, but only the first 20 are reported; the final check fails
        // on any.
        if (got != want && ++differences <= 20)
            ADD_FAILURE() << what << ": " << got << ", the rules give " << want;
    };
    for (const char *h : heads)
        for (const char *g : gears)
            for (const char *p : pinions)
                for (const char *pp : poles)
                    for (const char *kv : kvs)
                        for (const char *c : cellCounts) {
                            ++n;
                            const Inputs in{
                                h, g, p, pp, kv, c, volts[n % 10], volts[(n + 3) % 10], volts[(n + 7) % 10]};
                            const CalcResult r = UpdateCalculatorValues(in);
                            const rules::Expected x = rules::recompute(in);
                            std::string what;
                            for (const QString &t : in)
                                what += t.toStdString() + " ";
                            differ(what + "motor", r.motorSpeed.toStdString(), x.motor);
                            differ(what + "electrical", r.electricalSpeed.toStdString(), x.electrical);
                            differ(what + "range", shown(r.governorRange), x.range);
                            differ(what + "throttle", shown(r.throttle), x.throttle);
                            for (int col = 0; col < 3; ++col) {
                                const CalcColumn &column = r.columns[size_t(col)];
                                differ(what + "cell", column.cellVoltage.toStdString(), x.cell[col]);
                                differ(what + "pack", shown(column.pack), x.pack[col]);
                                differ(what + "head", shown(column.head), x.head[col]);
                                // Red is compared only where the column shows a head speed.
                                if (column.head)
                                    differ(what + "red", column.headBelowDesired ? "red" : "black",
                                           x.red[col] ? "red" : "black");
                            }
                        }
    EXPECT_EQ(differences, 0);
}

TEST(Calculator, NumbersUseAPointWhateverTheLocale)
{
    const QLocale saved;
    // The German default locale uses a comma as decimal separator. Outputs must still show a
    // point, and a stored comma must still read as a decimal.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Inputs in = startValues();
    in[6] = "3,3V"; // as a German system may have stored it
    const CalcResult r = UpdateCalculatorValues(in);
    EXPECT_EQ(r.motorSpeed, "21993.8");
    EXPECT_EQ(r.columns[0].cellVoltage, "3.3V");
    EXPECT_EQ(r.columns[0].pack, "39.6V");
    EXPECT_EQ(r.columns[0].head, "3064");
    EXPECT_EQ(r.columns[1].pack, "43.2V");
    EXPECT_EQ(LeaveVoltageBox("3,75V"), "3.8V");
    CalcEdit edit{"3V", 2, 2, 0};
    EditVoltageBox(edit, CalcKey::Point, QChar());
    EXPECT_EQ(edit.text, "3.V");
    // Restores the default locale, so later tests see the locale they started with.
    QLocale::setDefault(saved);
}

TEST(GovernorTable, RowsAndThrottles)
{
    const auto &t = GovernorTable();
    // Rows strictly ascend in erpm, which the halving search depends on.
    for (int r = 1; r < kGovernorRows; ++r)
        EXPECT_LT(t[r - 1].erpm, t[r].erpm) << r;
    struct {
        int row;
        int32_t erpm;
        float throttle;
    } rows[] = {{0, 10000, 60.0f},   {1, 10161, 60.0f},   {2, 10327, 60.2f},    {3, 10499, 60.5f},
                {4, 10676, 60.9f},   {5, 10860, 61.3f},   {103, 44118, 99.6f},  {104, 44910, 100.0f},
                {105, 45113, 60.0f}, {152, 88132, 77.7f}, {209, 200267, 100.0f}};
    for (const auto &r : rows) {
        EXPECT_EQ(t[r.row].erpm, r.erpm) << r.row;
        EXPECT_EQ(t[r.row].throttle, r.throttle) << r.row;
    }
}

TEST(GovernorTable, RoundDownToHalf)
{
    struct {
        double in, out;
    } cases[] = {{60.0, 60.0}, {60.5, 60.0}, {60.9f, 60.5}, {77.7f, 77.5}, {61.3f, 61.0}, {100.0, 100.0}};
    for (const auto &c : cases)
        EXPECT_EQ(RoundDownToHalf(c.in), c.out) << c.in;
}

TEST(GovernorTable, Search)
{
    struct {
        int64_t key;
        int row;
    } cases[] = {{std::numeric_limits<int64_t>::min(), 0},
                 {0, 0},
                 {10000, 0},
                 {10080, 0},
                 {10081, 1},
                 {10249, 1}, // row 2 (10327) is nearer; the search gives the row below
                 {45011, 104},
                 {45012, 105},
                 {87975, 152},
                 {88132, 152},
                 {200267, 209},
                 {400000, 209},
                 {std::numeric_limits<int64_t>::max(), 209}};
    for (const auto &c : cases)
        EXPECT_EQ(FindGovernorRow(c.key, 0, kGovernorRows - 1), c.row) << c.key;

    // Where the search misses the nearest row it always gives the row just below it.
    const auto &t = GovernorTable();
    int missed = 0, stretches = 0;
    bool inStretch = false;
    for (int64_t key = 1; key <= 400000; ++key) {
        // A linear scan finds the truly nearest row, the lower one winning a tie through the
        // strict <.
        int nearest = 0;
        for (int r = 1; r < kGovernorRows; ++r)
            if (std::abs(key - t[r].erpm) < std::abs(key - t[nearest].erpm))
                nearest = r;
        const int row = FindGovernorRow(key, 0, kGovernorRows - 1);
        const bool miss = row != nearest;
        if (miss) {
            ASSERT_EQ(row, nearest - 1) << key;
            ++missed;
            // A stretch is a run of consecutive missed keys, counted once at its first key: 19234
            // missed keys fall into 45 runs.
            stretches += inStretch ? 0 : 1;
        }
        inStretch = miss;
    }
    EXPECT_EQ(missed, 19234);
    EXPECT_EQ(stretches, 45);
}

struct KeyStep {
    CalcKey key;
    // Used only by Digit keys; other keys pass 0.
    char digit;
    const char *text; // after the key
};

TEST(CalculatorEditing, WholeBoxes)
{
    struct Case {
        const char *what;
        // The CalcEdit fields, as these cases use them: text, caret, selection start, selection
        // length.
        CalcEdit start;
        std::vector<KeyStep> keys;
        // The caret is checked once, after the last key.
        int caret;
    } cases[] = {
        {"the sixth digit is capped",
         {"", 0, 0, 0},
         {{CalcKey::Digit, '4', "4"},
          {CalcKey::Digit, '0', "40"},
          {CalcKey::Digit, '0', "400"},
          {CalcKey::Digit, '0', "4000"},
          {CalcKey::Digit, '0', "40000"},
          {CalcKey::Digit, '0', "300000"}},
         6},
        {"backspace takes the last character", {"2300", 0, 0, 0}, {{CalcKey::Backspace, 0, "230"}}, 0},
        {"no leading zero", {"0", 1, 1, 0}, {{CalcKey::Digit, '7', "7"}}, 1},
        {"emptied box reads 0", {"7", 1, 1, 0}, {{CalcKey::Backspace, 0, "0"}}, 1},
        {"the next digit replaces that 0",
         {"2300", 4, 0, 4},
         {{CalcKey::Backspace, 0, "0"}, {CalcKey::Digit, '1', "1"}, {CalcKey::Digit, '6', "16"}},
         2},
        {"a digit replaces the selection", {"2300", 4, 0, 4}, {{CalcKey::Digit, '5', "5"}}, 1},
        {"a digit goes in at the caret", {"2300", 1, 1, 0}, {{CalcKey::Digit, '5', "25300"}}, 2},
        {"backspace deletes the selection", {"2300", 3, 1, 2}, {{CalcKey::Backspace, 0, "20"}}, 1},
        {"a non-number from lang.ini keeps its digits", {"1a6", 3, 3, 0}, {{CalcKey::Digit, '0', "160"}}, 3},
    };
    for (const Case &c : cases) {
        CalcEdit edit = c.start;
        for (const KeyStep &k : c.keys) {
            // A sixth digit past 40000 gives 300000, the largest value a whole box holds.
            EXPECT_TRUE(EditWholeBox(edit, k.key, QLatin1Char(k.digit))) << c.what;
            EXPECT_EQ(edit.text, k.text) << c.what;
        }
        EXPECT_EQ(edit.caret, c.caret) << c.what;
    }
    CalcEdit edit{"2300", 2, 2, 0};
    // Point and Other are refused and leave the text as it was.
    EXPECT_FALSE(EditWholeBox(edit, CalcKey::Point, QChar()));
    EXPECT_FALSE(EditWholeBox(edit, CalcKey::Other, QChar()));
    EXPECT_EQ(edit.text, "2300");
}

TEST(CalculatorEditing, VoltageBoxes)
{
    struct Case {
        const char *what;
        CalcEdit start;
        std::vector<KeyStep> keys;
    } cases[] = {
        {"typing a voltage after choosing Other",
         {"0V", 2, 2, 0},
         {{CalcKey::Digit, '3', "3V"}, {CalcKey::Point, 0, "3.V"}, {CalcKey::Digit, '8', "3.8V"}}},
        {"the entry's own text", {"Other", 5, 5, 0}, {{CalcKey::Digit, '4', "4V"}}},
        {"a zero after the point stays",
         {"3.V", 3, 3, 0},
         {{CalcKey::Digit, '0', "3.0V"}, {CalcKey::Digit, '5', "3.05V"}}},
        {"one point only", {"3.8V", 4, 4, 0}, {{CalcKey::Point, 0, "3.8V"}}},
        {"backspace",
         {"3.8V", 4, 4, 0},
         {{CalcKey::Backspace, 0, "3.V"}, {CalcKey::Backspace, 0, "3V"}, {CalcKey::Backspace, 0, "0V"}}},
        {"a digit replaces the selection", {"3.8V", 4, 0, 4}, {{CalcKey::Digit, '4', "4V"}}},
        {"capped like the whole boxes",
         {"99999V", 6, 6, 0},
         {{CalcKey::Digit, '9', "300000V"},
          {CalcKey::Digit, '9', "300000V"},
          {CalcKey::Point, 0, "300000.V"},
          {CalcKey::Digit, '0', "300000.0V"},
          {CalcKey::Digit, '1', "300000V"}}},
    };
    for (const Case &c : cases) {
        CalcEdit edit = c.start;
        for (const KeyStep &k : c.keys) {
            EXPECT_TRUE(EditVoltageBox(edit, k.key, QLatin1Char(k.digit))) << c.what;
            EXPECT_EQ(edit.text, k.text) << c.what;
            // The caret always ends after the text, V included, whatever key was pressed.
            EXPECT_EQ(edit.caret, edit.text.size()) << c.what;
        }
    }
}

TEST(CalculatorEditing, LeavingABox)
{
    struct {
        const char *in, *whole, *voltage;
    } cases[] = {{"300001", "300000", "30000.0V"},
                 {"300000", "300000", "30000.0V"},
                 {"abc", "abc", "abc"},
                 {"3V", "3V", "3.0V"},
                 {"3.75V", "3.75V", "3.8V"},
                 {"3.8V", "3.8V", "3.8V"},
                 {"Other", "Other", "Other"},
                 {"400000.25V", "400000.25V", "300000.0V"},
                 {"", "", ""}};
    for (const auto &c : cases) {
        // Non-numbers, "Other" and empty texts leave both kinds of box unchanged. A voltage box
        // rounds to one decimal with ties to even, so "3.75V" gives 3.8V, and caps the value at
        // 300000.
        EXPECT_EQ(LeaveWholeBox(c.in), c.whole) << c.in;
        EXPECT_EQ(LeaveVoltageBox(c.in), c.voltage) << c.in;
    }
    EXPECT_EQ(CellVoltageOfEntry(0), "3.7V");
    EXPECT_EQ(CellVoltageOfEntry(1), "3.3V");
    EXPECT_EQ(CellVoltageOfEntry(2), "1.2V");
    EXPECT_EQ(CellVoltageOfEntry(3), "1.2V");
    // Entries 0 to 3 give preset voltages; entry 4 gives an empty text.
    EXPECT_EQ(CellVoltageOfEntry(4), "");
}

TEST(CalculatorEditing, KeysOfTheKeyboard)
{
    QChar digit;
    EXPECT_EQ(CalcKeyOf(Qt::Key_7, '7', &digit), CalcKey::Digit);
    EXPECT_EQ(digit, '7');
    EXPECT_EQ(CalcKeyOf(Qt::Key_Backspace, '\b', &digit), CalcKey::Backspace);
    EXPECT_EQ(CalcKeyOf(Qt::Key_Period, '.', &digit), CalcKey::Point);
    // The comma key also acts as the point, so either separator types a decimal point.
    EXPECT_EQ(CalcKeyOf(Qt::Key_Comma, ',', &digit), CalcKey::Point);
    EXPECT_EQ(CalcKeyOf(Qt::Key_A, 'a', &digit), CalcKey::Other);
    // Delete, like a letter, is no key the boxes handle.
    EXPECT_EQ(CalcKeyOf(Qt::Key_Delete, QChar(), &digit), CalcKey::Other);
}

} // namespace
