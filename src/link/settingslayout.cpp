#include "link/settingslayout.h"

#include "link/deviceidentity.h"

#include <QString>
#include <QStringList>

bool IsQjProfileCode(const QString &hardware, const char *tag, const char *firstSeries)
{
    static const char *const series[] = {"QJ71", "QJ72", "QJ73", "QJ74"};
    bool listed = false;
    bool from = false;
    for (const char *s : series) {
        from = from || qstrcmp(s, firstSeries) == 0;
        if (from && hardware.startsWith(QLatin1String(s)))
            listed = true;
    }
    return listed && hardware.mid(5, 2) == QLatin1String(tag);
}

TSettingsFamily SettingsFamilyOf(const QString &type, const QString &hardware)
{
    static const QStringList airplane = {QStringLiteral("AIRPLANE"), QStringLiteral("AIRPLANE_PID"),
                                         QStringLiteral("AIRPLANE_V2"), QStringLiteral("AIRPLANE_PID_V2")};
    if (airplane.contains(type))
        return TSettingsFamily::Airplane;
    if (type == QLatin1String("CAR_ESC") &&
        (hardware.startsWith(QLatin1String("FENDRAKOR_719")) || IsQjProfileCode(hardware, "SD")))
        return TSettingsFamily::CarWithProfiles;
    if (IsV4SeriesType(type))
        return TSettingsFamily::V4Series;
    return TSettingsFamily::Generic;
}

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

int ProfileReadProgressMax(const QString &hardware)
{
    return hardware.startsWith(QLatin1String("FENDRAKOR_719")) || IsQjProfileCode(hardware, "SD") ? 736 : 240;
}
