#pragma once
// The texts of Qt's own dialogs and context menus (the file dialog's buttons, "Cut", "Paste")
// in the interface language, from the Qt translations the system installs.
#include "platform/texts.h"

// Installs Qt's translations for `language` in place of the ones installed before; English
// (or a language whose translations are not installed) leaves Qt's own English.
void UseQtTexts(TUiLanguage language);
