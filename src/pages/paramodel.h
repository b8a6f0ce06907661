#pragma once
// The parameter model of one device version, as its lang.ini section describes it.
// Readers index it directly (model.items[k]._mode); only the loader (modelloader.*) fills it.
#include "platform/texts.h"

#include <QList>
#include <QString>
#include <array>
#include <cstdint>

// Control kind of a parameter (value of "_mode"). Values outside 0..11 are shown as combos.
enum TItemMode {
    imCombo = 0,
    imComboInt = 1,
    imComboTenths = 2,
    imCurveBars = 3,
    imTableBars = 4,
    imTrackBar = 5,
    imTrackBar2 = 6,
    imHidden = 7,
    imTableGraph = 8,
    imCurveGraph = 9,
    imDisplay = 10,
    imComboChart = 11
};

constexpr int kMaxPages = 6;
constexpr int kMaxItems = 40;
constexpr int kMaxCurveNodes = 64;

// The profile ("site") row of a device that keeps numbered profiles.
struct TSite {
    bool _enabled = false;
    QString _cvalue;
    QString _evalue;
    QString _dvalue;
    QString _jvalue;
    QString _link;
    QString _chelp;
    QString _ehelp;
    QString _dhelp;
    QString _jhelp;
};

// One parameter page.
struct TTabPage {
    QString _cname;
    QString _cdetail;
    QString _ename;
    QString _edetail;
    QString _dname;
    QString _ddetail;
    QString _jname;
    QString _jdetail;
    QString _icon;
    QString _group;
};

// One parameter: thirty texts (the slot number is the position), then two integers.
struct ITEM {
    QString _chelp;
    QString _cname;
    QString _cvalue;
    QString _ehelp;
    QString _ename;
    QString _evalue;
    QString _dhelp;
    QString _dname;
    QString _dvalue;
    QString _jhelp;
    QString _jname;
    QString _jvalue;
    QString _min;
    QString _max;
    QString _link;
    QString _locklink;
    QString _minlink;
    QString _maxlink;
    QString _cunit;
    QString _eunit;
    QString _dunit;
    QString _junit;
    QString _unit1;
    QString _unit2;
    QString _mincustom;
    QString _maxcustom;
    QString _cdetail;
    QString _edetail;
    QString _ddetail;
    QString _jdetail;
    int32_t _mode = 0;
    int32_t _maxnode = 0;

    static constexpr int kTextSlots = 30;
    // Text member of a slot and its lang.ini key suffix ("_chelp" ...).
    static QString ITEM::*slotMember(int slot);
    static const char *slotKey(int slot);
};

struct VERSION {
    int32_t tab = 0;
    int32_t item = 0;
    int32_t max = 0;
    int32_t addon = 0;
    TSite site;
    std::array<TTabPage, kMaxPages> tabs;
    std::array<ITEM, kMaxItems> items;
};

// The variant of a model text for the interface language (the TUiLanguage values:
// 1 Chinese, 3 German, 4 Japanese, anything else English).
inline const QString &ByLanguage(int language, const QString &c, const QString &e, const QString &d,
                                 const QString &j)
{
    return Texts::Variant(TUiLanguage(language), c, e, d, j);
}

// Kinds that show an option combo (every kind outside 1..11 is shown as kind 0).
inline bool ModeHasCombo(int mode)
{
    return mode != imTrackBar && mode != imTrackBar2 && mode != imHidden && mode != imDisplay;
}
inline bool ModeIsCurve(int mode)
{
    return mode == imCurveBars || mode == imCurveGraph;
}
inline bool ModeIsTable(int mode)
{
    return mode == imTableBars || mode == imTableGraph;
}
inline bool ModeIsTrack(int mode)
{
    return mode == imTrackBar || mode == imTrackBar2;
}
inline bool ModeHasSpin(int mode)
{
    return mode == imComboInt || mode == imComboTenths;
}
// The kinds whose spin box or hex text follows the custom entry.
inline bool ModeHasCompanion(int mode)
{
    return ModeHasSpin(mode) || ModeIsCurve(mode) || ModeIsTable(mode);
}
// The kinds whose second control is enabled on the custom entry only (the chart's Show too).
inline bool ModeFollowsCustomEntry(int mode)
{
    return ModeHasCompanion(mode) || mode == imComboChart;
}

// One entry of a page's "_group" list.
struct GroupEntry {
    bool groupBox = false; // "-": a new group box
    int index = -1;        // the parameter index otherwise
};
// Splits a "_group" text at ","; entries that are neither "-" nor a whole number are left
// out and counted in *bad.
QList<GroupEntry> ParseGroupList(const QString &group, int *bad = nullptr);
