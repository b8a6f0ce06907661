#pragma once
// Captions and messages of the curve editors and the RPM chart, in the interface language.
// The English texts are the defaults when lang.ini has no entry.
#include <QString>
#include <functional>

// `common(key, default)` looks a [common] text up under the interface language's key prefix
// (the main window's CommonText).
using CommonTextLookup = std::function<QString(const QString &key, const QString &def)>;

struct EditorTexts {
    QString graphCaption = QStringLiteral("Curve editor");
    QString adjustCaption = QStringLiteral("Curve");
    QString init = QStringLiteral("Initialize");
    QString ok = QStringLiteral("Ok");
    QString cancel = QStringLiteral("Cancel");
    QString linear = QStringLiteral("Linear with 2 Point");
    QString noRpmRange =
        QStringLiteral("This curve cannot be edited: choose its minimum and maximum RPM first.");
    QString rpmRangeNotRising =
        QStringLiteral("This curve cannot be edited: its minimum RPM must be below its maximum RPM.");
    QString graphKeys = QStringLiteral("Tab and Shift+Tab choose a node; the arrow keys move it.");

    QString speedCaption = QStringLiteral("RPM chart");
    QString chartTitle = QStringLiteral("RPM & Prop RPM");
    QString chartLeft = QStringLiteral("RPM");
    QString chartRight = QStringLiteral("Prop RPM");
    QString exit = QStringLiteral("Exit");
    QString gearRadio = QStringLiteral("Gear Radio");
    QString motorPloes = QStringLiteral("Motor Ploes");
    QString throttle = QStringLiteral("Throttle");
    QString rpm = QStringLiteral("RPM");
    QString propRpm = QStringLiteral("Prop RPM");
    QString chartBadInput = QStringLiteral("The pole count and the gear ratio must be above zero.");

    // Where these came from, for messages made later (a chart module that cannot be loaded).
    CommonTextLookup common;
};
EditorTexts ReadEditorTexts(const CommonTextLookup &common);
