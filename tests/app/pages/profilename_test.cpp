// The profile name box keeps names to the 15 characters of their field without losing
// characters on keys that type nothing.
#include "pageswindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace
{

TEST(ProfileName, FifteenCharactersAtMost)
{
    PagesWindow p;
    p.start();
    p.showDemo("LAYOUT");
    auto *name = p.control<QLineEdit>("eName");
    ASSERT_NE(name, nullptr);
    struct {
        Qt::Key key;
        const char *typed;
        const char *after;
    } cases[] = {
        {Qt::Key_Left, "", "ABCDEFGHIJKLMNO"}, // moving the cursor keeps the name
        {Qt::Key_Shift, "", "ABCDEFGHIJKLMNO"},
        {Qt::Key_Z, "Z", "ABCDEFGHIJKLMNZ"},       // a typed character replaces the 15th
        {Qt::Key_Backspace, "", "ABCDEFGHIJKLMN"}, // deleting still deletes one
    };
    for (const auto &c : cases) {
        name->setText("ABCDEFGHIJKLMNO");
        name->setCursorPosition(15);
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, QString::fromLatin1(c.typed));
        QCoreApplication::sendEvent(name, &press);
        EXPECT_EQ(name->text(), c.after) << c.key;
    }
    name->setText("ABC");
    name->setCursorPosition(3);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, "D");
    QCoreApplication::sendEvent(name, &press);
    EXPECT_EQ(name->text(), "ABCD");
}

} // namespace
