#pragma once
// The command line and configuration file of quendral-boxsim.
#include <QString>
#include <QStringList>

class SimBox;

struct BoxSimOptions {
    QString socketPath;
    int latencyMs = 0;
    bool verbose = false;
    bool help = false;
};

// Applies the arguments (without the program name) to `box`. False with `error` set when an
// argument is wrong.
bool ParseBoxSimArguments(const QStringList &arguments, SimBox &box, BoxSimOptions &options, QString *error);

QString BoxSimUsage();
