/*
 * Turns the quendral-boxsim command line, and any [box] section of an ini file it names, into the
 * settings of a SimBox and a BoxSimOptions. ParseBoxSimArguments walks the arguments in order, so
 * a later option overwrites an earlier one. --config and --fault hand their values to
 * applyConfigFile and applyFault, which share the hex, block and block-fault parsers with the
 * options. While walking, it tracks whether an image or factory image was given and which identity
 * the last preset left. Only after the last argument does it decide which images the box keeps.
 * The first failure puts a message in *error and returns false.
 */
#include "boxsimoptions.h"

#include "platform/inifile.h"
#include "simbox.h"

#include <QFile>

namespace
{

// Spaces are dropped first, so "0A 1b" reads as the two bytes 0x0A and 0x1B. An odd digit count or
// any non-hex character fails and leaves *out as it was. An empty or all-space text passes and
// gives an empty array.
bool parseHex(const QString &text, QByteArray *out)
{
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    if (digits.size() % 2 != 0)
        return false;
    for (const QChar c : digits)
        if (!isxdigit(c.toLatin1()))
            return false;
    *out = QByteArray::fromHex(digits.toLatin1());
    return true;
}

// Only a text of exactly 16 bytes (32 hex digits) is copied into the block; anything else leaves
// the block unchanged.
bool parseBlock(const QString &text, DeviceBlock *block)
{
    QByteArray bytes;
    if (!parseHex(text, &bytes) || bytes.size() != 16)
        return false;
    std::copy(bytes.begin(), bytes.end(), block->begin());
    return true;
}

// Fails only when the file cannot be opened; otherwise the whole file is read, an empty one
// included.
bool readBytes(const QString &path, QByteArray *out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *out = f.readAll();
    return true;
}

// "K" or "KxN" (block K, N times; N may be "all").
bool parseBlockFault(const QString &value, SimBlockFault *fault)
{
    // Worked values: "3" gives at 3 and count 1; "3x2" gives count 2; "3xall" gives count -1. A
    // missing or negative K fails. Fields are written before a later part fails, and the caller
    // then stops parsing.
    const QStringList parts = value.split(QLatin1Char('x'));
    bool ok = false;
    fault->at = parts.value(0).toInt(&ok);
    if (!ok || fault->at < 0)
        return false;
    fault->count = 1;
    if (parts.size() == 2) {
        if (parts[1] == QLatin1String("all"))
            fault->count = -1;
        else if ((fault->count = parts[1].toInt(&ok)), !ok)
            return false;
    }
    // A value with a second 'x', such as "1x2x3", is refused here, after its fields were set.
    return parts.size() <= 2;
}

// The name is the text before the first '=' and the value is everything after it, so "late=200x3"
// splits into "late" and "200x3". Names that take no value, such as silent, ignore it. Each fault
// overwrites what an earlier --fault of the same name set.
bool applyFault(const QString &faultText, SimBox &box, QString *error)
{
    const QString name = faultText.section(QLatin1Char('='), 0, 0);
    const QString value = faultText.section(QLatin1Char('='), 1);
    SimFaults &f = box.faults;
    bool ok = true;
    if (name == QLatin1String("lost-ack"))
        ok = parseBlockFault(value, &f.lostAckToHost);
    else if (name == QLatin1String("ignore-ack"))
        ok = parseBlockFault(value, &f.lostAckFromHost);
    else if (name == QLatin1String("bad-crc"))
        ok = parseBlockFault(value, &f.badCrc);
    else if (name == QLatin1String("wrong-index"))
        ok = parseBlockFault(value, &f.wrongIndex);
    else if (name == QLatin1String("oversized"))
        ok = parseBlockFault(value, &f.oversized);
    else if (name == QLatin1String("extra-blocks"))
        f.extraBlocks = value.toInt(&ok);
    else if (name == QLatin1String("silent"))
        f.silent = true;
    else if (name == QLatin1String("silence")) {
        // silence=K[:MS]
        ok = parseBlockFault(value.section(QLatin1Char(':'), 0, 0), &f.silence);
        // The part after ':' is read only when present, so silence=4 keeps the earlier silenceMs.
        if (ok && value.contains(QLatin1Char(':')))
            f.silenceMs = value.section(QLatin1Char(':'), 1).toInt(&ok);
    } else if (name == QLatin1String("late")) {
        // late=MS[xN]
        f.lateMs = value.section(QLatin1Char('x'), 0, 0).toInt(&ok);
        // "late=200x3" gives lateMs 200 and lateCount 3; without an 'x', lateCount keeps its
        // earlier value.
        if (ok && value.contains(QLatin1Char('x')))
            f.lateCount = value.section(QLatin1Char('x'), 1).toInt(&ok);
    } else if (name == QLatin1String("nak-storm"))
        f.nakStorm = value.isEmpty() ? -1 : value.toInt(&ok);
    else if (name == QLatin1String("unplug")) {
        // unplug=K[:REPLUG_MS]
        ok = parseBlockFault(value.section(QLatin1Char(':'), 0, 0), &f.unplug);
        // With no ':' replugAfterMs keeps its earlier value; a negative one means main never posts
        // a replug.
        if (ok && value.contains(QLatin1Char(':')))
            f.replugAfterMs = value.section(QLatin1Char(':'), 1).toInt(&ok);
    } else if (name == QLatin1String("command"))
        f.command = uint8_t(value.toInt(&ok));
    else {
        *error = QStringLiteral("unknown fault: %1").arg(name);
        return false;
    }
    // An unknown name returned above with its own message; this message covers a value that did
    // not parse.
    if (!ok)
        *error = QStringLiteral("bad fault value: %1").arg(faultText);
    return ok;
}

// The identity as a list, so that two identities compare with a single !=.
QStringList identityOf(const SimBox &box)
{
    return {box.identity.deviceType, box.identity.hardware, box.identity.firmware};
}

// Reads [box] of the ini at path. The preset is applied first, so the type, hardware and firmware
// keys override it. presetIdentity is taken between the two steps, so a config that changes the
// identity counts as the box's own. Absent keys leave the box's current values.
bool applyConfigFile(const QString &path, SimBox &box, QString *error, bool *imageGiven, bool *factoryGiven,
                     QStringList *presetIdentity)
{
    if (!QFile::exists(path)) {
        *error = QStringLiteral("no such file: %1").arg(path);
        return false;
    }
    const IniFile ini(path);
    const QString s = QStringLiteral("box");
    const QString preset = ini.readString(s, QStringLiteral("preset"), QString());
    if (!preset.isEmpty() && !box.applyPreset(preset)) {
        *error = QStringLiteral("unknown preset: %1").arg(preset);
        return false;
    }
    if (!preset.isEmpty())
        *presetIdentity = identityOf(box);
    box.identity.deviceType = ini.readString(s, QStringLiteral("type"), box.identity.deviceType);
    box.identity.hardware = ini.readString(s, QStringLiteral("hardware"), box.identity.hardware);
    box.identity.firmware = ini.readString(s, QStringLiteral("firmware"), box.identity.firmware);
    struct {
        const char *key;
        DeviceBlock *block;
    } blocks[] = {{"block1", &box.identity.block1}, {"block2", &box.identity.block2}};
    // block1 and block2 are parsed only when their key is present; a bad value stops the whole
    // parse.
    for (const auto &b : blocks)
        if (ini.valueExists(s, QLatin1String(b.key)) &&
            !parseBlock(ini.readString(s, QLatin1String(b.key), {}), b.block)) {
            *error = QStringLiteral("%1 must be 32 hex digits").arg(QLatin1String(b.key));
            return false;
        }
    struct {
        const char *key;
        QByteArray *bytes;
    } images[] = {{"image", &box.image}, {"factory", &box.factoryImage}};
    // Here image and factory are hex text, not file names as with --image and --factory; each one
    // given sets its flag for the decision at the end of ParseBoxSimArguments.
    for (const auto &i : images)
        if (ini.valueExists(s, QLatin1String(i.key))) {
            if (!parseHex(ini.readString(s, QLatin1String(i.key), {}), i.bytes)) {
                *error = QStringLiteral("%1 must be hex digits").arg(QLatin1String(i.key));
                return false;
            }
            *(i.bytes == &box.image ? imageGiven : factoryGiven) = true;
        }
    // records is read only when the key is present, so a config without it keeps the box's
    // records.
    if (ini.valueExists(s, QStringLiteral("records")))
        box.records = SimBox::makeRecords(ini.readInteger(s, QStringLiteral("records"), 20));
    return true;
}

} // namespace

QString BoxSimUsage()
{
    return QStringLiteral(
        "Usage: quendral-boxsim [options]\n"
        "Plays a program box with a controller attached, reached through a SOCK_SEQPACKET Unix socket\n"
        "(the program connects when QUENDRAL_VIRTUAL_BOX names the same path).\n"
        "\n"
        "  --socket PATH        where to listen (default: $QUENDRAL_VIRTUAL_BOX)\n"
        "  --preset NAME        glider, pid, v4, car, car2, generic (default), programcard, opto\n"
        "  --type TEXT          device type\n"
        "  --hardware TEXT      hardware code\n"
        "  --firmware TEXT      firmware version\n"
        "  --block1 HEX         device block 1 (32 hex digits)\n"
        "  --block2 HEX         device block 2 (32 hex digits)\n"
        "  --image FILE         settings image (raw bytes); --image-hex HEX gives it inline\n"
        "  --factory FILE       factory image restored by command 10; --factory-hex HEX inline\n"
        "  --config FILE        ini file, section [box]: preset, type, hardware, firmware, block1,\n"
        "                       block2, image, factory (hex), records\n"
        "  --records N          recorder records offered by command 14 (default 20)\n"
        "  --new-firmware TEXT  firmware version reported after both firmware parts arrived\n"
        "                       (default: the one the flashed image names)\n"
        "  --latency MS         time each report takes, each way (default 0)\n"
        "  --restart MS         how long the controller stays silent after firmware part 1, while it\n"
        "                       restarts into its loader (default 300)\n"
        "  --boot MS            how long it stays silent after part 2, while it starts its new\n"
        "                       firmware (default 300)\n"
        "  --swap MS:PRESET     after MS ms another controller (that preset's) is attached behind\n"
        "                       the box, which goes on answering\n"
        "  --fault FAULT        repeatable; block numbers count from 0 within one transfer:\n"
        "                         lost-ack=K[xN]     the box's ACK of host block K is lost\n"
        "                         ignore-ack=K[xN]   the host's ACK of box block K is lost\n"
        "                         bad-crc=K[xN]      box block K has a damaged CRC\n"
        "                         wrong-index=K[xN]  box block K carries another index\n"
        "                         oversized=K        box block K announces 20 data bytes\n"
        "                         extra-blocks=N     N more full blocks than the data\n"
        "                         silent             the box answers nothing\n"
        "                         silence=K[:MS]     silent from block K on (for MS ms)\n"
        "                         late=MS[xN]        replies come MS ms late\n"
        "                         nak-storm[=N]      requests and host blocks get NAK (of the\n"
        "                                            command=C only, when that is given)\n"
        "                         unplug=K[:MS]      pulled out at block K, back after MS ms\n"
        "                         command=C          block faults hit only command C\n"
        "                       (KxN: N times, 'all' for every time)\n"
        "  --verbose            print every packet\n"
        "  --help               this text\n");
}

// Starts from the environment's socket path and the box as given, then applies each argument in
// turn. error may be null, in which case messages go to a local string. presetIdentity starts as
// the box's current identity, since the images the box holds on entry belong to that identity.
bool ParseBoxSimArguments(const QStringList &args, SimBox &box, BoxSimOptions &options, QString *error)
{
    options.socketPath = qEnvironmentVariable("QUENDRAL_VIRTUAL_BOX");
    QString dummy;
    if (!error)
        error = &dummy;
    bool imageGiven = false;
    bool factoryGiven = false;
    QStringList presetIdentity = identityOf(box); // the images the box holds belong to it
    for (int k = 0; k < args.size(); ++k) {
        const QString &a = args[k];
        // Takes the argument after a and advances k past it. When a is the last argument, it sets
        // the "needs a value" message and returns false, which the check after the chain turns
        // into a failed parse.
        auto value = [&](QString *out) {
            if (k + 1 >= args.size()) {
                *error = QStringLiteral("%1 needs a value").arg(a);
                return false;
            }
            *out = args[++k];
            return true;
        };
        QString v;
        bool ok = true;
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            options.help = true;
        } else if (a == QLatin1String("--verbose")) {
            options.verbose = true;
        } else if (a == QLatin1String("--socket")) {
            ok = value(&options.socketPath);
        } else if (a == QLatin1String("--preset")) {
            // After a preset the snapshot is retaken, so only identity options after it, or a
            // later config, make the identity the box's own.
            if ((ok = value(&v)) && !box.applyPreset(v)) {
                *error = QStringLiteral("unknown preset: %1").arg(v);
                return false;
            }
            presetIdentity = identityOf(box);
        } else if (a == QLatin1String("--type")) {
            ok = value(&box.identity.deviceType);
        } else if (a == QLatin1String("--hardware")) {
            ok = value(&box.identity.hardware);
        } else if (a == QLatin1String("--firmware")) {
            ok = value(&box.identity.firmware);
        } else if (a == QLatin1String("--new-firmware")) {
            ok = value(&box.newFirmware);
        } else if (a == QLatin1String("--block1") || a == QLatin1String("--block2")) {
            if ((ok = value(&v)) &&
                !parseBlock(v, a.endsWith(QLatin1Char('1')) ? &box.identity.block1 : &box.identity.block2)) {
                *error = QStringLiteral("%1 must be 32 hex digits").arg(a);
                return false;
            }
        } else if (a == QLatin1String("--image") || a == QLatin1String("--factory")) {
            QByteArray *target = a == QLatin1String("--image") ? &box.image : &box.factoryImage;
            // The file's raw bytes become the image; a file that cannot be opened stops the parse.
            if ((ok = value(&v)) && !readBytes(v, target)) {
                *error = QStringLiteral("cannot read %1").arg(v);
                return false;
            }
            *(target == &box.image ? &imageGiven : &factoryGiven) = true;
        } else if (a == QLatin1String("--image-hex") || a == QLatin1String("--factory-hex")) {
            QByteArray *target = a == QLatin1String("--image-hex") ? &box.image : &box.factoryImage;
            if ((ok = value(&v)) && !parseHex(v, target)) {
                *error = QStringLiteral("%1 must be hex digits").arg(a);
                return false;
            }
            *(target == &box.image ? &imageGiven : &factoryGiven) = true;
        } else if (a == QLatin1String("--config")) {
            if ((ok = value(&v)) &&
                !applyConfigFile(v, box, error, &imageGiven, &factoryGiven, &presetIdentity))
                return false;
        } else if (a == QLatin1String("--records")) {
            // Kept within 0 to 2000: "5000" gives 2000, and text that is not a number reads as 0.
            if ((ok = value(&v)))
                box.records = SimBox::makeRecords(qBound(0, v.toInt(), 2000));
        } else if (a == QLatin1String("--latency")) {
            // A negative or non-numeric latency becomes 0 rather than an error.
            if ((ok = value(&v)))
                options.latencyMs = qMax(0, v.toInt());
        } else if (a == QLatin1String("--restart") || a == QLatin1String("--boot")) {
            if ((ok = value(&v))) {
                // A reference to the one field this option sets; unlike --latency, a bad or
                // negative value is an error.
                int &ms = a == QLatin1String("--restart") ? box.restartMs : box.bootMs;
                ms = v.toInt(&ok);
                if (!ok || ms < 0) {
                    *error = QStringLiteral("%1 needs a number of milliseconds").arg(a);
                    return false;
                }
            }
        } else if (a == QLatin1String("--swap")) {
            if ((ok = value(&v))) {
                // "500:car" gives 500 ms and the preset car. The preset must be one that
                // presetNames lists, and a negative or unreadable delay fails.
                options.swapAfterMs = v.section(QLatin1Char(':'), 0, 0).toInt(&ok);
                options.swapPreset = v.section(QLatin1Char(':'), 1);
                if (!ok || options.swapAfterMs < 0 || !SimBox::presetNames().contains(options.swapPreset)) {
                    *error = QStringLiteral("--swap needs MS:PRESET with a known preset");
                    return false;
                }
            }
        } else if (a == QLatin1String("--fault")) {
            if ((ok = value(&v)) && !applyFault(v, box, error))
                return false;
        } else {
            *error = QStringLiteral("unknown option: %1").arg(a);
            return false;
        }
        // ok is false here only after a missing value, whose message is already set.
        if (!ok)
            return false;
    }
    // Without an image of its own, the box keeps its preset's images; an identity changed
    // after the preset holds a plain image of its size instead.
    const bool ownIdentity = identityOf(box) != presetIdentity;
    // Worked cases: --preset car alone keeps that preset's image and factory image. --preset car
    // --hardware X builds a default image for the new identity and copies it to the factory image.
    // --image f keeps f and, unless --factory is also given, copies it to the factory image too.
    if (!imageGiven && ownIdentity)
        box.image = SimBox::defaultImage(box.identity);
    if (!factoryGiven && (imageGiven || ownIdentity))
        box.factoryImage = box.image;
    // Only --help may go without a socket path, whether from the option or from
    // QUENDRAL_VIRTUAL_BOX.
    if (!options.help && options.socketPath.isEmpty()) {
        *error = QStringLiteral("no socket path: give --socket or set QUENDRAL_VIRTUAL_BOX");
        return false;
    }
    return true;
}
