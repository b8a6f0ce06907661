// The model load on its worker thread and the hand-over to the GUI thread.
#include "app/navlist.h"
#include "pages/mythread.h"
#include "pageswindow.h"
#include "platform/eventpump.h"
#include "ui_frminterface.h"

#include <gtest/gtest.h>

namespace
{

class ModelThreadTest : public ::testing::Test, public PagesWindow
{
protected:
    ModelThreadTest() { useBox(); }
    // Identified through the box; the program reads none of these controllers, so the model
    // load is the test's own.
    void identify(const char *type, const char *hardware, const char *firmware)
    {
        ASSERT_TRUE(PagesWindow::identify(type, hardware, firmware)) << type << " " << hardware;
    }
};

TEST_F(ModelThreadTest, TheGuiThreadTakesTheModelOver)
{
    start();
    identify("THREAD", "HW1", "F1");
    const qint64 before = w->NavigationItem(1)->image()->pixmap().cacheKey();
    w->pages().StartModelLoad();
    EXPECT_FALSE(w->pages().pageReady());
    // Whatever the worker does, nothing reaches the window before the hand-over.
    EXPECT_EQ(w->pages().version().item, 0);
    ASSERT_TRUE(w->pages().WaitModelLoaded());
    EXPECT_EQ(w->pages().version().tab, 6);
    EXPECT_EQ(w->pages().version().item, 2);
    EXPECT_NE(w->NavigationItem(1)->image()->pixmap().cacheKey(), before); // its icon, set on this thread
    EXPECT_TRUE(log().join('\n').contains("lang.ini [THREAD]: \"tab\" is 8"))
        << log().join('\n').toStdString();
    const QList<MyThread *> workers = w->findChildren<MyThread *>();
    ASSERT_EQ(workers.size(), 1);
    EXPECT_TRUE(workers[0]->isFinished());
}

TEST_F(ModelThreadTest, ANewIdentificationReplacesARunningLoad)
{
    start();
    for (int round = 0; round < 20; ++round) {
        identify("THREAD", "HW1", "F1");
        w->pages().StartModelLoad();
        identify("THREAD", "HW2", "F1");
        w->pages().StartModelLoad();
        ASSERT_TRUE(w->pages().WaitModelLoaded());
        EXPECT_EQ(w->pages().version().item, 3) << round; // from "THREAD HW2"
        EXPECT_EQ(w->findChildren<MyThread *>().size(), 1);
    }
}

TEST_F(ModelThreadTest, AMenuLoadWaitsForTheWorker)
{
    start();
    identify("THREAD", "HW2", "F1");
    w->pages().StartModelLoad();
    w->pages().LoadParameterModel("LAYOUT");
    EXPECT_TRUE(w->pages().pageReady()); // the worker's waiter is released too
    EXPECT_EQ(w->pages().version().item, 12);
    EXPECT_EQ(w->session().deviceType(), "LAYOUT");
    EXPECT_EQ(w->session().hardwareVersion(), "HW2");
    w->pages().WaitModelLoaded();
    EXPECT_EQ(w->pages().version().item, 12); // the later load stays
}

TEST_F(ModelThreadTest, VirtualTimeDoesNotJumpWhileWaiting)
{
    start();
    VirtualEventPump &pump = this->pump();
    identify("Veltrion_V4", "QJ520_V2.00719KT", "V4.10");
    const quint64 before = pump.tickCount();
    w->pages().StartModelLoad();
    EXPECT_TRUE(w->pages().WaitModelLoaded());
    EXPECT_EQ(pump.tickCount(), before);
    EXPECT_EQ(w->pages().version().item, 9);
}

TEST_F(ModelThreadTest, NoSectionGivesAnEmptyModelAndStillEndsTheWait)
{
    start();
    identify("UNKNOWN", "HW", "F");
    w->pages().StartModelLoad();
    EXPECT_TRUE(w->pages().WaitModelLoaded());
    EXPECT_EQ(w->pages().version().tab, 0);
    EXPECT_EQ(w->pages().version().item, 0);
    identify("UNKNOWN", "HW", "F");
    w->session().SetDemoMode(false);
    ASSERT_TRUE(w->session().connected());
    w->pages().BuildParameterPages();
    EXPECT_EQ(w->ui->ListBox1->count(), 2); // About and the firmware page
}

} // namespace
