// Small helpers of the main window that use no member state.
#include "app/frminterface.h"
#include "platform/combo.h"
#include "platform/textutils.h"

#include <QComboBox>

int TfrmInterface::FindDefaultIndex(const QStringList &list)
{
    return ::FindDefaultIndex(list);
}

void TfrmInterface::SelectDefaultItem(QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    SetComboIndex(combo, ::FindDefaultIndex(items));
}
