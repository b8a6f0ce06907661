/*
 * Gives each settings family its fixed image offsets; Generic, and any value outside the enum,
 * leaves the switch and takes the last layout.
 */
#include "link/settingslayout.h"

TSettingsLayout LayoutOfFamily(TSettingsFamily family)
{
    switch (family) {
    case TSettingsFamily::Airplane:
        return {0, 16, 7, 0, 0, 0};
    case TSettingsFamily::CarWithProfiles:
        return {48, 688, 64, 1376, 1424, 16};
    case TSettingsFamily::V4Series:
        return {48, 96, 64, 96, 144, 16};
    case TSettingsFamily::Generic:
        break;
    }
    return {176, 64, 192, 0, 96, 32};
}
