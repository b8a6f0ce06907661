// A settings file chosen by the user, imported into the pages of a shipped model filled from
// the image its sample controller holds: an accepted file sets only what the pages can show;
// written back into the image, the pages change no byte but those of the parameters the
// import set (and of those its link rules moved along); and the pages it leaves export a file
// that imports again without a change.
#include "fuzzinput.h"
#include "link/deviceidentity.h"
#include "pages/linkrules.h"
#include "platform/textutils.h"
#include "shippedmodels.h"
#include "simpresets.h"
#include "tools/settingsfile.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace
{

using Image = std::array<uint8_t, kImageSize>;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// The sample controllers, in the order of the shipped models they show.
const struct {
    const char *preset, *type, *hardware;
} kSamples[] = {
    {"glider", "AIRPLANE", "QJ560_V1.00719KT"}, {"pid", "AIRPLANE_PID", "QJ540V1_120719KT"},
    {"v4", "Veltrion_V4", "QJ520_V2.00719KT"},  {"car", "CAR_ESC", "QJ710SD_V1.2"},
    {"car2", "CAR_ESC", "QJ710SD_V1.2"},        {"generic", "AIRPLANE_ESC", "QXM-DV80A00719KT"},
};

void checkEntry(const VERSION &model, const PageValues &values, const SettingsImportEntry &e)
{
    check(ListedParameters(model).contains(e.index));
    const PageValue &v = values.items[size_t(e.index)];
    if (e.option)
        check(*e.option >= 0 && *e.option < v.options.size());
    if (e.number)
        check(*e.number >= v.minimum - 1e-6 && *e.number <= v.maximum + 1e-6);
    if (e.text)
        check(IsHexText(*e.text) && e.text->size() % 2 == 0 &&
              (v.text.isEmpty() || e.text->size() == v.text.size()));
}

bool sameValue(const PageValue &a, const PageValue &b)
{
    return a.option == b.option && a.keptByte == b.keptByte && a.number == b.number &&
           a.keptNumber == b.keptNumber && a.text == b.text;
}

// The bytes the write-back gives one parameter (k >= 0) or the profile row (kProfileValue):
// the write of that alone over two backgrounds, where it differs from them.
std::array<bool, kImageSize> bytesOf(int k, const PageImageFormat &format, const VERSION &model,
                                     const PageValues &values)
{
    PageValues alone = values;
    for (int i = 0; i < kMaxItems; ++i)
        if (i != k)
            alone.items[size_t(i)].hasCombo = alone.items[size_t(i)].hasNumber =
                alone.items[size_t(i)].hasText = false;
    alone.profileRow = k == kProfileValue && values.profileRow;
    std::array<bool, kImageSize> owned{};
    for (const uint8_t background : {0x00, 0xff}) {
        Image img;
        img.fill(background);
        ValuesToImage(img, format, model, alone);
        for (size_t b = 0; b < img.size(); ++b)
            owned[b] = owned[b] || img[b] != background;
    }
    return owned;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const QList<ShippedModel> &models = ShippedModels();
    const size_t sample = in.byte() % std::size(kSamples);
    const ShippedModel &shipped = models[qsizetype(sample)];
    check(shipped.identity.deviceType == QLatin1String(kSamples[sample].type));
    const int language = 1 + in.byte() % 4;
    const VERSION &model = *shipped.model;
    // The image lies as the sample controller's family keeps it.
    const TSettingsFamily family =
        SettingsFamilyOf(QLatin1String(kSamples[sample].type), QLatin1String(kSamples[sample].hardware));
    const PageImageFormat format{LayoutOfFamily(family), family, QLatin1String(kSamples[sample].type)};
    SimPresetImages images;
    check(PresetImages(QLatin1String(kSamples[sample].preset), &images));
    Image image{};
    std::memcpy(image.data(), images.image.constData(),
                size_t(qMin<qsizetype>(images.image.size(), kImageSize)));

    // The pages filled from the controller write its image back as it was.
    PageValues values = InitialPageValues(model, language);
    ImageToValues(image, format, model, values);
    Image unchanged = image;
    ValuesToImage(unchanged, format, model, values);
    check(unchanged == image);
    LinkRuleRunner(model, values).applyAll();
    Image before = image;
    ValuesToImage(before, format, model, values);

    SettingsImport import;
    UserText why;
    if (ParseSettingsImport(model, values, in.rest(), shipped.identity, &import, &why) !=
        SettingsImportError::None)
        return 0;
    if (import.name)
        check(ProfileNameFits(*import.name));
    for (const SettingsImportEntry &e : import.entries)
        checkEntry(model, values, e);

    PageValues imported = values;
    ApplySettingsImport(model, imported, import);
    Image after = image;
    ValuesToImage(after, format, model, imported);
    std::array<bool, kImageSize> mayChange{};
    const auto allow = [&](int k) {
        for (const PageValues *v : {&values, &imported}) {
            const std::array<bool, kImageSize> owned = bytesOf(k, format, model, *v);
            for (size_t b = 0; b < owned.size(); ++b)
                mayChange[b] = mayChange[b] || owned[b];
        }
    };
    for (const SettingsImportEntry &e : import.entries)
        allow(e.index);
    for (int k = 0; k < kMaxItems; ++k)
        if (!sameValue(values.items[size_t(k)], imported.items[size_t(k)]))
            allow(k); // moved by a link rule of an imported option
    if (import.name || imported.profile != values.profile)
        allow(kProfileValue);
    for (size_t b = 0; b < after.size(); ++b)
        check(after[b] == before[b] || mayChange[b]);

    const QByteArray exported = SettingsExportText(model, imported, shipped.identity, SettingsReportTexts{});
    SettingsImport again;
    check(ParseSettingsImport(model, imported, exported, shipped.identity, &again, &why) ==
          SettingsImportError::None);
    check(ApplySettingsImport(model, imported, again) == 0);
    return 0;
}
