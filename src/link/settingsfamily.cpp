/*
 * Decides a controller's settings family from its device type and hardware code. SettingsFamilyOf
 * tries the airplane names, then CAR_ESC on profile hardware, then the V4 names, and falls back to
 * Generic; HasProfileHardware, built on IsQjProfileCode, also sizes the profile-read progress bar.
 */
#include "link/settingsfamily.h"

#include <QString>
#include <QStringList>

bool IsQjProfileCode(const QString &hardware, const char *tag, const char *firstSeries)
{
    static const char *const series[] = {"QJ71", "QJ72", "QJ73", "QJ74"};
    bool listed = false;
    bool from = false;
    for (const char *s : series) {
        // `from` turns on at the series equal to `firstSeries` and stays on, so only that series
        // and the later ones count; a `firstSeries` outside the list matches nothing.
        from = from || qstrcmp(s, firstSeries) == 0;
        if (from && hardware.startsWith(QLatin1String(s)))
            listed = true;
    }
    // mid(5, 2) is the sixth and seventh characters: "QJ72xSD" with tag "SD" passes.
    return listed && hardware.mid(5, 2) == QLatin1String(tag);
}

bool HasProfileHardware(const QString &hardware)
{
    return hardware.startsWith(QLatin1String("FENDRAKOR_719")) || IsQjProfileCode(hardware, "SD");
}

bool IsV4SeriesType(const QString &type)
{
    static const QStringList v4 = {QStringLiteral("Veltrion_HV_V4.1"), QStringLiteral("Veltrion_HV_V4"),
                                   QStringLiteral("Veltrion_V4"),      QStringLiteral("Veltrion_V4_FL"),
                                   QStringLiteral("Veltrion_V4_YT"),   QStringLiteral("Veltrion_HV_V4YT")};
    return v4.contains(type);
}

TSettingsFamily SettingsFamilyOf(const QString &type, const QString &hardware)
{
    static const QStringList airplane = {QStringLiteral("AIRPLANE"), QStringLiteral("AIRPLANE_PID"),
                                         QStringLiteral("AIRPLANE_V2"), QStringLiteral("AIRPLANE_PID_V2")};
    if (airplane.contains(type))
        return TSettingsFamily::Airplane;
    // A CAR_ESC without profile hardware is not a V4 name either, so it ends as Generic.
    if (type == QLatin1String("CAR_ESC") && HasProfileHardware(hardware))
        return TSettingsFamily::CarWithProfiles;
    if (IsV4SeriesType(type))
        return TSettingsFamily::V4Series;
    return TSettingsFamily::Generic;
}

int ProfileReadProgressMax(const QString &hardware)
{
    return HasProfileHardware(hardware) ? 736 : 240;
}
