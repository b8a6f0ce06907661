#pragma once
// The folder of the program file, where lang.ini, the databases, help and pictures live.
#include <QString>

// Ends in a separator.
QString ProgramFolderPath();
// Tests and benchmarks point the program at another folder; empty goes back to the program's.
void SetProgramFolderPath(const QString &folder);
