#pragma once
// Settings images of the sample controllers: what each preset's controller holds, laid out
// as its settings family keeps it, with values its model in the shipped lang.ini can show.
#include <QByteArray>
#include <QString>

struct SimPresetImages {
    QByteArray image;   // the settings as the controller holds them
    QByteArray factory; // what a restore brings back: the same layout, a few values apart
};

// The images of a preset by name; false for a name without images of its own.
bool PresetImages(const QString &preset, SimPresetImages *out);
