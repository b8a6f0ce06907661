// The demonstration models, reached as a user reaches them: File > Demo Mode > a model.
#include "app/navlist.h"
#include "app/window/frminterface.h"
#include "support/programfolder.h"
#include "support/useractions.h"
#include "ui_frminterface.h"

#include <QComboBox>
#include <gtest/gtest.h>
#include <memory>

namespace
{

TEST(DemoMenu, FileDemoModeModelShowsItsPages)
{
    ProgramFolder folder;
    auto w = std::make_unique<TfrmInterface>();
    w->show();
    // Every model the shipped lang.ini offers for demonstration is on the menu.
    for (const char *model : {"Glider ESC QJ560", "Veltrion V4", "Car ESC QJ710SD", "Airplane ESC"})
        EXPECT_NE(user::menuItem(w->menuBar(), {"File", "Demo Mode", model}), nullptr) << model;
    EXPECT_EQ(user::menuItem(w->menuBar(), {"File", "Demo Mode", "PID airplane ESC QJ540 (P2.05)"}), nullptr);

    QAction *model = user::menuItem(w->menuBar(), {"File", "Demo Mode", "Glider ESC QJ560"});
    ASSERT_NE(model, nullptr);
    model->trigger();
    EXPECT_TRUE(w->session().demoMode());
    ASSERT_GT(w->ui->ListBox1->count(), 1);

    // The first parameter page opens from the navigation list and shows its controls.
    NavItem *page = w->ui->ListBox1->item(1);
    user::click(page);
    QWidget *first = w->findChild<QWidget *>(QStringLiteral("tabLayout2"));
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isHidden());
    const QList<QComboBox *> combos = first->findChildren<QComboBox *>();
    ASSERT_FALSE(combos.isEmpty());
    EXPECT_GT(combos.first()->count(), 0);

    // In German the same menu reads in German and still leads to the model.
    QAction *german = user::menuItem(w->menuBar(), {"File", "German(G)"});
    ASSERT_NE(german, nullptr);
    german->trigger();
    EXPECT_NE(user::menuItem(w->menuBar(), {"Datei", "Demomodus", "Glider ESC QJ560"}), nullptr);
}

} // namespace
