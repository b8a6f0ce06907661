// Page values of a fresh build and the link rules on them, without a window.
#include "pages/curvemath.h"
#include "pages/linkrules.h"
#include "pages/modelloader.h"
#include "pages/pagevalues.h"
#include "pages/rowvalues.h"

#include <gtest/gtest.h>

namespace
{

struct Row {
    int mode;
    const char *options;
    const char *link;
};

VERSION modelOf(std::initializer_list<Row> rows, const char *group = nullptr)
{
    VERSION m;
    m.tab = 1;
    QStringList listed;
    for (const Row &r : rows) {
        ITEM &it = m.items[m.item];
        it._mode = r.mode;
        it._evalue = QString::fromUtf8(r.options);
        it._link = QString::fromUtf8(r.link);
        it._min = it._max = QStringLiteral("0");
        listed << QString::number(m.item++);
    }
    m.max = m.item;
    m.tabs[0]._group = group ? QString::fromUtf8(group) : listed.join(',');
    return m;
}

// Parameters (options, rules "trigger,action,target,value"):
// 0: A|B|C   option 1 hides 4, option 0 disables 3, option 2 forces 2 to option 1
// 1: X|Y     option 1 hides itself (its cascade comes back to it)
// 2: P|Q|R   option 1 forces 5 to option 1
// 3: 10|20|Custom, a number with its spin box
// 4: K|L|M   a three-field entry ends its rules: 5 is never forced by it
// 5: S|T
VERSION rulesModel()
{
    return modelOf({{imCombo, "A|B|C", "1,0,4,0|0,1,3,0|2,2,2,1"},
                    {imCombo, "X|Y", "1,0,1,0"},
                    {imCombo, "P|Q|R", "1,2,5,1"},
                    {imComboInt, "10|20|Custom", ""},
                    {imCombo, "K|L|M", "2,0,5|0,2,5,1"},
                    {imCombo, "S|T", ""}});
}

TEST(LinkRules, HideDisableAndForceFollowTheTrigger)
{
    const VERSION m = rulesModel();
    struct {
        int option;
        bool fourVisible, threeEnabled;
        int twoShows, fiveShows;
    } cases[] = {
        {1, false, true, 0, 0}, // hide 4
        {0, true, false, 0, 0}, // disable 3
        {2, true, true, 1, 1},  // force 2 to Q, whose own rule forces 5 to T (cascade)
    };
    for (const auto &c : cases) {
        PageValues v = InitialPageValues(m, 2);
        v.chooseOption(0, c.option);
        LinkRuleRunner rules(m, v);
        rules.optionChanged(0);
        EXPECT_EQ(v.items[4].visible, c.fourVisible) << c.option;
        EXPECT_EQ(v.items[3].enabled, c.threeEnabled) << c.option;
        EXPECT_EQ(v.items[2].option, c.twoShows) << c.option;
        EXPECT_EQ(v.items[5].option, c.fiveShows) << c.option;
    }
}

TEST(LinkRules, TheCompanionFollowsItsComboAndTheCustomEntry)
{
    const VERSION m = rulesModel();
    PageValues v = InitialPageValues(m, 2);
    auto choose = [&](int k, int option) {
        v.chooseOption(k, option);
        LinkRuleRunner(m, v).optionChanged(k);
    };
    choose(0, 1);
    choose(3, 2); // Custom
    EXPECT_TRUE(v.items[3].companionEnabled);
    choose(0, 0); // disables 3 and with it the spin box
    EXPECT_FALSE(v.items[3].enabled);
    EXPECT_FALSE(v.items[3].companionEnabled);
    choose(0, 1);
    EXPECT_TRUE(v.items[3].companionEnabled); // enabled again with its custom entry still chosen
    choose(3, 0);
    EXPECT_FALSE(v.items[3].companionEnabled);
}

TEST(LinkRules, CyclesEndAndAShortEntryEndsTheRules)
{
    const VERSION m = rulesModel();
    PageValues v = InitialPageValues(m, 2);
    v.chooseOption(1, 1);
    EXPECT_TRUE(LinkRuleRunner(m, v).optionChanged(1)); // hides itself, and ends
    EXPECT_FALSE(v.items[1].visible);

    v.chooseOption(4, 0);
    EXPECT_FALSE(LinkRuleRunner(m, v).optionChanged(4)); // the entry after the short one would force 5
    EXPECT_EQ(v.items[5].option, 0);
}

// Rules decide on the values' own state: a disable rule holds whatever the window shows,
// and a fill's pass applies each rule set once.
TEST(LinkRules, OnePassAfterAFillAppliesEachRuleSetOnce)
{
    // The target (0) comes before its trigger (1): option 1 of the trigger disables it.
    const VERSION m = modelOf({{imCombo, "A|B", ""}, {imCombo, "X|Y|Z", "1,1,0,0"}, {imCombo, "P|Q", ""}});
    PageValues v = InitialPageValues(m, 2);
    v.items[1].option = 1;
    LinkRuleRunner rules(m, v);
    rules.applyAll();
    EXPECT_FALSE(v.items[0].enabled);
    EXPECT_EQ(rules.evaluations(), 1);
}

TEST(InitialValues, TrackBarsOfferExactlyTheListsValues)
{
    struct {
        const char *options, *min, *max;
        QList<double> steps;
        double start;
    } cases[] = {
        {"0-50/5", "0", "0", {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50}, 0},
        {"0.5-2.5/0.5", "0", "0", {0.5, 1, 1.5, 2, 2.5}, 0.5},
        {"1|2|3|4|5(*)", "0", "0", {1, 2, 3, 4, 5}, 5}, // the marked value, not its position
        {"10|20|30(*)|40", "0", "0", {10, 20, 30, 40}, 30},
        {"", "1", "5", {1, 2, 3, 4, 5}, 1},
        {"", "0.5", "2.5", {0.5, 1.5, 2.5}, 0.5},
    };
    for (const auto &c : cases) {
        VERSION m = modelOf({{imTrackBar, c.options, ""}});
        m.items[0]._min = c.min;
        m.items[0]._max = c.max;
        const PageValues v = InitialPageValues(m, 2);
        EXPECT_EQ(v.items[0].steps, c.steps) << c.options;
        EXPECT_DOUBLE_EQ(v.items[0].number, c.start) << c.options;
        // A value between the steps is shown as the nearest one.
        PageValues edit = v;
        edit.setNumber(0, c.steps.first() + 0.1);
        EXPECT_DOUBLE_EQ(edit.items[0].number, c.steps.first()) << c.options;
    }
}

TEST(InitialValues, NumbersOfTheModelAreRangeChecked)
{
    int rpm = 0;
    const struct {
        const char *entry;
        bool ok;
    } entries[] = {{"10000rpm", true},       {"65535rpm", true},        {"65536rpm", false},
                   {"2147483647rpm", false}, {"-2147483648rpm", false}, {"-1rpm", false}};
    for (const auto &e : entries)
        EXPECT_EQ(RpmOfEntry(e.entry, &rpm), e.ok) << e.entry;
    // A curve between extreme options starts flat instead of overflowing.
    const VERSION m =
        modelOf({{imCombo, "2147483647rpm", ""}, {imCombo, "-2147483648rpm", ""}, {imCurveGraph, "A|B", ""}});
    UserTexts problems;
    const PageValues v = InitialPageValues(m, 2, &problems);
    EXPECT_EQ(v.items[2].text, StartCurveHex(0, 0));
    EXPECT_FALSE(problems.empty());

    // "max" beyond what a device can report is cut where it is read.
    VERSION big;
    big.item = 4;
    big.max = 2147483647;
    UserTexts mended;
    MendParameterModel(big, "X", &mended);
    EXPECT_LE(big.max, 255);
    EXPECT_FALSE(mended.empty());
}

TEST(InitialValues, ChangesStayWithinTheirControls)
{
    const VERSION m = rulesModel();
    PageValues v = InitialPageValues(m, 2);
    v.chooseOption(2, 1);
    v.setNumber(3, 15);
    EXPECT_FALSE(v.setNumber(0, 1));         // a combo has no number
    EXPECT_DOUBLE_EQ(v.value(3)->number, 0); // inside the custom range 0..0
    EXPECT_EQ(v.value(40), nullptr);
}

} // namespace
