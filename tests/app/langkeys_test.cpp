// Every text the program looks up in lang.ini is there in the four interface languages, and
// the menu bar's access keys stay unique in each of them.
#include "app/captions.h"
#include "app/window/frminterface.h"
#include "platform/inifile.h"
#include "support/programfolder.h"
#include "ui_frminterface.h"

#include <QDirIterator>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace
{

const char *const kPrefixes[] = {"eng", "de", "cht", "jp"};

// The [common] base keys the sources look texts up with, each with its English text: the
// lookups with a text of their own (an empty default marks a text the program may go
// without), and the messages handed up as a key and an English text.
std::map<QString, QString> LookedUpKeys()
{
    const QRegularExpression lookup(QString::fromLatin1(
        R"re((?:CommonText|commonText|\btext)\(\s*QStringLiteral\("(\w+)"\),\s*(?:QStringLiteral|QLatin1String)\(\s*"((?:[^"\\]|\\.)*))re"));
    // A message: a key, then an English sentence (it has a blank). Escaped quotes belong to
    // the text: many model messages begin with a quoted key name.
    const QRegularExpression message(
        QString::fromLatin1(R"re((?:UserText\(|\{)\s*"([a-z]\w*)",\s*"((?:[^"\\]|\\.)* (?:[^"\\]|\\.)*))re"));
    std::map<QString, QString> keys;
    QDirIterator files(QStringLiteral(QUENDRAL_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        const QString source = QString::fromUtf8(f.readAll());
        for (const QRegularExpression *re : {&lookup, &message})
            for (auto m = re->globalMatch(source); m.hasNext();) {
                const auto hit = m.next();
                if (!hit.captured(2).isEmpty())
                    keys[hit.captured(1)] =
                        hit.captured(2).replace(QLatin1String("\\\""), QLatin1String("\""));
            }
    }
    // Keys composed at run time: the write and restore buttons' results.
    for (const char *key : {"setting_succ", "setting_fail", "default_succ", "default_fail"})
        keys[QLatin1String(key)] = QStringLiteral("(composed)");
    for (const FixedCaption &c : FixedCaptions())
        keys[QLatin1String(c.key)] = QLatin1String(c.def);
    return keys;
}

TEST(LanguageKeys, EveryTextLookedUpIsInAllFourLanguages)
{
    const IniFile ini(QStringLiteral(QUENDRAL_DATA_DIR "/lang.ini"));
    const std::map<QString, QString> keys = LookedUpKeys();
    ASSERT_GT(keys.size(), 150u); // the scan found the program's lookups
    QStringList missing;
    for (const auto &[key, english] : keys)
        for (const char *prefix : kPrefixes)
            if (ini.readString(QStringLiteral("common"), QLatin1String(prefix) + key, QString()).isEmpty())
                missing << QLatin1String(prefix) + key + QStringLiteral("  (") + english + QLatin1Char(')');
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " missing:\n" << missing.join('\n').toStdString();
}

// A placeholder of the English text is in every translation, so no value goes unshown.
TEST(LanguageKeys, TranslationsKeepThePlaceholders)
{
    const IniFile ini(QStringLiteral(QUENDRAL_DATA_DIR "/lang.ini"));
    const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    QStringList wrong;
    for (const auto &[key, english] : LookedUpKeys()) {
        const QString eng = ini.readString(QStringLiteral("common"), QStringLiteral("eng") + key, QString());
        for (auto m = placeholder.globalMatch(eng); m.hasNext();) {
            const QString p = m.next().captured();
            for (const char *prefix : kPrefixes)
                if (!ini.readString(QStringLiteral("common"), QLatin1String(prefix) + key, QString())
                         .contains(p))
                    wrong << QLatin1String(prefix) + key + QStringLiteral(" lacks ") + p;
        }
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join('\n').toStdString();
}

// An access letter written after a caption, as the Chinese and Japanese texts write it (はい(&Y)),
// is an upper-case letter in every text of lang.ini, as the menus and buttons show them.
TEST(LanguageKeys, AccessLettersAfterACaptionAreUpperCase)
{
    const IniFile ini(QStringLiteral(QUENDRAL_DATA_DIR "/lang.ini"));
    const QRegularExpression after(QStringLiteral(R"(\(&([A-Za-z])\))"));
    QStringList lower;
    int found = 0;
    for (const QString &section : ini.sections())
        for (const QString &key : ini.keys(section)) {
            const QString text = ini.readString(section, key, QString());
            for (auto m = after.globalMatch(text); m.hasNext();) {
                ++found;
                if (m.next().captured(1).front().isLower())
                    lower << section + QLatin1Char('/') + key + QLatin1Char('=') + text;
            }
        }
    EXPECT_GT(found, 20); // the Chinese and Japanese menus and buttons
    EXPECT_TRUE(lower.isEmpty()) << lower.join('\n').toStdString();
}

// Alt and a letter reach one menu, and one item within a menu, in every language.
TEST(LanguageKeys, AccessKeysAreUniqueOnEveryMenuLevel)
{
    ProgramFolder folder;
    auto w = std::make_unique<TfrmInterface>();
    for (QAction *language : {w->ui->English1, w->ui->German1, w->ui->Chinese1, w->ui->Japanese1}) {
        language->trigger();
        QList<QList<QAction *>> levels{w->menuBar()->actions()};
        for (QAction *top : w->menuBar()->actions())
            if (top->menu())
                levels << top->menu()->actions();
        for (const QList<QAction *> &level : levels) {
            std::map<int, QString> taken;
            for (QAction *a : level) {
                if (!a->isVisible() || a->isSeparator())
                    continue;
                const QKeySequence key = QKeySequence::mnemonic(a->text());
                if (key.isEmpty())
                    continue;
                const auto [at, fresh] = taken.emplace(key[0].toCombined(), a->text());
                EXPECT_TRUE(fresh) << language->objectName().toStdString() << ": \""
                                   << a->text().toStdString() << "\" and \"" << at->second.toStdString()
                                   << "\" share " << key.toString().toStdString();
            }
        }
    }
}

} // namespace
