// A settings file chosen by the user, imported into the pages of a shipped model: an accepted
// file sets only what the pages can show, and the pages it leaves export a file that imports
// again without a change.
#include "fuzzinput.h"
#include "pages/linkrules.h"
#include "platform/textutils.h"
#include "shippedmodels.h"
#include "tools/settingsfile.h"

#include <cstdlib>

namespace
{

void check(bool ok)
{
    if (!ok)
        std::abort();
}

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const QList<ShippedModel> &models = ShippedModels();
    const ShippedModel &shipped = models[in.byte() % models.size()];
    const int language = 1 + in.byte() % 4;
    const VERSION &model = *shipped.model;
    PageValues values = InitialPageValues(model, language);
    LinkRuleRunner(model, values).applyAll();

    SettingsImport import;
    UserText why;
    if (ParseSettingsImport(model, values, in.rest(), shipped.identity, &import, &why) !=
        SettingsImportError::None)
        return 0;
    if (import.name)
        check(ProfileNameFits(*import.name));
    for (const SettingsImportEntry &e : import.entries)
        checkEntry(model, values, e);

    ApplySettingsImport(model, values, import);
    const QByteArray exported = SettingsExportText(model, values, shipped.identity, SettingsReportTexts{});
    SettingsImport again;
    check(ParseSettingsImport(model, values, exported, shipped.identity, &again, &why) ==
          SettingsImportError::None);
    check(ApplySettingsImport(model, values, again) == 0);
    return 0;
}
