#pragma once
// Where the parts of the settings image lie for the identified settings family.
#include <cstdint>

class QString;

enum class TSettingsFamily { Airplane, CarWithProfiles, V4Series, Generic };

struct TSettingsLayout {
    int32_t blockStart = 0;
    int32_t blockLength = 0;
    int32_t valueStart = 0;
    int32_t countStart = 0;
    int32_t limitStart = 0;
    int32_t defaultStart = 0;

    bool operator==(const TSettingsLayout &) const = default;
};

// Hardware codes of the car controllers that keep profiles: "QJ71".."QJ74" with `tag` as
// characters 6 and 7 (counted from 1).
bool IsQjProfileCode(const QString &hardware, const char *tag, const char *firstSeries = "QJ71");

// Bytes a restore or profile read moves, for the progress bar: 736 for the car controllers
// with profiles, else 240.
int ProfileReadProgressMax(const QString &hardware);

// The family of an identity, tested in the order airplane, car with profiles, V4 series.
TSettingsFamily SettingsFamilyOf(const QString &deviceType, const QString &hardware);
TSettingsLayout LayoutOfFamily(TSettingsFamily family);
