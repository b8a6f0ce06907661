#pragma once
// The command line and configuration file of quendral-boxsim.
#include <QString>
#include <QStringList>

class SimBox;

struct BoxSimOptions {
    QString socketPath;
    int latencyMs = 0;
    // Another controller behind the box after this many ms of running (-1: never).
    int swapAfterMs = -1;
    QString swapPreset;
    bool verbose = false;
    bool help = false;
};

// Applies the arguments (without the program name) to `box`. False with `error` set when an
// argument is wrong.
bool ParseBoxSimArguments(const QStringList &arguments, SimBox &box, BoxSimOptions &options, QString *error);

QString BoxSimUsage();
