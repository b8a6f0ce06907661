#pragma once
// The main window as the device session's view, made for the window (see windowdeviceview.h).
#include <memory>

class DeviceView;
class TfrmInterface;

std::unique_ptr<DeviceView> CreateWindowDeviceView(TfrmInterface &window);
