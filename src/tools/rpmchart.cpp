/*
 * Computes the RPM chart's full-throttle motor and propeller speeds and moves a throttle cursor in
 * whole-percent steps while the mouse drags, with cursor speeds taken as that percentage of the
 * full-throttle ones.
 */
#include "tools/rpmchart.h"

#include <cmath>

int ChartInputFromDeviceBlock(const unsigned char *block, int length, bool demo)
{
    if (demo)
        return 512;
    if (!block || length < 5)
        return 0;
    // Bytes 0x02 and 0x00 give 512, the demo input.
    return block[3] * 256 + block[4];
}

bool RpmChartModel::DrawSpeedChart(int poles, float ratio)
{
    if (poles < 1 || !std::isfinite(ratio) || !(ratio > 0.0f))
        return false;
    // Division comes before the multiplication, so fractions are lost: input 512 with 14 poles
    // gives 36 * 1000 = 36000.
    FMaxRpm = FChartInput / poles * 1000;
    const double prop = std::trunc(double(FMaxRpm) / double(ratio));
    // A very small ratio can give a quotient too large for a 64-bit integer; it is refused before
    // the conversion.
    if (!(prop < 9.0e18))
        return false;
    FMaxPropRpm = std::int64_t(prop);
    FThrottle = 50;
    FCursorRpm = FMaxRpm / 2;
    FCursorPropRpm = FMaxPropRpm / 2;
    return true;
}

bool RpmChartModel::MouseMove(int x)
{
    if (!FDragging)
        return false;
    if (x < FLastX && FThrottle > 0 && FLastX - x > 4) {
        FLastX = x;
        --FThrottle;
    } else if (x > FLastX && FThrottle < 100 && x - FLastX > 4) {
        FLastX = x;
        ++FThrottle;
    } else {
        return false;
    }
    // Division again comes first: 36000 / 100 = 360 per percent, so 75 % shows 27000.
    FCursorRpm = FMaxRpm / 100 * FThrottle;
    FCursorPropRpm = FMaxPropRpm / 100 * FThrottle;
    return true;
}

QString RpmChartModel::StatusText(const SpeedChartCaptions &captions) const
{
    return captions.throttle + QLatin1Char(':') + QString::number(FThrottle) + QStringLiteral(" / ") +
           captions.rpm + QLatin1Char(':') + QString::number(FCursorRpm) + QStringLiteral(" / ") +
           captions.propRpm + QLatin1Char(':') + QString::number(FCursorPropRpm);
}
