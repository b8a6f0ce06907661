// Box discovery and the device link of the main window.
#include "app/frminterface.h"

void TfrmInterface::HidCtlDeviceChange() {}
