#pragma once
// Which settings family an identity belongs to: the one place that decides it. The family
// fixes the image layout, the codec and the bytes a profile read moves.
class QString;

enum class TSettingsFamily { Airplane, CarWithProfiles, V4Series, Generic };

// The family of an identity, tested in the order airplane, car with profiles, V4 series.
TSettingsFamily SettingsFamilyOf(const QString &deviceType, const QString &hardware);

// Hardware of the car controllers that keep profiles ("FENDRAKOR_719..." or "QJ71".."QJ74"
// with "SD" as characters 6 and 7), whatever the device type says.
bool HasProfileHardware(const QString &hardware);

// Hardware codes "QJ71".."QJ74" (from `firstSeries` on) with `tag` as characters 6 and 7
// (counted from 1).
bool IsQjProfileCode(const QString &hardware, const char *tag, const char *firstSeries = "QJ71");

// The six type names of the V4 series.
bool IsV4SeriesType(const QString &deviceType);

// Bytes a restore or profile read moves, for the progress bar: 736 for the profile
// hardware, else 240.
int ProfileReadProgressMax(const QString &hardware);
