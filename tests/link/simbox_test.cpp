// The simulated box's own options, which the device-road tests and a user trying the program by
// hand rely on: a NAK storm that keeps to its command, a controller swapped behind a box that
// goes on answering, and the restart times of an upgrade.
#include "boxsimoptions.h"
#include "linkrig.h"

#include <gtest/gtest.h>

namespace
{

TEST(SimBoxOptions, ANakStormKeepsToItsCommand)
{
    PlainLinkRig rig;
    QString error;
    BoxSimOptions options;
    ASSERT_TRUE(ParseBoxSimArguments({"--socket", "x", "--fault", "command=9", "--fault", "nak-storm"},
                                     rig.box, options, &error))
        << error.toStdString();
    QByteArray info(512, '\0');
    EXPECT_TRUE(rig.transfer.receive(bcGetInformation, reinterpret_cast<uint8_t *>(info.data()), 512, false));
    QByteArray image(32768, '\0');
    EXPECT_FALSE(
        rig.transfer.receive(bcReadSettings, reinterpret_cast<uint8_t *>(image.data()), 32768, false));
    EXPECT_GT(rig.box.stats.naksSent, 0);
}

TEST(SimBoxOptions, RestartTimesAndASwapAreTakenFromTheCommandLine)
{
    SimBox box;
    BoxSimOptions options;
    QString error;
    ASSERT_TRUE(ParseBoxSimArguments(
        {"--socket", "x", "--restart", "1200", "--boot", "9000", "--swap", "2500:pid"}, box, options, &error))
        << error.toStdString();
    EXPECT_EQ(box.restartMs, 1200);
    EXPECT_EQ(box.bootMs, 9000);
    EXPECT_EQ(options.swapAfterMs, 2500);
    EXPECT_EQ(options.swapPreset, "pid");
    for (const QStringList &wrong : {QStringList{"--swap", "2500:nosuch"}, QStringList{"--swap", "soon:pid"},
                                     QStringList{"--boot", "-1"}})
        EXPECT_FALSE(ParseBoxSimArguments(QStringList{"--socket", "x"} + wrong, box, options, &error))
            << wrong.join(' ').toStdString();

    // The swap leaves the box answering with another controller's identity and images.
    ASSERT_TRUE(box.swapController(options.swapPreset));
    EXPECT_EQ(box.identity.deviceType, "AIRPLANE_PID");
}

} // namespace
