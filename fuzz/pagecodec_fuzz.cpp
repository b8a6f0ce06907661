// A settings image read from a controller, shown on the pages of a shipped model and written
// back: the values stay within what the pages offer, and a second pass changes no byte. The
// family and device type usually follow the model, sometimes not (a model chosen by a
// prefix of the identity).
#include "fuzzinput.h"
#include "pages/linkrules.h"
#include "shippedmodels.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace
{

using Image = std::array<uint8_t, kImageSize>;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

PageImageFormat formatOf(const ShippedModel &shipped, uint8_t choice)
{
    if (choice < 0x80)
        return shipped.format;
    static const char *const types[] = {"AIRPLANE", "AIRPLANE_V2", "CAR_ESC", "Veltrion_V4"};
    const TSettingsFamily family = TSettingsFamily(choice & 3);
    return {LayoutOfFamily(family), family, QLatin1String(types[(choice >> 2) & 3])};
}

void checkValues(const VERSION &model, const PageValues &values)
{
    for (int k = 0; k < model.item; ++k) {
        const PageValue &v = values.items[size_t(k)];
        if (v.hasCombo)
            check(v.option >= -1 && v.option < v.options.size());
        if (v.keptByte)
            check(*v.keptByte >= 0 && *v.keptByte <= 0xFF);
    }
    if (values.profileRow)
        check(values.profile >= -1 && values.profile < values.profiles.size() &&
              values.profileName.size() <= kProfileNameBytes);
}

// The pages filled from `image` as a read fills them, then written back over it.
void fillAndWrite(Image &image, const PageImageFormat &format, const VERSION &model)
{
    PageValues values = InitialPageValues(model, 2);
    ImageToValues(ImageView(image), format, model, values);
    LinkRuleRunner(model, values).applyAll();
    checkValues(model, values);
    ValuesToImage(ImageSpan(image), format, model, values);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const QList<ShippedModel> &models = ShippedModels();
    const ShippedModel &shipped = models[in.byte() % models.size()];
    const PageImageFormat format = formatOf(shipped, in.byte());
    const QByteArray bytes = in.bytes(kImageSize);
    Image image{};
    std::copy(bytes.begin(), bytes.end(), image.begin());

    fillAndWrite(image, format, *shipped.model);
    const Image once = image;
    fillAndWrite(image, format, *shipped.model);
    check(image == once);
    return 0;
}
