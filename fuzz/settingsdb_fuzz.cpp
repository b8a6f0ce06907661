// A firmware batch list ("*_version_control.ini") and the firmware targets built from it.
#include "fuzzinput.h"
#include "link/firmwaretarget.h"
#include "link/settingsdb.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

// The first input bytes become the type, hardware and firmware texts, and the rest becomes the
// batch file; calls whose results are dropped below only have to return without a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Static, so every run writes the same path in one folder kept for the whole process; Truncate
    // drops the previous run's bytes.
    static QTemporaryDir dir;
    FuzzInput in(data, size);
    const QString type = in.text(24), hardware = in.text(24), firmware = in.text(16);
    const QString path = dir.filePath(QStringLiteral("fuzz_version_control.ini"));
    {
        // The block closes the file, so every byte is written before BatchList reads the path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(in.rest());
    }
    const BatchList batches(path, type, hardware);
    QStringList versions{firmware};
    // Both loops go up to two past the counts to probe indices outside the list, and versions
    // collects every text returned, out-of-range ones included.
    for (int b = 0; b <= batches.batchCount() + 1; ++b) {
        for (int j = 0; j <= batches.versionCount(b) + 1; ++j) {
            const QString version = batches.version(b, j);
            versions << version;
            batches.isBeta(b, j);
            // The one rule checked in the loop: a position found within batch b is past that
            // batch's version count for no input.
            if (batches.indexIn(b, version) > batches.versionCount(b))
                std::abort();
            batches.batchOf(version);
            batches.readme(QStringLiteral("eng"), version);
        }
        batches.up(b);
        batches.down(b);
    }
    const FirmwareTargets targets = BuildFirmwareTargets(versions, batches, firmware, hardware);
    DisplayVersion(firmware, hardware);
    HardwareModelName(hardware);
    DatabaseVersionLabel(QStringLiteral("Version:"), targets.firmwareShown, firmware, false);
    return 0;
}
