// Messages logged while the program starts stay readable after the device scans, and reach
// standard error.
#include "app/window/frminterface.h"
#include "platform/hidcontroller.h"
#include "support/pagecontrols.h"
#include "support/programfolder.h"
#include "support/useractions.h"
#include "ui_frminterface.h"

#include <QTemporaryFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace
{

// Collects what is written to file descriptor 2 while it lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = dup(2);
        dup2(m_file.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    QString text()
    {
        restore();
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

TEST(StartupNotes, StayInTheLogThroughTheScansAndGoToStandardError)
{
    ProgramFolder folder;
    folder.write("lang.ini",
                 folder.read("lang.ini").replace("aboutimage=images/logo.png", "aboutimage=broken.png") +
                     "[NoDemo]\r\nname=Model without demo\r\n");
    folder.write("broken.png", "not a picture");

    StderrCapture captured;
    auto w = std::make_unique<TfrmInterface>();
    int scans = 0;
    QObject::connect(w->findChild<HidController *>(), &HidController::deviceChange, [&] { ++scans; });
    ASSERT_TRUE(user::waitFor([&] { return scans == 1; }));
    const auto log = [&] { return page::LogText(*w); };
    const auto keptBoth = [&] { return log().contains("[NoDemo]") && log().contains("broken.png"); };
    EXPECT_TRUE(user::waitFor(keptBoth)) << log().toStdString();

    // The log keeps what it was told through the next scan, newest on top.
    w->ShowInfo("a message after the scan", smLog);
    EXPECT_TRUE(log().startsWith("a message after the scan"));
    w->session().DeviceChange(); // as the box coming or going
    EXPECT_TRUE(user::waitFor(keptBoth)) << log().toStdString();
    EXPECT_TRUE(log().startsWith("a message after the scan")) << log().toStdString();

    const QString err = captured.text();
    EXPECT_TRUE(err.contains("[NoDemo]")) << err.toStdString();
    EXPECT_TRUE(err.contains("broken.png")) << err.toStdString();
    EXPECT_FALSE(err.contains("a message after the scan"));
}

} // namespace
