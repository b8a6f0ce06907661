/*
 * Builds EditorTexts from lang.ini. Each field's English value is passed as the lookup's default,
 * so a key that is missing keeps its English text. With an empty lookup every default is returned
 * and `common` stays empty. Keys are paired with member pointers, so a new text needs one field
 * and one row.
 */
#include "app/dialogs/editortexts.h"

EditorTexts ReadEditorTexts(const CommonTextLookup &common)
{
    EditorTexts t;
    if (!common)
        return t;
    t.common = common;
    const struct {
        const char *key;
        QString EditorTexts::*text;
    } keys[] = {
        {"GraphCaption", &EditorTexts::graphCaption},
        {"AdjustCaption", &EditorTexts::adjustCaption},
        {"btn_Init", &EditorTexts::init},
        {"btn_Ok", &EditorTexts::ok},
        {"btn_Cancel", &EditorTexts::cancel},
        {"btn_liner", &EditorTexts::linear},
        {"CurveNoRpm", &EditorTexts::noRpmRange},
        {"CurveRpmNotRising", &EditorTexts::rpmRangeNotRising},
        {"GraphKeys", &EditorTexts::graphKeys},
        {"SpeedCaption", &EditorTexts::speedCaption},
        {"ChartTitle", &EditorTexts::chartTitle},
        {"ChartLeft", &EditorTexts::chartLeft},
        {"ChartRight", &EditorTexts::chartRight},
        {"btn_Exit", &EditorTexts::exit},
        {"GearRadio", &EditorTexts::gearRadio},
        {"MotorPloes", &EditorTexts::motorPloes},
        {"Throttle", &EditorTexts::throttle},
        {"Rpm", &EditorTexts::rpm},
        {"PropRPM", &EditorTexts::propRpm},
        {"ChartBadInput", &EditorTexts::chartBadInput},
    };
    // `t.*k.text` is the field the row names, read as the default and written back with the
    // looked-up text.
    for (const auto &k : keys)
        t.*k.text = common(QString::fromLatin1(k.key), t.*k.text);
    return t;
}
