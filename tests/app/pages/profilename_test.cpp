// The profile name box takes what the controller's 15-byte name field can hold and nothing
// else: at most 15 characters, each one byte of Western European text. What does not fit is
// refused where it is typed or pasted, with a hint, and never replaces what is there.
#include "pageswindow.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>
#include <gtest/gtest.h>

namespace
{

const char *const kHint = "A profile name holds at most 15 characters, Western European letters only.";

void press(QLineEdit *box, int key, const QString &text = QString(),
           Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(box, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(box, &up);
}

// One key per character, as the keyboard types them.
void type(QLineEdit *box, const QString &text)
{
    for (QChar c : text)
        press(box, c.toUpper().unicode(), QString(c));
}

// What an input method (Chinese, Japanese) hands over when the user confirms a word.
void compose(QLineEdit *box, const QString &text)
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
}

void paste(QLineEdit *box, const QString &text)
{
    QApplication::clipboard()->setText(text);
    press(box, Qt::Key_V, QString(), Qt::ControlModifier);
}

// Closes a hint still showing (a tool tip otherwise fades out on a timer).
void dismissHint()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel"))
            top->hide();
}

TEST(ProfileName, OnlyWhatTheFieldHoldsGoesIn)
{
    PagesWindow p;
    p.start();
    p.w->show();
    p.showDemo("LAYOUT");
    auto *name = p.control<QLineEdit>("eName");
    ASSERT_NE(name, nullptr);
    const struct {
        const char *before;
        std::function<void(QLineEdit *)> act;
        const char *after; // UTF-8
        bool hint;
    } cases[] = {
        {"ABCDEFGHIJKLMNO", [](QLineEdit *b) { press(b, Qt::Key_Left); }, "ABCDEFGHIJKLMNO", false},
        {"ABCDEFGHIJKLMNO", [](QLineEdit *b) { press(b, Qt::Key_Shift); }, "ABCDEFGHIJKLMNO", false},
        {"ABCDEFGHIJKLMNO", [](QLineEdit *b) { type(b, "Z"); }, "ABCDEFGHIJKLMNO", true},
        {"ABCDEFGHIJKLMNO", [](QLineEdit *b) { press(b, Qt::Key_Backspace); }, "ABCDEFGHIJKLMN", false},
        {"", [](QLineEdit *b) { type(b, "My Trex 450 Pro 3D setup"); }, "My Trex 450 Pro", true},
        {"ABC", [](QLineEdit *b) { type(b, "D"); }, "ABCD", false},
        {"Heli ", [](QLineEdit *b) { type(b, QString::fromUtf8("Café ½")); }, "Heli Café ½", false},
        {"Heli ", [](QLineEdit *b) { type(b, QString::fromUtf8("Ω")); }, "Heli ", true},
        {"Heli ", [](QLineEdit *b) { compose(b, QString::fromUtf8("直升机")); }, "Heli ", true},
        {"Heli ", [](QLineEdit *b) { compose(b, QString::fromUtf8("ヘリ")); }, "Heli ", true},
        {"Heli ", [](QLineEdit *b) { paste(b, QString::fromUtf8("Ärger €")); }, "Heli ", true},
        {"Heli ", [](QLineEdit *b) { paste(b, QString::fromUtf8("Ärger")); }, "Heli Ärger", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        dismissHint();
        name->setText(QString::fromUtf8(c.before));
        name->setCursorPosition(name->text().size());
        c.act(name);
        EXPECT_EQ(name->text().toStdString(), c.after);
        EXPECT_EQ(p.w->pages().pageValues().profileName.toStdString(), c.after);
        EXPECT_EQ(QToolTip::isVisible() && QToolTip::text() == QLatin1String(kHint), c.hint);
    }
}

// The hint speaks the interface language chosen in the menu.
TEST(ProfileName, TheHintIsInTheUsersLanguage)
{
    PagesWindow p;
    p.start();
    p.w->show();
    p.w->ui->German1->trigger();
    p.showDemo("LAYOUT");
    auto *name = p.control<QLineEdit>("eName");
    ASSERT_NE(name, nullptr);
    dismissHint();
    name->setText(QStringLiteral("Heli "));
    name->setCursorPosition(name->text().size());
    type(name, QString::fromUtf8("Ω"));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text().toStdString(),
              "Ein Profilname hat höchstens 15 Zeichen, nur westeuropäische Buchstaben.");
}

} // namespace
