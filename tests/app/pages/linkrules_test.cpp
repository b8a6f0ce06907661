// Link rules between parameters: hide, disable and force, cascades, cycles, malformed entries.
#include "pages/paramodel.h"
#include "pageswindow.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <gtest/gtest.h>

namespace
{

// Parameters (index: options, rules "trigger,action,target,value"):
// 0: A|B|C   option 1 hides 4, option 0 disables 3, option 2 forces 2 to option 1
// 1: X|Y     option 1 hides itself (its cascade comes back to it)
// 2: P|Q|R   option 1 forces 5 to option 1
// 3: 10|20|Custom, a number with its spin box
// 4: K|L|M   a three-field entry ends its rules: 5 is never forced by it
// 5: S|T
const char *kRulesModel =
    "[RULES]\r\ndemo=1\r\ntab=1\r\nitem=6\r\ntab1_ename=Rules\r\ntab1_group=0,1,2,3,4,5\r\n"
    "item1_mode=0\r\nitem1_ename=zero\r\nitem1_evalue=A|B|C\r\nitem1_link=1,0,4,0|0,1,3,0|2,2,2,1\r\n"
    "item2_mode=0\r\nitem2_ename=one\r\nitem2_evalue=X|Y\r\nitem2_link=1,0,1,0\r\n"
    "item3_mode=0\r\nitem3_ename=two\r\nitem3_evalue=P|Q|R\r\nitem3_link=1,2,5,1\r\n"
    "item4_ename=three\r\nitem4_evalue=10|20|Custom\r\nitem4_mode=1\r\n"
    "item4_mincustom=0\r\nitem4_maxcustom=100\r\n"
    "item5_mode=0\r\nitem5_ename=four\r\nitem5_evalue=K|L|M\r\nitem5_link=2,0,5|0,2,5,1\r\n"
    "item6_mode=0\r\nitem6_ename=five\r\nitem6_evalue=S|T\r\n";

class LinkRulesTest : public ::testing::Test, public PagesWindow
{
protected:
    void SetUp() override
    {
        folder.write("lang.ini", folder.read("lang.ini") + "\r\n" + kRulesModel);
        start();
        showDemo("RULES");
        ASSERT_EQ(w->pages().version().item, 6);
        for (int k = 0; k < 6; ++k)
            ASSERT_NE(combo(k), nullptr) << k;
    }
    QComboBox *combo(int k) { return control<QComboBox>(QString("cbItem%1").arg(k)); }
    QWidget *spin(int k) { return control<QWidget>(QString("eItem%1").arg(k)); }
    void reset()
    {
        for (int k = 0; k < 6; ++k) {
            combo(k)->setVisible(true);
            combo(k)->setEnabled(true);
        }
        for (int k : {2, 3, 5})
            combo(k)->setCurrentIndex(0);
    }
};

TEST_F(LinkRulesTest, HideDisableAndForceFollowTheTrigger)
{
    struct {
        int option;
        bool fourVisible, threeEnabled;
        int twoShows, fiveShows; // -1: left as it was (0)
    } cases[] = {
        {1, false, true, 0, 0}, // hide 4
        {0, true, false, 0, 0}, // disable 3
        {2, true, true, 1, 1},  // force 2 to Q, whose own rule forces 5 to T (cascade)
        {1, false, true, 0, 0},
    };
    for (const auto &c : cases) {
        reset();
        combo(0)->setCurrentIndex(c.option == combo(0)->currentIndex() ? (c.option + 1) % 3 : c.option);
        combo(0)->setCurrentIndex(c.option);
        EXPECT_EQ(combo(4)->isVisibleTo(combo(4)->parentWidget()), c.fourVisible) << c.option;
        EXPECT_EQ(combo(3)->isEnabled(), c.threeEnabled) << c.option;
        EXPECT_EQ(combo(2)->currentIndex(), c.twoShows) << c.option;
        EXPECT_EQ(combo(5)->currentIndex(), c.fiveShows) << c.option;
    }
}

TEST_F(LinkRulesTest, SpinBoxFollowsItsComboAndTheCustomEntry)
{
    combo(0)->setCurrentIndex(1);
    combo(3)->setCurrentIndex(2); // Custom
    EXPECT_TRUE(spin(3)->isEnabled());
    combo(0)->setCurrentIndex(0); // disables 3 and with it the spin box
    EXPECT_FALSE(combo(3)->isEnabled());
    EXPECT_FALSE(spin(3)->isEnabled());
    combo(0)->setCurrentIndex(1);
    EXPECT_TRUE(spin(3)->isEnabled()); // enabled again with its custom entry still chosen
    combo(3)->setCurrentIndex(0);
    EXPECT_FALSE(spin(3)->isEnabled());
}

TEST_F(LinkRulesTest, ARuleLeadingBackToItsOwnComboEnds)
{
    combo(1)->setCurrentIndex(1); // hides itself; the cascade would re-enter it for ever
    EXPECT_FALSE(combo(1)->isVisibleTo(combo(1)->parentWidget()));
    combo(1)->setCurrentIndex(0);
    EXPECT_TRUE(combo(1)->isVisibleTo(combo(1)->parentWidget()));
}

TEST_F(LinkRulesTest, AnEntryWithThreeFieldsEndsTheRules)
{
    combo(5)->setCurrentIndex(0);
    combo(4)->setCurrentIndex(1);
    combo(4)->setCurrentIndex(0); // the entry after the three-field one would force 5
    EXPECT_EQ(combo(5)->currentIndex(), 0);
    EXPECT_TRUE(combo(5)->isVisibleTo(combo(5)->parentWidget()));
}

} // namespace
