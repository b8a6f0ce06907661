#pragma once
// A message for the user before it is put in the user's language. Code below the window says
// what happened with one of these; the window looks its text up in lang.ini ([common], under
// the language's prefix and `key`) and shows it. The English text stands in where lang.ini has
// no such key. A reason given by the system or a library (`detail`) follows the text as it is.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct UserText {
    QString key;
    QString english;
    QStringList args;            // the values of %1, %2 ... in order
    std::vector<UserText> inner; // put in the language too; the values after `args`
    QString detail;

    UserText() = default;
    UserText(const char *baseKey, const char *englishText, QStringList values = {}, QString reason = {})
        : key(QLatin1String(baseKey)), english(QString::fromUtf8(englishText)), args(std::move(values)),
          detail(std::move(reason))
    {
    }
    // A text that is in the user's language already, shown as it is.
    static UserText Verbatim(QString text)
    {
        UserText t;
        t.english = std::move(text);
        return t;
    }
    // The same text with another message as its next value.
    UserText with(UserText nested) &&
    {
        inner.push_back(std::move(nested));
        return std::move(*this);
    }

    bool isEmpty() const { return key.isEmpty() && english.isEmpty(); }

    // The text of a key in the user's language, `english` where there is none.
    using Lookup = std::function<QString(const QString &key, const QString &english)>;
    QString say(const Lookup &lookup) const;
    // The English text: for standard error and for callers without lang.ini.
    QString inEnglish() const;
};

// Several messages, in the order they arose.
using UserTexts = std::vector<UserText>;
