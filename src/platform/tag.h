#pragma once
// Controls and menu items tell shared handlers who they are by an integer tag.
#include <QObject>
#include <QVariant>

inline int Tag(const QObject *o)
{
    return o ? o->property("tag").toInt() : 0;
}
inline void SetTag(QObject *o, int tag)
{
    o->setProperty("tag", tag);
}
