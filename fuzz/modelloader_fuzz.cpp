// The parameter model of a device version read from a lang.ini section, then mended, and the
// demonstration models the file offers.
#include "fuzzinput.h"
#include "pages/modelloader.h"
#include "platform/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const QString type = in.text(24), hardware = in.text(24), firmware = in.text(24);
    IniFile ini;
    ini.parse(in.rest());
    UserTexts problems;
    ReadDemoModels(ini, &problems);

    QStringList sections = ini.sections().mid(0, 4);
    sections << ChooseModelSections(ini, QString(), type, hardware, firmware).chosen();
    for (const QString &section : sections) {
        VERSION model;
        ModelLoadNotes notes;
        ReadParameterModel(ini, section, model, &notes);
        for (const QString &key : ini.keys(section)) {
            if (key.endsWith(QLatin1String("_link"))) {
                int bad = 0;
                bool ended = false;
                ParseLinkRules(ini.readString(section, key, QString()), &bad, &ended);
            }
        }
    }
    return 0;
}
