#pragma once
// The main window's file dialogs: the save dialog (SaveDialog1) and the open dialog
// (OpenDialog1). Each use makes a fresh dialog with the filter and default suffix of its kind
// of file, so nothing of an earlier use (another kind's filter, a typed name) carries over;
// each dialog starts in the user's documents folder and remembers the folder of the last file
// chosen in it.
#include <QString>

class QWidget;

enum class TFileKind {
    SettingsExport, // File > Export
    SettingsImport, // File > Import
    RecorderSave,   // the recorder page's Save
    RecorderLoad,   // the recorder page's Load
    SetupSheet,     // File > Print Settings
};

// Shows the dialog of `kind` modally (through RunModal); the chosen file, or "" when cancelled.
QString ChooseFile(QWidget *window, TFileKind kind);
