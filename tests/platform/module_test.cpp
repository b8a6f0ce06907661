// Modules are plugins whose interface id carries the program's version: a module that another
// version of the program built is refused before any of its code runs, a missing one is said
// to be missing, and one of this version is loaded and works.
#include "platform/cryptomodule.h"
#include "platform/module.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

QByteArray mappedFiles()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

TEST(Modules, AModuleOfAnotherProgramVersionIsRefusedUnrun)
{
    ModuleLoader loader(QStringLiteral(QUENDRAL_OTHER_VERSION_DIR));
    for (int ask = 0; ask < 2; ++ask) {
        UserText why;
        EXPECT_EQ(loader.api<CryptoModule>("crypto", &why), nullptr);
        EXPECT_EQ(why.key, "module_version");
        EXPECT_EQ(why.args, QStringList({"libquendral_crypto.so", "0.9.0", QUENDRAL_VERSION}));
        EXPECT_EQ(why.inEnglish().toStdString(),
                  "The program's part libquendral_crypto.so belongs to version 0.9.0 of the program, "
                  "not to this version " QUENDRAL_VERSION ". Install the program again.");
    }
    EXPECT_FALSE(mappedFiles().contains(QUENDRAL_OTHER_VERSION_DIR));
}

TEST(Modules, AMissingModuleIsSaidToBeMissing)
{
    QTemporaryDir empty;
    ModuleLoader loader(empty.path());
    UserText why;
    EXPECT_EQ(loader.api<CryptoModule>("nosuch", &why), nullptr);
    EXPECT_EQ(why.key, "module_missing");
    EXPECT_EQ(why.inEnglish().toStdString(),
              "The program's part libquendral_nosuch.so cannot be loaded. Install the program again.");
}

TEST(Modules, AModuleOfThisVersionIsLoadedOnceAndWorks)
{
    ModuleLoader loader(QStringLiteral(QUENDRAL_BIN_DIR));
    UserText why;
    const CryptoModule *crypto = loader.api<CryptoModule>("crypto", &why);
    ASSERT_NE(crypto, nullptr) << why.inEnglish().toStdString();
    EXPECT_EQ(loader.api<CryptoModule>("crypto", &why), crypto);
    // The MD5 test suite's "abc".
    EXPECT_EQ(crypto->hashToHex("md5", "abc"), "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
