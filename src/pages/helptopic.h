#pragma once
// What the help panel beside the pages shows for a topic: the parameter's help text, the
// site's, or a [common] text of the firmware page; a text of parts joined by ";;" names files
// of the help folder (pictures, a page for the browser, text files) mixed with plain text.
#include "link/deviceidentity.h"
#include "pages/paramodel.h"

#include <QString>
#include <vector>

class Texts;

// Topics besides the parameters (0 .. items - 1).
constexpr int kHelpSiteTopic = 99;
constexpr int kHelpFirmwareTopicFirst = 100; // controller, hardware, firmware, version,
constexpr int kHelpFirmwareTopicLast = 105;  // calculator, message log

// The help text of `topic` in the texts' language; the program box has its own texts for the
// four identity boxes. Empty for a topic without help.
QString HelpTopicText(const VERSION &model, const Texts &texts, int topic, bool programBox);

struct HelpPart {
    enum class Kind {
        Text,    // shown as it is
        Picture, // a picture file to show over the panel
        Page,    // an HTML page for the browser
        Problem, // a help file that could not be read: `value` names it, `reason` says why
    };
    Kind kind = Kind::Text;
    QString value; // the text, the file path or the file's name
    QString reason;
};

// The parts of `text`. A text without ";;" is one text part. Otherwise each part names a file
// in `helpFolder` (pages may name the controller with [E], [H] and [F]); a part whose file is
// missing stays text, and text files are read into text (by their byte-order mark, else in
// the local 8-bit code page).
std::vector<HelpPart> ResolveHelpText(const QString &text, const QString &helpFolder,
                                      const ControllerIdentity &controller);
