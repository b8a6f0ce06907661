/*
 * Maps the thirty text slots of ITEM to their members and lang.ini key suffixes, and parses a
 * page's _group list. kSlots follows ITEM's declaration order, so slot n names the n-th text
 * member. slotMember and slotKey index kSlots directly, so callers must pass a slot from 0 to
 * kTextSlots-1.
 */
#include "pages/paramodel.h"

#include "platform/inifile.h"
#include "platform/textutils.h"

namespace
{
struct Slot {
    QString ITEM::*member;
    const char *key;
};
// The array is sized by kTextSlots, so adding more initializers than that fails to compile.
const Slot kSlots[ITEM::kTextSlots] = {
    {&ITEM::_chelp, "_chelp"},
    {&ITEM::_cname, "_cname"},
    {&ITEM::_cvalue, "_cvalue"},
    {&ITEM::_ehelp, "_ehelp"},
    {&ITEM::_ename, "_ename"},
    {&ITEM::_evalue, "_evalue"},
    {&ITEM::_dhelp, "_dhelp"},
    {&ITEM::_dname, "_dname"},
    {&ITEM::_dvalue, "_dvalue"},
    {&ITEM::_jhelp, "_jhelp"},
    {&ITEM::_jname, "_jname"},
    {&ITEM::_jvalue, "_jvalue"},
    {&ITEM::_min, "_min"},
    {&ITEM::_max, "_max"},
    {&ITEM::_link, "_link"},
    {&ITEM::_locklink, "_locklink"},
    {&ITEM::_minlink, "_minlink"},
    {&ITEM::_maxlink, "_maxlink"},
    {&ITEM::_cunit, "_cunit"},
    {&ITEM::_eunit, "_eunit"},
    {&ITEM::_dunit, "_dunit"},
    {&ITEM::_junit, "_junit"},
    {&ITEM::_unit1, "_unit1"},
    {&ITEM::_unit2, "_unit2"},
    {&ITEM::_mincustom, "_mincustom"},
    {&ITEM::_maxcustom, "_maxcustom"},
    {&ITEM::_cdetail, "_cdetail"},
    {&ITEM::_edetail, "_edetail"},
    {&ITEM::_ddetail, "_ddetail"},
    {&ITEM::_jdetail, "_jdetail"},
};
} // namespace

QString ITEM::*ITEM::slotMember(int slot)
{
    return kSlots[slot].member;
}

const char *ITEM::slotKey(int slot)
{
    return kSlots[slot].key;
}

QList<GroupEntry> ParseGroupList(const QString &group, int *bad)
{
    QList<GroupEntry> entries;
    int rejected = 0;
    for (const QString &text : SplitText(QStringLiteral(","), group, 0)) {
        GroupEntry e;
        // A lone "-" marks a group box and keeps index -1; any other entry must parse as an
        // integer. For example, "3,-,x,7" gives 3, a box and 7, with *bad set to 1.
        if (text == QLatin1String("-")) {
            e.groupBox = true;
        } else if (!IniFile::parseInteger(text, &e.index)) {
            ++rejected;
            continue;
        }
        entries.append(e);
    }
    // The count is written only when a pointer is given, and it counts just the entries left out.
    if (bad)
        *bad = rejected;
    return entries;
}
