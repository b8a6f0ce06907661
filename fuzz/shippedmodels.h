#pragma once
// The parameter models of the shipped lang.ini, read once per fuzzer process: each with the
// identity its section names (type, hardware, firmware) and the image format of that identity.
#include "link/deviceidentity.h"
#include "pages/modelloader.h"
#include "pages/pagecodec.h"
#include "platform/inifile.h"

#include <QList>
#include <cstdlib>
#include <memory>

struct ShippedModel {
    QString section;
    ControllerIdentity identity;
    PageImageFormat format;
    std::shared_ptr<const VERSION> model; // large: shared, never copied
};

inline const QList<ShippedModel> &ShippedModels()
{
    static const QList<ShippedModel> models = [] {
        QList<ShippedModel> out;
        const IniFile ini(QStringLiteral(QUENDRAL_DATA_DIR "/lang.ini"));
        for (const QString &section : ini.sections()) {
            if (ini.readInteger(section, QStringLiteral("item"), 0) <= 0)
                continue; // [common] and the box's own section hold no parameters
            const QStringList words = section.split(QLatin1Char(' '));
            ShippedModel m;
            m.section = section;
            m.identity = {words.value(0), words.value(1), words.value(2)};
            const TSettingsFamily family = SettingsFamilyOf(m.identity.deviceType, m.identity.hardware);
            m.format = {LayoutOfFamily(family), family, m.identity.deviceType};
            auto model = std::make_shared<VERSION>();
            ModelLoadNotes notes;
            ReadParameterModel(ini, section, *model, &notes);
            m.model = model;
            out << m;
        }
        if (out.isEmpty())
            std::abort(); // the fuzzer would test nothing
        return out;
    }();
    return models;
}
