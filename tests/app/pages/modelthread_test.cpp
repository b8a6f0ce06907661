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
    void identify(const char *type, const char *hardware, const char *firmware)
    {
        w->FSession->FDeviceType = type;
        w->FSession->FHardwareVersion = hardware;
        w->FSession->FFirmwareVersion = firmware;
    }
};

TEST_F(ModelThreadTest, TheGuiThreadTakesTheModelOver)
{
    start();
    identify("THREAD", "HW1", "F1");
    const qint64 before = w->NavigationItem(1)->image()->pixmap().cacheKey();
    w->StartModelLoad();
    EXPECT_FALSE(w->FPageReady);
    // Whatever the worker does, nothing reaches the window before the hand-over.
    EXPECT_EQ(w->FVersion.item, 0);
    ASSERT_TRUE(w->WaitModelLoaded());
    EXPECT_EQ(w->FVersion.tab, 6);
    EXPECT_EQ(w->FVersion.item, 2);
    EXPECT_NE(w->NavigationItem(1)->image()->pixmap().cacheKey(), before); // its icon, set on this thread
    EXPECT_TRUE(log().join('\n').contains("lang.ini [THREAD]: \"tab\" is 8"))
        << log().join('\n').toStdString();
    EXPECT_TRUE(w->FPageThread->isFinished());
}

TEST_F(ModelThreadTest, ANewIdentificationReplacesARunningLoad)
{
    start();
    for (int round = 0; round < 20; ++round) {
        identify("THREAD", "HW1", "F1");
        w->StartModelLoad();
        identify("THREAD", "HW2", "F1");
        w->StartModelLoad();
        ASSERT_TRUE(w->WaitModelLoaded());
        EXPECT_EQ(w->FVersion.item, 3) << round; // from "THREAD HW2"
        EXPECT_EQ(w->findChildren<MyThread *>().size(), 1);
    }
}

TEST_F(ModelThreadTest, AMenuLoadWaitsForTheWorker)
{
    start();
    identify("THREAD", "HW2", "F1");
    w->StartModelLoad();
    w->LoadParameterModel("LAYOUT");
    EXPECT_TRUE(w->FPageReady); // the worker's waiter is released too
    EXPECT_EQ(w->FVersion.item, 12);
    EXPECT_EQ(w->FSession->FDeviceType, "LAYOUT");
    EXPECT_EQ(w->FSession->FHardwareVersion, "HW2");
    w->WaitModelLoaded();
    EXPECT_EQ(w->FVersion.item, 12); // the later load stays
}

TEST_F(ModelThreadTest, VirtualTimeDoesNotJumpWhileWaiting)
{
    start();
    VirtualEventPump pump;
    EventPump::setInstance(&pump);
    identify("Veltrion_V4", "QJ520_V2.00719KT", "V4.10");
    const quint64 before = pump.tickCount();
    w->StartModelLoad();
    EXPECT_TRUE(w->WaitModelLoaded());
    EXPECT_EQ(pump.tickCount(), before);
    EXPECT_EQ(w->FVersion.item, 9);
    EventPump::setInstance(nullptr);
}

TEST_F(ModelThreadTest, NoSectionGivesAnEmptyModelAndStillEndsTheWait)
{
    start();
    identify("UNKNOWN", "HW", "F");
    w->StartModelLoad();
    EXPECT_TRUE(w->WaitModelLoaded());
    EXPECT_EQ(w->FVersion.tab, 0);
    EXPECT_EQ(w->FVersion.item, 0);
    // The pump also ran the start-up device scan, which drops the identity of a missing box.
    identify("UNKNOWN", "HW", "F");
    w->ui->Demo1->setChecked(false);
    w->FSession->FConnected = true;
    w->BuildParameterPages();
    EXPECT_EQ(w->ui->ListBox1->count(), 2); // About and the firmware page
}

} // namespace
