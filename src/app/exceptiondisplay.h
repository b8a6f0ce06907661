#pragma once
#include <QString>
#include <functional>
// The application's display of an error that ended a handler or a start-up step.
void ShowException(const QString &message);
// Runs the program's body and returns its exit status. An error that escapes the body is
// shown and ends the program with status 1, so a caller (a script, the desktop) sees that
// the run failed.
int RunShowingErrors(const std::function<int()> &body);
