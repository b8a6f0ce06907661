/*
 * Records the user's edits to the page values and builds the values a fresh model shows before any
 * device data arrives. Each setter looks up parameter k through value(), refuses a parameter that
 * lacks the matching control, and clears the kept byte or number so the write-back uses the user's
 * value from then on. InitialPageValues walks the parameters in ListedParameters order, decides
 * the profile row from page 1's group list, and fills each row by its mode. A curve row reads the
 * combos built before it, so row order matters.
 */
#include "pages/pagevalues.h"

#include "pages/curvemath.h"
#include "pages/modelloader.h"
#include "pages/rowvalues.h"
#include "platform/inifile.h"
#include "platform/textutils.h"

#include <QSet>
#include <algorithm>
#include <cmath>

PageValue *PageValues::value(int k)
{
    // Any k from 0 to kMaxItems-1 yields a record, whatever the model's item count; kProfileValue
    // (-1) and anything past the array yield null.
    return k >= 0 && k < kMaxItems ? &items[size_t(k)] : nullptr;
}

const PageValue *PageValues::value(int k) const
{
    return k >= 0 && k < kMaxItems ? &items[size_t(k)] : nullptr;
}

bool PageValues::chooseOption(int k, int option)
{
    PageValue *v = value(k);
    if (!v || !v->hasCombo)
        return false;
    // An option outside the list is not refused: it becomes -1 (none), and the call still returns
    // true.
    v->option = option >= 0 && option < v->options.size() ? option : -1;
    v->keptByte.reset();
    return true;
}

bool PageValues::setNumber(int k, double number)
{
    PageValue *v = value(k);
    if (!v || !v->hasNumber)
        return false;
    // Free numbers are clamped to minimum..maximum, while track values snap to a step: steps {0,
    // 5, 10} and 7 give 5.
    v->number = v->steps.isEmpty() ? qBound(v->minimum, number, v->maximum) : NearestStep(v->steps, number);
    v->keptNumber.reset();
    return true;
}

bool PageValues::setText(int k, const QString &text)
{
    PageValue *v = value(k);
    if (!v || !v->hasText)
        return false;
    // Text keeps no stored value, so it is simply replaced as given.
    v->text = text;
    return true;
}

bool PageValues::chooseProfile(int index)
{
    if (!profileRow)
        return false;
    // Like chooseOption, an index outside the list becomes -1 rather than being refused.
    profile = index >= 0 && index < profiles.size() ? index : -1;
    return true;
}

bool PageValues::setProfileName(const QString &name)
{
    if (!profileRow)
        return false;
    profileName = name;
    return true;
}

double PageValues::NearestStep(const QList<double> &steps, double v)
{
    if (steps.isEmpty())
        return v;
    double best = steps.first();
    for (double s : steps)
        if (std::abs(s - v) < std::abs(best - v) || (std::abs(s - v) == std::abs(best - v) && s < best))
            best = s;
    return best;
}

QList<int> ListedParameters(const VERSION &m)
{
    QList<int> listed;
    QSet<int> seen;
    // The item and page counts are clamped to the array sizes, so a bad count in the model cannot
    // index past items or tabs.
    const int items = qBound(0, m.item, kMaxItems);
    for (int p = 0; p < qBound(0, m.tab, kMaxPages); ++p)
        for (const GroupEntry &e : ParseGroupList(m.tabs[size_t(p)]._group))
            if (!e.groupBox && e.index >= 0 && e.index < items && !seen.contains(e.index)) {
                seen.insert(e.index);
                listed.append(e.index);
            }
    return listed;
}

namespace
{

void report(UserTexts *problems, UserText text)
{
    if (problems)
        problems->push_back(std::move(text));
}

// A curve starts as a straight line between the RPM options its two links have chosen;
// the linked combos must be on an earlier row.
QString startCurve(const VERSION &m, const PageValues &values, const QSet<int> &built, int k,
                   UserTexts *problems)
{
    const ITEM &it = m.items[size_t(k)];
    // By default the links are the two parameters just before the curve; _minlink and _maxlink,
    // when not empty, are parsed into a and b instead.
    int a = k - 2, b = k - 1;
    if (!it._minlink.isEmpty())
        IniFile::parseInteger(it._minlink, &a);
    if (!it._maxlink.isEmpty())
        IniFile::parseInteger(it._maxlink, &b);
    int rpm[2] = {0, 0};
    const int links[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
        const PageValue *v = values.value(links[i]);
        // Each link must already be built (an earlier listed, non-hidden row), be a combo with an
        // option chosen, and have an option text that RpmOfEntry can read. The first failure
        // reports a problem and gives a flat curve from 0 to 0.
        if (!v || !built.contains(links[i]) || !v->hasCombo || v->option < 0 ||
            !RpmOfEntry(v->options[v->option], &rpm[i])) {
            report(problems,
                   {"model_curve_links",
                    "Parameter %1: its curve needs the RPM option of parameter %2 on an earlier row; "
                    "the curve starts flat at 0.",
                    {QString::number(k), QString::number(links[i])}});
            return StartCurveHex(0, 0);
        }
    }
    return StartCurveHex(rpm[0], rpm[1]);
}

} // namespace

PageValues InitialPageValues(const VERSION &m, int language, UserTexts *problems)
{
    PageValues values;
    const QList<int> listed = ListedParameters(m);
    // The profile row exists only when the site is enabled and page 1 names at least one real
    // parameter inside the model.
    if (m.tab > 0 && m.site._enabled) {
        // The profile row stands before the first parameter row of page 1.
        for (const GroupEntry &e : ParseGroupList(m.tabs[0]._group))
            if (!e.groupBox && e.index >= 0 && e.index < qBound(0, m.item, kMaxItems)) {
                values.profileRow = true;
                break;
            }
    }
    if (values.profileRow) {
        const TSite &s = m.site;
        values.profiles = ExpandValueList(ByLanguage(language, s._cvalue, s._evalue, s._dvalue, s._jvalue));
        values.profile = values.profiles.isEmpty() ? -1 : FindDefaultIndex(values.profiles);
    }

    QSet<int> built;
    for (int k : listed) {
        const ITEM &it = m.items[size_t(k)];
        PageValue &v = values.items[size_t(k)];
        v.mode = it._mode;
        // Hidden rows record their mode but get no control and are not added to built, so a curve
        // linked to one starts flat.
        if (it._mode == imHidden)
            continue;
        v.listed = true;
        const QStringList options =
            ExpandValueList(ByLanguage(language, it._cvalue, it._evalue, it._dvalue, it._jvalue));
        if (ModeHasCombo(it._mode)) {
            v.hasCombo = true;
            v.options = options;
            v.option = options.isEmpty() ? -1 : FindDefaultIndex(options);
        }
        if (ModeHasSpin(it._mode)) {
            v.hasNumber = true;
            double low = 0, high = 0;
            ParseModelNumber(it._mincustom, &low);
            ParseModelNumber(it._maxcustom, &high);
            // Tenths bounds are stored in whole tenths: _mincustom 5 and _maxcustom 123 give 0.5
            // to 12.3, after trunc drops any fraction.
            if (it._mode == imComboTenths) {
                low = std::trunc(low) * 0.1;
                high = std::trunc(high) * 0.1;
            }
            v.minimum = low;
            // A reversed pair collapses to a single value at low rather than an inverted range.
            v.maximum = qMax(low, high);
            v.number = v.minimum;
        } else if (ModeIsTrack(it._mode)) {
            v.hasNumber = true;
            UserText error;
            double start = 0;
            // On a bad track definition the bar falls back to the single step 0, so min_element
            // and max_element below never see an empty list.
            if (!TrackValuesOf(it, options, &v.steps, &start, &error)) {
                report(problems, UserText("model_track", "Parameter %1: %2; its track bar offers 0 only.",
                                          {QString::number(k)})
                                     .with(std::move(error)));
                v.steps = {0.0};
                start = 0;
            }
            v.minimum = *std::min_element(v.steps.begin(), v.steps.end());
            v.maximum = *std::max_element(v.steps.begin(), v.steps.end());
            v.number = start;
        } else if (ModeIsCurve(it._mode) || ModeIsTable(it._mode) || it._mode == imComboChart ||
                   it._mode == imDisplay) {
            v.hasText = true;
            if (ModeIsTable(it._mode))
                v.text = StartTableHex();
            else if (ModeIsCurve(it._mode))
                v.text = startCurve(m, values, built, k, problems);
            // The hex text of a curve or table is shown only when a rule asks for it.
            v.companionVisible = it._mode == imDisplay;
        }
        // The row joins built only after it is filled, so a curve can link to earlier rows but
        // never to itself or to a later row.
        built.insert(k);
    }
    return values;
}
