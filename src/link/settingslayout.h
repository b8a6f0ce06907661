#pragma once
// Where the parts of the settings image lie for the identified settings family.
#include "link/settingsfamily.h"

#include <cstdint>

struct TSettingsLayout {
    int32_t blockStart = 0;
    int32_t blockLength = 0;
    int32_t valueStart = 0;
    int32_t countStart = 0;
    int32_t limitStart = 0;
    int32_t defaultStart = 0;

    bool operator==(const TSettingsLayout &) const = default;
};

TSettingsLayout LayoutOfFamily(TSettingsFamily family);
