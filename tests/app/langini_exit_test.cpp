// lang.ini at the end of a run: only the keys the program writes change, byte for byte.
#include "app/window/frminterface.h"
#include "support/programfolder.h"
#include "ui_frminterface.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{

TEST(LangIniAtExit, ChangesOnlyTheLanguageKey)
{
    ProgramFolder folder;
    // A comment in another editor's encoding and a line of its own spacing.
    const QByteArray shipped = folder.read("lang.ini");
    QByteArray edited = "; \xE4nderungen von Hand\r\n" + shipped;
    edited.replace("\r\nlang=2\r\n", "\r\nlang = 2\r\n");
    ASSERT_NE(edited.indexOf("lang = 2"), -1);
    folder.write("lang.ini", edited);
    {
        auto w = std::make_unique<TfrmInterface>();
        w->ui->German1->trigger();
        w->ui->Exit1->trigger();
    }
    QByteArray expected = edited;
    expected.replace("\r\nlang = 2\r\n", "\r\nlang = 3\r\n");
    EXPECT_EQ(folder.read("lang.ini"), expected);
}

TEST(LangIniAtExit, NothingIsWrittenWhenNothingChanged)
{
    ProgramFolder folder;
    {
        auto w = std::make_unique<TfrmInterface>();
        // Edited by hand while the program runs: an exit without changes leaves it so.
        folder.write("lang.ini", "[common]\r\nlang=4\r\n");
        w->ui->Exit1->trigger();
    }
    EXPECT_EQ(folder.read("lang.ini"), "[common]\r\nlang=4\r\n");
}

} // namespace
