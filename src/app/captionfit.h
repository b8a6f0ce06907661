#pragma once
// Captions come from lang.ini in four languages and the controls have fixed sizes: a caption
// that is too wide for its button or label is drawn in a smaller font instead of being cut off.
#include <QStringList>

class QWidget;

// Room a caption lacks in the control with its current font (<= 0: it fits). Push and radio
// buttons give the caption their contents rectangle, single-line labels their contents width,
// wrapping labels their height.
int CaptionOverflow(const QWidget *control, const QString &caption);

// Gives `control` its own font back, then shrinks it until the widest of `captions` (the
// control's text when empty) fits, at most down to three quarters of that size.
void FitCaption(QWidget *control, const QStringList &captions = {});
