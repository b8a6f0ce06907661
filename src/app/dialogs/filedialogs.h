#pragma once
// The main window's file dialogs, made once per window and kept: they start in the user's
// documents folder and remember the folder of the last file chosen.
#include <QString>

class QFileDialog;
class QWidget;

// Save dialog shared by the recorder, the export and the PDF sheet (each sets its filter).
QFileDialog *SaveDialog1(QWidget *window);
// Open dialog of recorder files.
QFileDialog *OpenDialog1(QWidget *window);
// Shows the dialog modally (through RunModal); the chosen file, or "" when cancelled.
QString ExecuteFileDialog(QFileDialog *dialog);
