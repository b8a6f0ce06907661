/*
 * Renders a message: the lookup's text for its key, or the English text when there is no key or no
 * lookup. Plain values and then rendered nested messages fill its markers, and any detail follows
 * after a space.
 */
#include "platform/usertext.h"

QString UserText::say(const Lookup &lookup) const
{
    QString text = key.isEmpty() || !lookup ? english : lookup(key, english);
    // All values at once, so that a value holding "%1" is not filled in again.
    QStringList values = args;
    for (const UserText &nested : inner)
        values << nested.say(lookup);
    switch (values.size()) {
    case 0:
        break;
    case 1:
        text = text.arg(values[0]);
        break;
    case 2:
        text = text.arg(values[0], values[1]);
        break;
    case 3:
        text = text.arg(values[0], values[1], values[2]);
        break;
    default:
        // Each value after the fourth fills the lowest marker still left, for example %5.
        text = text.arg(values[0], values[1], values[2], values[3]);
        for (qsizetype i = 4; i < values.size(); ++i)
            text = text.arg(values[i]);
        break;
    }
    if (!detail.isEmpty())
        text += QLatin1Char(' ') + detail;
    return text;
}

QString UserText::inEnglish() const
{
    return say({});
}
