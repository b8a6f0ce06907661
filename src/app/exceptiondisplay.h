#pragma once
#include <QString>
// The application's display of an error that ended a handler or a start-up step.
void ShowException(const QString &message);
