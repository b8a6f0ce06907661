// The speed and governor calculator page.
#include "app/frminterface.h"

void TfrmInterface::Calculate() {}
