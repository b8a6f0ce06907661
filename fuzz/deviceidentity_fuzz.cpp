// The identification reply and the rules that follow from the identity it gives.
#include "link/deviceidentity.h"
#include "link/settingslayout.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const DeviceInfoReply reply = ParseDeviceInfoReply(data, size);
    DeviceBlockRuleOf(reply.deviceType, reply.hardware);
    IsSupportedDevice(reply.deviceType, reply.hardware, reply.firmware);
    AutoReadProgressMax(reply.deviceType, reply.hardware);
    ProfileReadProgressMax(reply.hardware);
    LayoutOfFamily(SettingsFamilyOf(reply.deviceType, reply.hardware));
    return 0;
}
