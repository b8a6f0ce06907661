#pragma once
// The speed and governor calculator page. Its boxes take no typing of their own: keys, focus
// changes and combo choices go through the handlers below, which keep every input a number the
// plain calculator (tools/calculator.h) can read, and the page shows what it computes. The
// boxes' values are kept in lang.ini from one run to the next.
#include "tools/calculator.h"

#include <QChar>
#include <QString>
#include <array>
#include <memory>

class FeatureFrame;
class IniFile;
class QObject;
class QWidget;

namespace Ui
{
class CalculatorPage;
}
template <typename Form> class PageForm;

class CalculatorController
{
public:
    // The page is made in `pageArea`.
    CalculatorController(FeatureFrame &frame, QWidget *pageArea);
    ~CalculatorController();
    CalculatorController(const CalculatorController &) = delete;
    CalculatorController &operator=(const CalculatorController &) = delete;

    // ---- The page
    // Made on first use, hidden: its boxes show the values and take input from then on.
    QWidget *page();
    // Its fixed captions in the interface language (when it is made).
    void ApplyLanguage();
    // The page's form, the page made first.
    Ui::CalculatorPage &form();

    // ---- Operations
    // The page comes into view: recomputes.
    void Calculate();
    // Recomputes the results from the input boxes.
    void UpdateCalculator();
    // An input box was left: its text becomes a number the calculator reads.
    void calcChange(QObject *sender);
    // A key in an input box edits it the calculator's way; `key` is consumed (set to 0).
    void calcTextBoxKeyDown(QObject *sender, int &key, QChar keyChar);
    // A cell voltage combo's entry was chosen.
    void calcTextBoxChange(QObject *sender);

    // The number n of box n (1..19), a combo's line edit counting as its combo; 0 for others.
    int BoxNumber(const QObject *box) const;
    // Boxes 1..19 (compound boxes read through their text); the values kept before the page
    // is made.
    QString CalcText(int n) const;
    void SetCalcText(int n, const QString &text);

    // The stored values of lang.ini, or the defaults, into the boxes.
    void LoadValues(const IniFile &ini);
    // The boxes' values into lang.ini; nothing unless they were loaded from it, so a start-up
    // that failed part-way cannot overwrite the user's stored values with defaults.
    void SaveValues(IniFile &ini) const;

    // ---- State
    bool valuesLoaded() const { return m_valuesLoaded; }

private:
    void ConnectBoxes();
    // The page when it is made, else null.
    QWidget *madePage() const;

    FeatureFrame &m_frame;
    std::unique_ptr<PageForm<Ui::CalculatorPage>> m_page;
    std::unique_ptr<QObject> m_events; // focus and keys of the boxes
    // The form's boxes 1..19, once the page is made.
    std::array<QWidget *, kCalcBoxes> m_boxes{};
    // The boxes' values while the page is not made.
    std::array<QString, kCalcBoxes> m_values;
    bool m_valuesLoaded = false;
};
