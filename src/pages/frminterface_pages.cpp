// Parameter pages of the main window.
#include "app/frminterface.h"

void TfrmInterface::LoadParameterModel(const QString &section) { Q_UNUSED(section); }

void TfrmInterface::BuildParameterPages() {}
