#pragma once
// Reading the parameter model of one device version from lang.ini. Plain code: the worker
// thread runs it on its own copy of the file, the GUI thread on the open one.
#include "pages/paramodel.h"
#include "platform/usertext.h"

#include <QStringList>
#include <array>

class IniFile;

// The four candidate sections of an identity, most specific first; a candidate that names
// no section is empty.
struct ModelSections {
    QString s1, s2, s3, s4;
    // The one section the model comes from: the first candidate that is not empty.
    QString chosen() const;
};

// `section` not empty: that name alone. Otherwise built from the identity: type, hardware
// and firmware in full; the longest firmware prefix (2 or more characters) that has a
// section; the longest hardware prefix that has one; the type alone.
ModelSections ChooseModelSections(const IniFile &ini, const QString &section, const QString &type,
                                  const QString &hardware, const QString &firmware);

// A device-version section of lang.ini as the Demo Mode menu lists it.
struct DemoModel {
    QString section;      // what the model loader reads
    QString name;         // the menu's caption: "name", or the section's own name
    bool offered = false; // "demo" is true: the model is shown on the menu
};
// Every section of `ini` but [common], in file order. A name that came before (in any letter
// case) is left out, and a "demo" value that is neither a number nor true/false offers no
// model; *problems says which.
QList<DemoModel> ReadDemoModels(const IniFile &ini, UserTexts *problems);

// Everything one load produces besides the model itself.
struct ModelLoadNotes {
    // Pictures for the navigation icons of About, firmware, data recorder and calculator.
    std::array<QString, 4> icons;
    // What was wrong with the section and how the model was mended; for the message log.
    UserTexts problems;
};

// Fills `model` from `section` of `ini` (every key takes its default when `section` is empty
// or missing), then mends what would make the pages unsound.
void ReadParameterModel(const IniFile &ini, const QString &section, VERSION &model, ModelLoadNotes *notes);

// The checks and repairs ReadParameterModel applies; `section` only names it in messages.
void MendParameterModel(VERSION &model, const QString &section, UserTexts *problems);

// One link rule: trigger option, action (0 hide, 1 disable, 2 force), target item, value.
struct LinkRule {
    int trigger = 0;
    int action = 0;
    int target = 0;
    int value = 0;
};
// The rules of a "_link" text; entries that are not four whole numbers are left out
// (counted in *bad). An entry of fewer than four fields ends the rules there: *ended is set.
QList<LinkRule> ParseLinkRules(const QString &link, int *bad = nullptr, bool *ended = nullptr);

// A decimal number as the model writes it ("." separator); false for anything else.
bool ParseModelNumber(const QString &text, double *out);
