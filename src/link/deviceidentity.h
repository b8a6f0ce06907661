#pragma once
// The identification reply of the attached controller and the rules that follow from its
// identity: which device blocks it keeps, whether it is supported, how much the automatic
// settings read fetches. Plain code.
#include "link/settingsfamily.h"

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

constexpr int kDeviceInfoCapacity = 512; // the identification is collected into this many bytes
constexpr int kSettingsImageSize = 32768;

using DeviceBlock = std::array<uint8_t, 16>;

// A controller as identified: what models, settings files and databases are chosen by (on
// demo pages the device type names the model shown, hardware and firmware are empty).
struct ControllerIdentity {
    QString deviceType;
    QString hardware;
    QString firmware;

    bool operator==(const ControllerIdentity &) const = default;
    // The same controller whatever firmware it runs: type and hardware alike (an upgrade
    // changes only the firmware).
    bool sameUnitAs(const ControllerIdentity &other) const
    {
        return deviceType == other.deviceType && hardware == other.hardware;
    }
};

// The first 80 bytes of the reply: three texts and two raw blocks.
struct DeviceInfoReply {
    QString firmware;
    QString hardware;
    QString deviceType;
    DeviceBlock block1{};
    DeviceBlock block2{};
};

// `size` bytes of the collected reply; missing bytes count as zeros.
DeviceInfoReply ParseDeviceInfoReply(const uint8_t *data, size_t size);

// One NUL-padded 16-byte text field: up to the first NUL, bytes up to 0x20 trimmed from
// both ends.
QString DeviceText(const uint8_t *field, size_t width = 16);

// Which blocks an identification keeps (the first rule that applies).
struct DeviceBlockRule {
    bool takeAddon = false;    // FAddonBlock := block1
    int deviceBlockSource = 0; // FDeviceBlock := block1 (1), block2 (2), unchanged (0)
    bool maskValid = false;
    int rule = 5; // 1..5, for the log and tests
};
DeviceBlockRule DeviceBlockRuleOf(const QString &deviceType, const QString &hardware);

// The program box itself answers as the device ("PROGRAMECARD").
bool IsProgramBoxType(const QString &deviceType);
// An identified speed controller, not the program box answering as one: it has a firmware page.
bool HasFirmwarePage(const QString &deviceType);
// The airplane controllers whose drive train the speed calculator page works out.
bool HasCalculatorPage(const QString &deviceType);
// The set-up sheet begins with the set-up dialog's picture: not for the airplane and boat
// controllers, nor the Veltrion series.
bool HasSetupSheetHeader(const QString &deviceType);

// Controllers this program can configure.
bool IsSupportedDevice(const QString &deviceType, const QString &hardware, const QString &firmware);

// Bytes the automatic settings read expects (the progress window's maximum).
int AutoReadProgressMax(const QString &deviceType, const QString &hardware);
