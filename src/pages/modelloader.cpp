/*
 * Reads one device version's parameter model from a lang.ini section and repairs it so the pages
 * can be built from it. ChooseModelSections turns a controller identity into up to four candidate
 * section names, and ModelSections::chosen picks the first one that exists. ReadParameterModel
 * reads the counts and clamps them with a counts-only Mender before any loop indexes pages or
 * items by them. It then reads the site, page and item keys and runs the full Mender, which checks
 * item fields, force cycles and page groups in that order. ReadDemoModels and ParseLinkRules read
 * the Demo Mode menu and the "_link" texts on their own.
 */
#include "pages/modelloader.h"

#include "platform/inifile.h"
#include "platform/textutils.h"

#include <QSet>
#include <functional>
#include <optional>

QString ModelSections::chosen() const
{
    // The candidates are tried in order s1 to s4. When all four are empty, the result is an empty
    // string, and the caller then reads every key at its default.
    for (const QString *s : {&s1, &s2, &s3, &s4})
        if (!s->isEmpty())
            return *s;
    return QString();
}

ModelSections ChooseModelSections(const IniFile &ini, const QString &section, const QString &type,
                                  const QString &hardware, const QString &firmware)
{
    ModelSections s;
    // An explicit section is returned as given, without checking that it exists in the file.
    if (!section.isEmpty()) {
        s.s1 = section;
        return s;
    }
    if (type.isEmpty())
        return s;
    const QString blank = QStringLiteral(" ");
    // The full identity goes into s1 at once. Like the other candidates, it survives only if its
    // section exists (see the loop below).
    s.s1 = type + blank + hardware + blank + firmware;
    // Shortens the firmware one character at a time, down to two characters. For firmware "1.23"
    // it tries "1.23", "1.2" and "1.". If none of them exists, s2 keeps the last name tried, and
    // the final loop clears it. Firmware shorter than two characters leaves s2 empty.
    for (qsizetype n = firmware.size(); n >= 2; --n) {
        s.s2 = type + blank + hardware + blank + firmware.left(n);
        if (ini.sectionExists(s.s2))
            break;
    }
    // Drops the firmware and shortens the hardware the same way, with the same two-character
    // floor.
    for (qsizetype m = hardware.size(); m >= 2; --m) {
        s.s3 = type + blank + hardware.left(m);
        if (ini.sectionExists(s.s3))
            break;
    }
    s.s4 = type;
    // Clears every candidate whose section is missing, so chosen() falls through to the next less
    // specific one.
    for (QString *name : {&s.s1, &s.s2, &s.s3, &s.s4})
        if (!ini.sectionExists(*name))
            name->clear();
    return s;
}

namespace
{

// "demo": a number (0 false, other true) or the word true/false in any letter case.
std::optional<bool> parseBoolText(const QString &text)
{
    // A whole number is tried first, so "2" counts as true. Only after that are the words
    // compared, trimmed and ignoring case.
    int v = 0;
    if (IniFile::parseInteger(text, &v))
        return v != 0;
    if (text.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

} // namespace

QList<DemoModel> ReadDemoModels(const IniFile &ini, UserTexts *problems)
{
    QList<DemoModel> models;
    QStringList listed;
    for (const QString &section : ini.sections()) {
        // The comparison with "common" is case-sensitive, so only that exact spelling is skipped.
        if (section == QLatin1String("common"))
            continue;
        // Names match without regard to case; the first section of a name is the one read.
        if (listed.contains(section, Qt::CaseInsensitive)) {
            problems->push_back({"model_section_twice",
                                 "lang.ini holds the section [%1] more than once; the first one is used.",
                                 {section}});
            continue;
        }
        listed << section;
        // The default for a missing "demo" key is the section's own name. That name is then parsed
        // like any value, so a missing key is reported as invalid unless the name itself reads as
        // a number or true/false.
        const std::optional<bool> demo =
            parseBoolText(ini.readString(section, QStringLiteral("demo"), section));
        if (!demo)
            problems->push_back({"model_demo_invalid",
                                 "lang.ini: section [%1] has no valid \"demo\" value; it is not offered as a "
                                 "demonstration model.",
                                 {section}});
        // A section with an invalid "demo" value still gets a row, but with offered set to false.
        models.append(
            {section, ini.readString(section, QStringLiteral("name"), section), demo.value_or(false)});
    }
    return models;
}

bool ParseModelNumber(const QString &text, double *out)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok)
        *out = v;
    return ok;
}

QList<LinkRule> ParseLinkRules(const QString &link, int *bad, bool *ended)
{
    QList<LinkRule> rules;
    int rejected = 0;
    // Cleared first, so a caller sees true only when this call stopped early.
    if (ended)
        *ended = false;
    for (const QString &entry : ExpandValueList(link)) {
        const QStringList f = SplitText(QStringLiteral(","), entry, 0);
        LinkRule r;
        // A short entry is counted as rejected and stops the loop. The entries after it are
        // neither parsed nor counted in *bad.
        if (f.size() < 4) {
            ++rejected;
            if (ended)
                *ended = true;
            break;
        }
        // The four fields are read in order as trigger, action, target and value. Fields beyond
        // the fourth are ignored. A field that is not an integer drops only this entry.
        if (!IniFile::parseInteger(f[0], &r.trigger) || !IniFile::parseInteger(f[1], &r.action) ||
            !IniFile::parseInteger(f[2], &r.target) || !IniFile::parseInteger(f[3], &r.value)) {
            ++rejected;
            continue;
        }
        rules.append(r);
    }
    if (bad)
        *bad = rejected;
    return rules;
}

namespace
{

constexpr int kMaxDeviceItems = 255;

// The node count a curve or table gets when "_maxnode" is missing or negative: 16 for the table
// graph and combo chart, 64 for the curve graph, 0 for any other mode.
int defaultMaxNode(int mode)
{
    if (mode == imTableGraph || mode == imComboChart)
        return 16;
    if (mode == imCurveGraph)
        return 64;
    return 0;
}

// Checks and repairs a VERSION in place, reporting each change it makes. It holds references to
// the model and the section name, so both must outlive it.
class Mender
{
public:
    Mender(VERSION &model, const QString &name, UserTexts *notes)
        : m_model(model), m_section(name), m_problems(notes)
    {
    }

    // The counts come first because every later loop indexes items and tabs by them. forceCycles
    // runs after item(), which has already removed link entries that are not numeric.
    void run()
    {
        counts();
        if (countsOnly)
            return;
        siteLists();
        for (int k = 0; k < m_model.item; ++k)
            item(k);
        forceCycles();
        pages();
    }

    // When set, run() stops after the counts. ReadParameterModel uses this before it reads items
    // and pages.
    bool countsOnly = false;

private:
    void report(UserText text)
    {
        // Each problem is wrapped in a "model_problem" text that names the section. A null sink
        // drops the reports.
        if (m_problems)
            m_problems->push_back(
                UserText("model_problem", "lang.ini [%1]: %2", {m_section}).with(std::move(text)));
    }

    void counts()
    {
        // Example: a tab of -2 is reported and becomes 0. "max" is clamped separately below and is
        // never compared with "item".
        if (m_model.tab < 0 || m_model.tab > kMaxPages) {
            report({"model_tab",
                    "\"tab\" is %1; it must lie in 0..%2, %3 pages are used.",
                    {QString::number(m_model.tab), QString::number(kMaxPages),
                     QString::number(qBound(0, m_model.tab, kMaxPages))}});
            m_model.tab = qBound(0, m_model.tab, kMaxPages);
        }
        if (m_model.item < 0 || m_model.item > kMaxItems) {
            report({"model_item",
                    "\"item\" is %1; it must lie in 0..%2, %3 parameters are used.",
                    {QString::number(m_model.item), QString::number(kMaxItems),
                     QString::number(qBound(0, m_model.item, kMaxItems))}});
            m_model.item = qBound(0, m_model.item, kMaxItems);
        }
        if (m_model.max < 0) {
            report({"model_max_low", "\"max\" is %1; 0 is used.", {QString::number(m_model.max)}});
            m_model.max = 0;
        }
        // A device reports its parameter count in one byte; beyond that "max" means nothing.
        if (m_model.max > kMaxDeviceItems) {
            report({"model_max_high",
                    "\"max\" is %1; it must lie in 0..%2, %2 is used.",
                    {QString::number(m_model.max), QString::number(kMaxDeviceItems)}});
            m_model.max = kMaxDeviceItems;
        }
    }

    // An option list that cannot be expanded is dropped: the combo then has no entries and
    // its stored byte is left as read.
    void optionList(QString &list, const QString &what)
    {
        // Only the error from expanding the list is used; the expanded list itself is thrown away.
        UserText error;
        ExpandValueList(list, &error);
        if (!error.isEmpty()) {
            report(UserText("model_list", "%1: %2; the list is left empty.", {what}).with(std::move(error)));
            list.clear();
        }
    }

    void siteLists()
    {
        const std::pair<QString TSite::*, const char *> lists[] = {{&TSite::_cvalue, "site_cvalue"},
                                                                   {&TSite::_evalue, "site_evalue"},
                                                                   {&TSite::_dvalue, "site_dvalue"},
                                                                   {&TSite::_jvalue, "site_jvalue"}};
        for (const auto &[member, key] : lists)
            optionList(m_model.site.*member, QLatin1String(key));
    }

    void wholeNumber(QString &text, int n, const char *suffix, const QString &fallback)
    {
        int v = 0;
        // Empty text passes unreported and stays empty. A non-integer is replaced by the fallback.
        // With an empty fallback the field becomes empty, which the message calls "the default".
        if (!text.isEmpty() && !IniFile::parseInteger(text, &v)) {
            if (fallback.isEmpty())
                report({"model_not_whole_default",
                        "\"item%1%2\" = '%3' is no whole number; the default is used.",
                        {QString::number(n), QLatin1String(suffix), text}});
            else
                report({"model_not_whole",
                        "\"item%1%2\" = '%3' is no whole number; %4 is used.",
                        {QString::number(n), QLatin1String(suffix), text, fallback}});
            text = fallback;
        }
    }

    void decimalNumber(QString &text, int n, const char *suffix)
    {
        double v = 0;
        // Empty text fails this parse too, so an empty "_min" on a track item becomes "0" and is
        // reported.
        if (!ParseModelNumber(text, &v)) {
            report({"model_not_number",
                    "\"item%1%2\" = '%3' is no number; 0 is used.",
                    {QString::number(n), QLatin1String(suffix), text}});
            text = QStringLiteral("0");
        }
    }

    void item(int k)
    {
        ITEM &it = m_model.items[size_t(k)];
        const int n = k + 1;
        // A count above the editor's cap is lowered to the cap. A negative count gets its mode's
        // default instead.
        if (it._maxnode > kMaxCurveNodes || it._maxnode < 0) {
            const int mended = it._maxnode > kMaxCurveNodes ? kMaxCurveNodes : defaultMaxNode(it._mode);
            report({"model_maxnode",
                    "\"item%1_maxnode\" is %2; the curve editor allows at most %3 nodes, %4 is used.",
                    {QString::number(n), QString::number(it._maxnode), QString::number(kMaxCurveNodes),
                     QString::number(mended)}});
            it._maxnode = mended;
        }
        const std::pair<QString ITEM::*, const char *> lists[] = {{&ITEM::_cvalue, "_cvalue"},
                                                                  {&ITEM::_evalue, "_evalue"},
                                                                  {&ITEM::_dvalue, "_dvalue"},
                                                                  {&ITEM::_jvalue, "_jvalue"}};
        for (const auto &[member, suffix] : lists)
            optionList(it.*member, QStringLiteral("\"item%1%2\"").arg(n).arg(QLatin1String(suffix)));

        // Track items need decimal limits. Combo modes need a whole "_min", which pagecodec reads
        // as the offset between option and byte.
        if (ModeIsTrack(it._mode)) {
            decimalNumber(it._min, n, "_min");
            decimalNumber(it._max, n, "_max");
        } else if (ModeHasCombo(it._mode)) {
            wholeNumber(it._min, n, "_min", QStringLiteral("0"));
        }
        if (it._mode == imComboTenths) {
            wholeNumber(it._mincustom, n, "_mincustom", QStringLiteral("0"));
            wholeNumber(it._maxcustom, n, "_maxcustom", QStringLiteral("0"));
        } else if (it._mode == imComboInt) {
            decimalNumber(it._mincustom, n, "_mincustom");
            decimalNumber(it._maxcustom, n, "_maxcustom");
        }
        // The link fields use an empty fallback, so a bad value is cleared here and can then take
        // the defaults below.
        wholeNumber(it._locklink, n, "_locklink", QString());
        wholeNumber(it._minlink, n, "_minlink", QString());
        wholeNumber(it._maxlink, n, "_maxlink", QString());
        // A curve that names no links takes the parameters listed just before it: the lock
        // three before, the lowest and highest RPM two and one before.
        const auto link = [](QString &text, int index) {
            if (text.isEmpty())
                text = QString::number(index);
        };
        if (it._mode == imCurveGraph)
            link(it._locklink, k - 3);
        if (ModeIsCurve(it._mode)) {
            link(it._minlink, k - 2);
            link(it._maxlink, k - 1);
        }

        if (it._link.isEmpty())
            return;
        UserText error;
        // If the list cannot be expanded, the item loses all of its link rules.
        const QStringList entries = ExpandValueList(it._link, &error);
        if (!error.isEmpty()) {
            report(UserText("model_link_list", "\"item%1_link\": %2; the item has no link rules.",
                            {QString::number(n)})
                       .with(std::move(error)));
            it._link.clear();
            return;
        }
        QStringList kept;
        for (const QString &entry : entries) {
            const QStringList f = SplitText(QStringLiteral(","), entry, 0);
            int v = 0;
            bool numbers = true;
            // Only the first four fields are checked, or fewer when the entry is short. A short
            // entry whose fields are numeric is kept but reported, because ParseLinkRules stops at
            // it.
            for (int i = 0; i < qMin<qsizetype>(f.size(), 4); ++i)
                numbers = numbers && IniFile::parseInteger(f[i], &v);
            if (!numbers) {
                report({"model_link_numbers",
                        "\"item%1_link\": rule '%2' is not made of whole numbers; it is left out.",
                        {QString::number(n), entry}});
                continue;
            }
            if (f.size() < 4)
                report({"model_link_fields",
                        "\"item%1_link\": rule '%2' has fewer than four fields; no rule after it applies.",
                        {QString::number(n), entry}});
            kept << entry;
        }
        // The text is rewritten, joined with '|', only when some entry was dropped.
        if (kept.size() != entries.size())
            it._link = kept.join(QLatin1Char('|'));
    }

    // Forced values that come back to where they started would switch each other forever;
    // the rule that closes such a cycle is left out.
    void forceCycles()
    {
        // A depth-first walk over force rules, where each item is a node. Recursion can go as deep
        // as the number of items.
        std::vector<int> state(size_t(m_model.item), 0); // 0 new, 1 on the path, 2 done
        std::function<void(int)> visit = [&](int k) {
            state[size_t(k)] = 1;
            ITEM &it = m_model.items[size_t(k)];
            const QStringList entries = ExpandValueList(it._link);
            QStringList kept;
            for (const QString &entry : entries) {
                const QStringList f = SplitText(QStringLiteral(","), entry, 0);
                int action = -1, target = -1;
                // Only entries with action 2 and a target inside the item range count as edges.
                // Every other entry is kept unchanged.
                if (f.size() >= 4 && IniFile::parseInteger(f[1], &action) && action == 2 &&
                    IniFile::parseInteger(f[2], &target) && target >= 0 && target < m_model.item) {
                    // A target still on the current path closes a cycle. Example: item 0 forces
                    // item 1 and item 1 forces item 0. The walk starts at 0, reaches 1, and drops
                    // item 1's rule back to 0, while item 0's rule stays.
                    if (state[size_t(target)] == 1) {
                        report(
                            {"model_link_cycle",
                             "\"item%1_link\": rule '%2' forces a value back along a cycle of forced values; "
                             "it is left out.",
                             {QString::number(k + 1), entry}});
                        continue;
                    }
                    // A finished target is not visited again, since its own outgoing rules have
                    // already been settled.
                    if (state[size_t(target)] == 0)
                        visit(target);
                }
                kept << entry;
            }
            if (kept.size() != entries.size())
                it._link = kept.join(QLatin1Char('|'));
            // An item is marked finished only after all of its entries, so it counts as on the
            // path during its nested visits.
            state[size_t(k)] = 2;
        };
        for (int k = 0; k < m_model.item; ++k)
            if (state[size_t(k)] == 0)
                visit(k);
    }

    void pages()
    {
        // Shared by all pages, so a parameter listed on two pages keeps only its first row, on the
        // earlier page.
        QSet<int> placed;
        for (int p = 0; p < m_model.tab; ++p) {
            TTabPage &page = m_model.tabs[size_t(p)];
            const QStringList entries = SplitText(QStringLiteral(","), page._group, 0);
            QStringList kept;
            for (const QString &entry : entries) {
                int k = 0;
                if (entry == QLatin1String("-")) {
                    // "-" entries are always kept, however many there are.
                    kept << entry;
                } else if (!IniFile::parseInteger(entry, &k)) {
                    report({"model_group_entry",
                            "\"tab%1_group\": entry '%2' is neither \"-\" nor a parameter index; it is left "
                            "out.",
                            {QString::number(p + 1), entry}});
                } else if (k < 0 || k >= m_model.item) {
                    report({"model_group_missing",
                            "\"tab%1_group\": parameter %2 does not exist (%3 parameters); it is left out.",
                            {QString::number(p + 1), QString::number(k), QString::number(m_model.item)}});
                } else if (placed.contains(k)) {
                    report({"model_group_twice",
                            "\"tab%1_group\": parameter %2 is listed twice; only its first row is built.",
                            {QString::number(p + 1), QString::number(k)}});
                } else {
                    placed.insert(k);
                    kept << entry;
                }
            }
            if (kept.size() != entries.size())
                page._group = kept.join(QLatin1Char(','));
        }
    }

    VERSION &m_model;
    const QString &m_section;
    UserTexts *m_problems;
};

} // namespace

void MendParameterModel(VERSION &model, const QString &section, UserTexts *problems)
{
    // Runs every check: counts, site lists, each item, force cycles and page groups.
    Mender(model, section, problems).run();
}

namespace
{
void MendModelCounts(VERSION &model, const QString &section, UserTexts *problems)
{
    Mender mender(model, section, problems);
    mender.countsOnly = true;
    // Clamps only tab, item and max. Nothing is read through them yet.
    mender.run();
}
} // namespace

void ReadParameterModel(const IniFile &ini, const QString &section, VERSION &m, ModelLoadNotes *notes)
{
    auto text = [&](const QString &key, const QString &def) {
        // With an empty section the file is never consulted, and every key takes its default.
        return section.isEmpty() ? def : ini.readString(section, key, def);
    };
    auto integer = [&](const QString &key, int def) {
        return section.isEmpty() ? def : ini.readInteger(section, key, def);
    };

    ModelLoadNotes local;
    // When notes is null, the icons and problems go into a local that is discarded.
    ModelLoadNotes &out = notes ? *notes : local;
    const char *const iconKeys[4] = {"abouticon", "firmwareicon", "dataicon", "calcicon"};
    for (int i = 0; i < 4; ++i)
        out.icons[size_t(i)] = text(QLatin1String(iconKeys[i]), QString());

    m.tab = integer(QStringLiteral("tab"), 0);
    m.item = integer(QStringLiteral("item"), 0);
    // "max" defaults to "item" as read, before either is clamped.
    m.max = integer(QStringLiteral("max"), m.item);
    m.addon = integer(QStringLiteral("addon"), 0);
    m.site._enabled = !section.isEmpty() && ini.readBool(section, QStringLiteral("site_enabled"), false);

    // The counts are mended before anything is read by them: the records end at 6 and 40.
    UserTexts countProblems;
    // After this call, the page and item loops below stay within range.
    MendModelCounts(m, section, &countProblems);

    const std::pair<QString TSite::*, const char *> siteKeys[] = {
        {&TSite::_cvalue, "site_cvalue"}, {&TSite::_evalue, "site_evalue"}, {&TSite::_dvalue, "site_dvalue"},
        {&TSite::_jvalue, "site_jvalue"}, {&TSite::_link, "site_link"},     {&TSite::_chelp, "site_chelp"},
        {&TSite::_ehelp, "site_ehelp"},   {&TSite::_dhelp, "site_dhelp"},   {&TSite::_jhelp, "site_jhelp"}};
    for (const auto &[member, key] : siteKeys)
        m.site.*member = text(QLatin1String(key), QString());

    bool anyGroup = false;
    for (int p = 0; p < m.tab; ++p) {
        TTabPage &page = m.tabs[size_t(p)];
        const QString n = QString::number(p + 1);
        const QString key = QStringLiteral("tab") + n;
        // Page defaults carry the page number counted from 1.
        page._cname = text(key + QStringLiteral("_cname"), QStringLiteral("標籤 ") + n);
        page._cdetail = text(key + QStringLiteral("_cdetail"), QStringLiteral("說明 ") + n);
        page._ename = text(key + QStringLiteral("_ename"), QStringLiteral("Tab ") + n);
        page._edetail = text(key + QStringLiteral("_edetail"), QStringLiteral("Detail ") + n);
        page._dname = text(key + QStringLiteral("_dname"), QStringLiteral("Tab ") + n);
        page._ddetail = text(key + QStringLiteral("_ddetail"), QStringLiteral("Detail ") + n);
        page._jname = text(key + QStringLiteral("_jname"), QStringLiteral("Tab ") + n);
        page._jdetail = text(key + QStringLiteral("_jdetail"), QStringLiteral("Detail ") + n);
        page._icon = text(key + QStringLiteral("_icon"), QString());
        page._group = text(key + QStringLiteral("_group"), QString());
        anyGroup = anyGroup || !page._group.isEmpty();
    }

    for (int k = 0; k < m.item; ++k) {
        ITEM &it = m.items[size_t(k)];
        const QString n = QString::number(k + 1);
        const QString key = QStringLiteral("item") + n;
        for (int slot = 0; slot < ITEM::kTextSlots; ++slot) {
            QString def;
            // Only these slots get defaults: a help name, an item name or "0". Every other slot
            // defaults to empty.
            switch (slot) {
            case 0:
                def = QStringLiteral("幫助 ") + n;
                break;
            case 1:
                def = QStringLiteral("項目 ") + n;
                break;
            case 3:
            case 6:
            case 9:
                def = QStringLiteral("Help ") + n;
                break;
            case 4:
            case 7:
            case 10:
                def = QStringLiteral("Item ") + n;
                break;
            case 12:
            case 13:
            case 24:
            case 25:
                def = QStringLiteral("0");
                break;
            default:
                break;
            }
            it.*ITEM::slotMember(slot) = text(key + QLatin1String(ITEM::slotKey(slot)), def);
        }
        // The mode is read before "_maxnode" because the node default depends on it.
        it._mode = integer(key + QStringLiteral("_mode"), imHidden);
        it._maxnode = integer(key + QStringLiteral("_maxnode"), defaultMaxNode(it._mode));
    }

    // A model without page contents shows all its parameters on page 1.
    if (!anyGroup) {
        QStringList all;
        for (int k = 0; k < m.item; ++k)
            all << QString::number(k);
        m.tabs[0]._group = all.join(QStringLiteral(", "));
    }

    // The count problems come first in the list. The full mend then runs counts() again on values
    // already in range, so nothing is reported twice.
    out.problems = countProblems;
    MendParameterModel(m, section, &out.problems);
}
