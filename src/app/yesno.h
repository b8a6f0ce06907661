#pragma once
// A Yes/No question with its buttons in the interface language (Qt's own captions stay
// English without a translation loaded).
#include <QString>

class QWidget;
class Texts;

// Runs the question modally over `owner` (not a child of it, so a disabled window leaves it
// usable); true for Yes. `name` names the box for tests. Yes is the default answer unless
// `defaultYes` is false (a question whose Yes throws something away).
bool AskYesNo(QWidget *owner, const Texts &texts, const QString &title, const QString &text,
              const QString &name = QString(), bool defaultYes = true);
