#pragma once
// Focus events of a page's controls, handed to whoever points the help column at them.
#include <functional>

class QObject;

// A filter owned by `owner` that tells `focused` about each control it watches that takes the
// focus; the controls install it themselves.
QObject *CreateFocusFilter(QObject &owner, std::function<void(QObject *control)> focused);
