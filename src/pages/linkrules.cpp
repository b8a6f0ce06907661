#include "pages/linkrules.h"

#include "pages/modelloader.h"

namespace
{
enum TLinkAction { laHide = 0, laDisable = 1, laForce = 2 };
} // namespace

bool LinkRuleRunner::optionChanged(int k)
{
    const PageValue *value = m_values.value(k);
    if (!value || !value->hasCombo || k >= qBound(0, m_model.item, kMaxItems))
        return false;
    // A combo whose rules are being applied is not entered again: rules that lead back to
    // it would otherwise recurse without end.
    if (m_running.contains(k))
        return false;
    m_running.insert(k);
    const bool completed = applyRules(k);
    m_running.remove(k);
    if (!completed)
        return false;
    customEntry(k);
    return true;
}

void LinkRuleRunner::customEntry(int k)
{
    PageValue &value = m_values.items[size_t(k)];
    if (ModeFollowsCustomEntry(value.mode))
        value.companionEnabled = value.enabled && value.customChosen();
}

bool LinkRuleRunner::applyRules(int k)
{
    const ITEM &item = m_model.items[size_t(k)];
    // Curves edited with track bars apply no rules.
    if (item._mode == imCurveBars || item._link.isEmpty())
        return true;
    ++m_evaluations;
    bool ended = false;
    const QList<LinkRule> rules = ParseLinkRules(item._link, nullptr, &ended);
    const int s = m_values.items[size_t(k)].option;
    auto targetOf = [this](const LinkRule &r) -> PageValue * {
        PageValue *t = m_values.value(r.target);
        return t && t->hasCombo ? t : nullptr;
    };
    // The companion goes with its target, and is enabled only on the target's custom entry.
    auto syncCompanion = [](PageValue &t) {
        if (ModeHasCompanion(t.mode))
            t.companionEnabled = t.enabled && t.customChosen();
    };

    for (const LinkRule &r : rules) {
        PageValue *t = targetOf(r);
        if (!t)
            continue;
        switch (r.action) {
        case laHide:
            t->visible = r.trigger != s;
            if (ModeHasCompanion(t->mode))
                t->companionVisible = t->visible;
            break;
        case laDisable:
            t->enabled = r.trigger != s;
            syncCompanion(*t);
            break;
        case laForce:
            if (r.trigger == s) {
                t->option = r.value >= 0 && r.value < t->options.size() ? r.value : -1;
                t->keptByte.reset(); // the rule's choice is written, as the user's would be
                // The forced option is a change of its own: its rules follow at once.
                optionChanged(r.target);
            }
            syncCompanion(*t);
            break;
        default:
            break;
        }
    }
    if (ended)
        return false;
    for (const LinkRule &r : rules) {
        PageValue *t = targetOf(r);
        if (t && t->enabled && r.target < kMaxItems && !m_model.items[size_t(r.target)]._link.isEmpty())
            optionChanged(r.target);
    }
    return true;
}

void LinkRuleRunner::applyAll()
{
    for (int k : ListedParameters(m_model)) {
        const PageValue &value = m_values.items[size_t(k)];
        if (value.hasCombo && value.enabled && !m_model.items[size_t(k)]._link.isEmpty())
            optionChanged(k);
    }
}
