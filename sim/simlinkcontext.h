#pragma once
// The owner's side of a plain box link for tools that drive the link without a window (tests,
// benchmarks, fuzz targets): every answer is a field that the caller sets and reads.
#include "link/boxlink.h"

#include <array>

class SimLinkContext : public LinkContext
{
public:
    bool boxSelected() const override { return selected && device_; }
    HidDevice *device() const override { return device_; }
    FrameBytes frame() const override { return frameBytes; }
    ReceiveSlot slot() override { return {&rx, &rxSize, &rxAvailable}; }
    bool connected() const override { return connected_; }
    void setConnected(bool c) override { connected_ = c; }
    bool busy() const override { return busy_; }
    QString deviceType() const override { return type; }
    uint8_t modeByte() const override { return mode; }
    bool programCardKind() const override { return programCard; }

    HidDevice *device_ = nullptr;
    bool selected = true;
    FrameBytes frameBytes;
    std::array<uint8_t, kRxSlotSize> rx{};
    uint16_t rxSize = 0;
    int32_t rxAvailable = 0;
    bool connected_ = true;
    bool busy_ = true;
    QString type = QStringLiteral("AIRPLANE_ESC");
    uint8_t mode = 0xFF;
    bool programCard = false;
};
