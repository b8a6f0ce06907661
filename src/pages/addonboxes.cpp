/*
 * Turns the four add-on fields of an identification block into display text: FillAddonBoxes walks
 * the boxes in order, reads each number with AddonField and formats it with AddonBoxText using the
 * units of the matching parameter.
 */
#include "pages/addonboxes.h"

#include <QByteArray>

namespace
{
struct Field {
    int first, last;
};
constexpr Field kFields[kAddonBoxes] = {{1, 3}, {4, 6}, {7, 9}, {10, 15}};
} // namespace

std::optional<int> AddonField(const DeviceBlock &block, int box)
{
    if (box < 0 || box >= kAddonBoxes)
        return std::nullopt;
    QByteArray digits;
    // Digits are taken until the field's last byte or its first zero byte; a field that starts
    // with a zero byte gives empty text, which toInt rejects.
    for (int i = kFields[box].first; i <= kFields[box].last && block[size_t(i)] != 0; ++i)
        digits.append(char(block[size_t(i)]));
    bool ok = false;
    const int value = QString::fromLatin1(digits).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString AddonBoxText(int box, int value, const ITEM &item)
{
    const QString blank = QStringLiteral(" ");
    // Boxes 0 and 1 show Celsius and Fahrenheit: 25 gives "25 unit1 / 77.00 unit2".
    if (box < 2)
        return QString::number(value) + blank + item._unit1 + blank + QLatin1Char('/') + blank +
               QString::number(value * 1.8 + 32, 'f', 2) + blank + item._unit2;
    // Box 2 holds tenths: 123 shows as "12.30".
    if (box == 2)
        return QString::number(value * 0.1, 'f', 2) + blank + item._eunit;
    return QString::number(value) + blank + item._eunit;
}

void FillAddonBoxes(const VERSION &model, const DeviceBlock *block, PageValues &values)
{
    if (model.addon != 1)
        return;
    for (int b = 0; b < kAddonBoxes; ++b) {
        // The model's "max" is range-checked by the loader: no overflow here.
        const int k = model.max + b;
        PageValue *value = values.value(k);
        if (!value || !value->listed || value->mode != imDisplay)
            continue;
        const std::optional<int> field = block ? AddonField(*block, b) : std::optional<int>(0);
        if (!field)
            return;
        value->text = AddonBoxText(b, *field, model.items[size_t(k)]);
    }
}
