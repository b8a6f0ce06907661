// Which entries a database package may hold: the databases, their lists, lang.ini, help
// pages and pictures, and nothing that the program or Qt would run.
#include "tools/databasepackage.h"

#include <gtest/gtest.h>

namespace
{

TEST(DatabasePackageEntries, OnlyTheKindsOfFileADatabasePackageNeeds)
{
    const std::pair<const char *, bool> cases[] = {
        {"airplane_settings.db3", true},
        {"_settings.db3", true},
        {"airplane_version_control.ini", true},
        {"version_control.xml", true},
        {"lang.ini", true},
        {"help", true},
        {"help/help_en.html", true},
        {"help/pictures/a.png", true},
        {"images", true},
        {"images/logo.png", true},
        {"imageformats", false},
        {"imageformats/libqevil.so", false},
        {"platforms/libqxcb.so", false},
        {"qt.conf", false},
        {"quendral", false},
        {"quendral-boxsim", false},
        {"libquendral.so", false},
        {"db/airplane_settings.db3", false},
        {"Help/x.html", false},
        {"LANG.INI", false},
        {"airplane_settings.db3.so", false},
        {"helpers/x", false},
        {"imagesx", false},
    };
    for (const auto &[name, allowed] : cases)
        EXPECT_EQ(IsDatabasePackageEntry(QString::fromUtf8(name)), allowed) << name;
}

} // namespace
