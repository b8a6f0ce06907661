#pragma once
// Focus events of the page controls, handed to the pages' item handler.
#include <functional>

class QObject;

// A filter owned by `owner` that tells `focused` about each control that takes the focus.
QObject *CreatePageEvents(QObject &owner, std::function<void(QObject *control)> focused);
