// This test program runs from a folder whose RPM chart module version 0.9.0 of the program
// built. A German user asks for the chart with the Show button: a message in German says which
// part belongs to which version, no chart opens, and nothing of that module was loaded.
#include "app/pages/pagescontroller.h"
#include "app/window/frminterface.h"
#include "support/pagecontrols.h"
#include "support/programfolder.h"
#include "support/useractions.h"
#include "ui_frminterface.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace
{

// The navigation list's item of the page that holds `control`.
NavItem *pageItemOf(TfrmInterface &w, QWidget *control)
{
    QWidget *page = control;
    while (page && !page->objectName().startsWith(QLatin1String("tabLayout")))
        page = page->parentWidget();
    return page ? w.NavigationItem(page->objectName().mid(9).toInt()) : nullptr;
}

TEST(OtherVersionModule, ShowSaysInTheUsersLanguageThatTheChartModuleIsOfAnotherVersion)
{
    ProgramFolder folder;
    TfrmInterface w;
    w.show();
    QApplication::processEvents();
    QAction *german = user::menuItem(w.menuBar(), {"File", "German(G)"});
    ASSERT_NE(german, nullptr);
    german->trigger();
    QAction *model = user::menuItem(w.menuBar(), {"Datei", "Demomodus", "Veltrion V4"});
    ASSERT_NE(model, nullptr);
    model->trigger();
    QWidget *show = page::ShowButton(w);
    ASSERT_TRUE(show);
    NavItem *page = pageItemOf(w, show);
    ASSERT_TRUE(page);
    user::click(page);
    ASSERT_TRUE(show->isVisible() && show->isEnabled());
    folder.dialogs.clear();

    user::click(show);

    ASSERT_EQ(folder.dialogs.size(), 1);
    EXPECT_TRUE(folder.dialogs[0]
                    .split(QLatin1Char('|'))
                    .contains(QStringLiteral(
                        "Der Programmteil libquendral_chart.so gehört zur Programmversion 0.9.0, nicht zu "
                        "dieser Version " QUENDRAL_VERSION ". Bitte das Programm neu installieren.")))
        << folder.dialogs[0].toStdString();
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("libquendral_chart.so"));
}

} // namespace
