// The built program against quendral-boxsim over the virtual box socket: the box is found,
// the controller identified and its settings read, all through the real event loop, the
// socket transport and its reader thread.
#include "link/boxpackets.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Reads the process's output until `needle` shows up or the deadline passes.
bool waitForLine(QProcess &p, QByteArray &seen, const QByteArray &needle, QDeadlineTimer deadline,
                 QProcess::ProcessChannel channel)
{
    p.setReadChannel(channel);
    while (!seen.contains(needle)) {
        if (deadline.hasExpired() || p.state() != QProcess::Running)
            return false;
        if (p.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 500))))
            seen += p.readAll();
    }
    return true;
}

// Whatever happens, no process outlives the test.
struct Stop {
    QProcess &p;
    ~Stop()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
};

// The program, headless, looking for its box on the virtual box socket.
bool startProgram(QProcess &program, const QString &socket)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUENDRAL_VIRTUAL_BOX"), socket);
    program.setProcessEnvironment(env);
    program.setProgram(QStringLiteral(QUENDRAL_BIN_DIR "/quendral"));
    program.start();
    return program.waitForStarted(10000);
}

TEST(EndToEnd, ProgramIdentifiesTheSimulatedBoxAndReadsItsSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString socket = dir.filePath(QStringLiteral("box.sock"));
    QByteArray image(240, '\0');
    for (int k = 0; k < image.size(); ++k)
        image[k] = char(k * 5 + 1);

    QProcess sim;
    sim.setProgram(QStringLiteral(QUENDRAL_BIN_DIR "/quendral-boxsim"));
    sim.setArguments({"--socket", socket, "--preset", "generic", "--latency", "1", "--image-hex",
                      QString::fromLatin1(image.toHex())});
    sim.start();
    ASSERT_TRUE(sim.waitForStarted(10000));
    Stop stopSim{sim};
    QByteArray simOut;
    ASSERT_TRUE(waitForLine(sim, simOut, "listening", QDeadlineTimer(10000), QProcess::StandardOutput))
        << simOut.constData();

    QProcess program;
    ASSERT_TRUE(startProgram(program, socket));
    Stop stopProgram{program};
    QByteArray log;
    const QDeadlineTimer deadline(30000);
    const bool identified =
        waitForLine(program, log, "controller identified: AIRPLANE_ESC / QXM-DV80A00719KT / A3.01", deadline,
                    QProcess::StandardError);
    const QByteArray expectedRead =
        QStringLiteral("settings read: 240 bytes, crc %1")
            .arg(CalcCrc16(reinterpret_cast<const uint8_t *>(image.constData()), 240), 4, 16,
                 QLatin1Char('0'))
            .toLatin1();
    const bool read =
        identified && waitForLine(program, log, expectedRead, deadline, QProcess::StandardError);

    // The program is ended without its exit steps, so the program folder's lang.ini stays.
    program.kill();
    program.waitForFinished(5000);
    sim.terminate();
    EXPECT_TRUE(sim.waitForFinished(5000));
    EXPECT_TRUE(identified) << log.constData();
    EXPECT_TRUE(read) << log.constData();
    EXPECT_FALSE(QFile::exists(socket)); // the simulator cleans up after itself
}

// A simulator killed with SIGKILL leaves its socket file behind; the next one started on
// the same path well after that is found and identified again.
TEST(EndToEnd, ProgramFindsTheBoxAgainAfterItsSimulatorWasKilled)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString socket = dir.filePath(QStringLiteral("box.sock"));
    const auto startSim = [&](QProcess &sim) {
        sim.setProgram(QStringLiteral(QUENDRAL_BIN_DIR "/quendral-boxsim"));
        sim.setArguments({"--socket", socket, "--preset", "generic", "--latency", "1"});
        sim.start();
        QByteArray out;
        return sim.waitForStarted(10000) &&
               waitForLine(sim, out, "listening", QDeadlineTimer(10000), QProcess::StandardOutput);
    };
    QProcess first;
    Stop stopFirst{first};
    ASSERT_TRUE(startSim(first));

    QProcess program;
    ASSERT_TRUE(startProgram(program, socket));
    Stop stopProgram{program};
    QByteArray log;
    const QByteArray identified = "controller identified: AIRPLANE_ESC";
    ASSERT_TRUE(waitForLine(program, log, identified, QDeadlineTimer(30000), QProcess::StandardError))
        << log.constData();

    first.kill();
    first.waitForFinished(5000);
    ASSERT_TRUE(QFile::exists(socket)); // left behind
    // Longer than the program's quick retries after losing the box.
    program.setReadChannel(QProcess::StandardError);
    const QDeadlineTimer pause(3000);
    while (!pause.hasExpired())
        if (program.waitForReadyRead(int(qMax<qint64>(1, pause.remainingTime()))))
            log += program.readAllStandardError();
    const qsizetype seenBefore = log.count(identified);

    QProcess second;
    Stop stopSecond{second};
    ASSERT_TRUE(startSim(second));
    const QDeadlineTimer deadline(20000);
    while (log.count(identified) <= seenBefore && !deadline.hasExpired() &&
           program.state() == QProcess::Running)
        if (program.waitForReadyRead(500))
            log += program.readAllStandardError();
    const bool again = log.count(identified) > seenBefore;
    program.kill();
    program.waitForFinished(5000);
    EXPECT_TRUE(again) << log.constData();
}

// Libraries and fonts the first window does not show are loaded when first used: a program up
// and identified with its English window maps none of them.
TEST(EndToEnd, StartUpMapsNothingTheWindowDoesNotShow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString socket = dir.filePath(QStringLiteral("box.sock"));
    QProcess sim;
    sim.setProgram(QStringLiteral(QUENDRAL_BIN_DIR "/quendral-boxsim"));
    sim.setArguments({"--socket", socket, "--preset", "generic", "--latency", "1"});
    sim.start();
    ASSERT_TRUE(sim.waitForStarted(10000));
    Stop stopSim{sim};
    QByteArray simOut;
    ASSERT_TRUE(waitForLine(sim, simOut, "listening", QDeadlineTimer(10000), QProcess::StandardOutput));

    QProcess program;
    ASSERT_TRUE(startProgram(program, socket));
    Stop stopProgram{program};
    QByteArray log;
    ASSERT_TRUE(waitForLine(program, log, "settings read:", QDeadlineTimer(30000), QProcess::StandardError))
        << log.constData();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    program.kill();
    program.waitForFinished(5000);

    // Charts, zip packages, ciphers, the PDF sheet and the CJK fonts. (The network part may be
    // loaded: the first activation checks for updates.)
    for (const char *file :
         {"libQt6Charts.so", "libquendral_chart.so", "libzip.so", "libquendral_zip.so", "libtomcrypt.so",
          "libquendral_crypto.so", "libhpdf", "libquendral_pdf.so", "NotoSansCJK", "NotoSerifCJK"})
        EXPECT_FALSE(mapped.contains(file)) << file;
}

} // namespace
