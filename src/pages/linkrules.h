#pragma once
// Link rules between parameters, evaluated on the page values: a combo's option hides,
// disables or forces other parameters, and a forced change cascades to the rules of its
// target. Rules decide on the values alone, never on how the window shows them.
#include "pages/pagevalues.h"

#include <QSet>

class LinkRuleRunner
{
public:
    LinkRuleRunner(const VERSION &model, PageValues &values) : m_model(model), m_values(values) {}

    // The option of parameter k has changed: its rules with their cascade, then its custom
    // entry (the spin box or hex text is enabled on the last option of an enabled combo).
    // False when an entry of fewer than four fields ended the rules before the custom entry.
    bool optionChanged(int k);

    // Every listed combo that has rules and is enabled, in page order: after a build or a
    // fill, hidden, disabled and forced states follow the options shown.
    void applyAll();

    // Rule sets evaluated so far (cascades included).
    int evaluations() const { return m_evaluations; }

private:
    bool applyRules(int k);
    void customEntry(int k);

    const VERSION &m_model;
    PageValues &m_values;
    QSet<int> m_running; // combos whose rules are being applied: cycles end there
    int m_evaluations = 0;
};
