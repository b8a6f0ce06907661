#pragma once
// The owner's side of a plain box link for tools that drive the link without a window (tests,
// benchmarks, fuzz targets): every answer is a field that the caller sets and reads.
#include "link/boxlink.h"

#include <array>

class SimLinkContext : public LinkContext
{
public:
    bool boxSelected() const override { return selected && hidDevice; }
    HidDevice *device() const override { return hidDevice; }
    FrameBytes frame() const override { return frameBytes; }
    ReceiveSlot slot() override { return {&rx, &rxSize, &rxAvailable}; }
    bool connected() const override { return isConnected; }
    void setConnected(bool c) override { isConnected = c; }
    bool busy() const override { return isBusy; }
    QString deviceType() const override { return type; }
    uint8_t modeByte() const override { return mode; }
    bool programCardKind() const override { return programCard; }

    HidDevice *hidDevice = nullptr;
    bool selected = true;
    FrameBytes frameBytes;
    std::array<uint8_t, kRxSlotSize> rx{};
    uint16_t rxSize = 0;
    int32_t rxAvailable = 0;
    bool isConnected = true;
    bool isBusy = true;
    QString type = QStringLiteral("AIRPLANE_ESC");
    uint8_t mode = 0xFF;
    bool programCard = false;
};
