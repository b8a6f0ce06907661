// Settings databases and the firmware page.
#include "app/frminterface.h"

void TfrmInterface::SelectDatabase() {}
