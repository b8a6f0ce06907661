// The navigation list from the keyboard: Tab reaches it, Up and Down change the page, and
// no Tab stop lies out of view.
#include "app/navlist.h"
#include "app/window/frminterface.h"
#include "demowindow.h"
#include "platform/tag.h"
#include "support/programfolder.h"
#include "support/useractions.h"
#include "ui_frminterface.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace
{

QString describe(const QWidget *widget)
{
    return widget ? QStringLiteral("%1 (%2)").arg(widget->objectName(), widget->metaObject()->className())
                  : QStringLiteral("nothing");
}

// The one page layout on view.
QString shownPage(const TfrmInterface &w)
{
    QString shown;
    for (int n = 1; n <= 10; ++n)
        if (const QWidget *page = w.findChild<QWidget *>(QStringLiteral("tabLayout%1").arg(n));
            page && page->isVisible())
            shown += QStringLiteral("tabLayout%1").arg(n);
    return shown;
}

TEST(NavigationKeys, TabReachesTheListAndUpDownShowThePages)
{
    ProgramFolder folder;
    const std::unique_ptr<TfrmInterface> w = OpenDemoWindow("Airplane ESC");
    ASSERT_NE(w, nullptr);
    NavList *list = w->ui->ListBox1;
    ASSERT_GE(list->count(), 3);

    // One whole round of Tab: every stop is a control on view inside the window.
    const QRect window = w->rect();
    bool listReached = false;
    QWidget *first = nullptr;
    for (int press = 0; press < 300; ++press) {
        QWidget *focus = QApplication::focusWidget();
        user::pressKey(focus ? focus : w.get(), Qt::Key_Tab);
        focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "the focus vanished after " << press + 1 << " Tabs";
        const QRect at(focus->mapTo(w.get(), QPoint(0, 0)), focus->size());
        EXPECT_TRUE(focus->isVisible() && window.contains(at))
            << describe(focus).toStdString() << " is a Tab stop out of view";
        listReached = listReached || focus == list;
        if (focus == first)
            break;
        if (!first)
            first = focus;
    }
    EXPECT_TRUE(listReached) << "Tab never reaches the navigation list";

    // On the list, Down and Up select the next or previous item and show its page.
    list->setFocus();
    ASSERT_TRUE(list->hasFocus());
    const auto pageOf = [list](int i) { return QStringLiteral("tabLayout%1").arg(Tag(list->item(i)) + 1); };
    const struct {
        int key, selected;
    } steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}, {Qt::Key_Up, 0}, {Qt::Key_Up, 0}};
    for (const auto &s : steps) {
        user::pressKey(list, s.key);
        EXPECT_EQ(list->selectedIndex(), s.selected);
        EXPECT_EQ(shownPage(*w), pageOf(s.selected));
    }
    for (int i = 1; i < list->count(); ++i)
        user::pressKey(list, Qt::Key_Down);
    EXPECT_EQ(list->selectedIndex(), list->count() - 1);
    user::pressKey(list, Qt::Key_Down); // the last item stays
    EXPECT_EQ(list->selectedIndex(), list->count() - 1);
    EXPECT_EQ(shownPage(*w), pageOf(list->count() - 1));
}

} // namespace
