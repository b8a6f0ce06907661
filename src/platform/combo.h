#pragma once
// Selections the program makes raise the combo's change signal exactly once, as a user's
// change does, even when the index stays the same (Qt signals nothing then).
#include <QComboBox>

inline void SetComboIndex(QComboBox *combo, int index)
{
    if (combo->currentIndex() == index)
        emit combo->currentIndexChanged(index);
    else
        combo->setCurrentIndex(index);
}
