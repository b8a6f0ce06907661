#pragma once
// The RPM chart's figures: motor and propeller speed over throttle from the controller's
// chart input, the motor's pole count and the gear ratio, and the throttle cursor the user
// drags along the chart. Nothing here is sent to the controller.
#include <QString>
#include <cstdint>

// Demo pages chart the input 512; a controller its device block's bytes 3 and 4 (big-endian).
// A block shorter than five bytes gives 0.
int ChartInputFromDeviceBlock(const unsigned char *block, int length, bool demo);

struct SpeedChartCaptions {
    QString throttle = QStringLiteral("Throttle");
    QString rpm = QStringLiteral("RPM");
    QString propRpm = QStringLiteral("Prop RPM");
};

class RpmChartModel
{
public:
    explicit RpmChartModel(int chartInput = 0) : FChartInput(chartInput) {}

    // Speeds at full throttle, cursor back to 50 %. A pole count below 1 or a ratio that is not
    // a positive number is refused (false) and the chart keeps its figures.
    bool DrawSpeedChart(int poles, float ratio);

    void MouseDown() { FDragging = true; }
    void MouseUp() { FDragging = false; }
    void ClickSeries(int x) { FLastX = x; }
    // One percent per event at most, and only after more than 4 pixels from the last step.
    // True when the cursor moved.
    bool MouseMove(int x);

    QString StatusText(const SpeedChartCaptions &captions) const;

    std::int64_t FChartInput = 0;
    std::int64_t FMaxRpm = 0;
    std::int64_t FMaxPropRpm = 0;
    int FThrottle = 50;
    std::int64_t FCursorRpm = 0;
    std::int64_t FCursorPropRpm = 0;
    int FLastX = 0;
    bool FDragging = false;
};
