// The page widgets bound to the page values of an identified controller: fills while the
// window is busy, the user's own choices, a language change and model errors.
#include "pageswindow.h"
#include "ui_frminterface.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace
{

// Parameter 0 (option 1) disables parameter 1, which the page lists first. Parameter 3's
// option list cannot be expanded: the loader leaves it empty.
const char *kBindModel = "[BIND]\r\ndemo=0\r\ntab=1\r\nitem=4\r\ntab1_ename=Bind\r\ntab1_group=1,0,2,3\r\n"
                         "item1_mode=0\r\nitem1_ename=trigger\r\nitem1_evalue=X|Y|Z\r\nitem1_dvalue=X|Y|Z\r\n"
                         "item1_link=1,1,1,0\r\n"
                         "item2_mode=0\r\nitem2_ename=target\r\nitem2_evalue=A|B\r\nitem2_dvalue=A|B\r\n"
                         "item3_mode=0\r\nitem3_ename=plain\r\nitem3_evalue=P|Q|R\r\nitem3_dvalue=P|Q|R\r\n"
                         "item4_mode=0\r\nitem4_ename=broken\r\nitem4_evalue=1-3/0\r\n";

class PageBindingTest : public ::testing::Test, public PagesWindow
{
protected:
    void SetUp() override
    {
        folder.write("lang.ini", folder.read("lang.ini") + "\r\n" + kBindModel);
        useBox();
        start();
        w->session().SetDemoMode(false);
        // A controller of the generic family whose type names the model.
        QByteArray image(240, '\0');
        image[1] = 4; // the device knows four parameters
        for (int k = 0; k < 4; ++k)
            image[96 + k] = k == 1 ? 1 : 2; // every option the lists hold
        image[192] = 1;                     // the trigger on its disabling option
        image[194] = 1;
        ASSERT_TRUE(identify("BIND", "QXM-DV80A00719KT", "F1", image));
        ASSERT_TRUE(w->session().settingsRead());
        ASSERT_EQ(w->session().layout(), (TSettingsLayout{176, 64, 192, 0, 96, 32}));
    }
    QComboBox *combo(int k) { return control<QComboBox>(QString("cbItem%1").arg(k)); }
};

TEST_F(PageBindingTest, ADisableRuleHoldsAfterAFillWhileTheWindowIsBusy)
{
    w->setEnabled(false); // as during an identification
    w->pages().BuildParameterPages();
    w->setEnabled(true);
    ASSERT_NE(combo(1), nullptr);
    EXPECT_EQ(combo(0)->currentIndex(), 1);
    EXPECT_FALSE(combo(1)->isEnabled());
    EXPECT_FALSE(w->pages().pageValues().items[1].enabled);
    combo(0)->setCurrentIndex(2); // the user moves the trigger on
    EXPECT_TRUE(combo(1)->isEnabled());
}

TEST_F(PageBindingTest, ALanguageChangeKeepsTheUsersUnsentEdits)
{
    w->pages().BuildParameterPages();
    combo(2)->setCurrentIndex(2);
    w->ui->German1->trigger(); // from the menu bar
    ASSERT_NE(combo(2), nullptr);
    EXPECT_EQ(combo(2)->currentIndex(), 2);
    EXPECT_EQ(w->pages().pageValues().items[2].option, 2);
    std::array<uint8_t, kSettingsImageSize> sent = w->session().settingsImage();
    w->pages().ControlsToSettings(sent);
    EXPECT_EQ(sent[194], 2);
}

TEST_F(PageBindingTest, AModelErrorIsLoggedAsOneAndWritingStaysOpen)
{
    folder.dialogs.clear();
    w->pages().BuildParameterPages();
    for (const QString &d : folder.dialogs)
        EXPECT_FALSE(d.contains("Please update software!")) << d.toStdString();
    EXPECT_FALSE(w->pages().softwareTooOld()); // the fill leaves writing to the link
    EXPECT_TRUE(log().join('\n').contains("Model error")) << log().join('\n').toStdString();
}

TEST_F(PageBindingTest, OneFillAppliesTheRulesOnceWithoutRunningTheChangeHandler)
{
    int changes = 0;
    w->pages().BuildParameterPages();
    for (int k = 0; k < 3; ++k)
        QObject::connect(combo(k), &QComboBox::currentIndexChanged, [&] { ++changes; });
    w->pages().SettingsToControls();
    EXPECT_EQ(changes, 0); // showing values is no user change
    EXPECT_EQ(combo(0)->currentIndex(), 1);
}

} // namespace
