#pragma once
// The fixed captions of the window and its pages: each a [common] text of lang.ini with its
// English default, written to the control of that name.
#include <span>

class QWidget;
class Texts;

struct FixedCaption {
    const char *key;
    const char *def;
    const char *control;
};
std::span<const FixedCaption> FixedCaptions();

// Gives every control under `root` that has a fixed caption its text in the language, in a
// font small enough for the control.
void ApplyCaptions(QWidget *root, const Texts &texts);
