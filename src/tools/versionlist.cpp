/*
 * Holds a two-level XML list as ordered name/text pairs and moves it between bytes and memory. A
 * VersionList keeps the root's child elements, and each VersionElement keeps its text children,
 * found and set by the first matching name. SerializeVersionList writes the elements under a root
 * named VersionControl. ParseVersionList reads them back by nesting depth without checking the
 * root's name. LoadLocalVersions parses a file and accepts it only when Software and Database each
 * carry a Version child.
 */
#include "tools/versionlist.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// With duplicate names the first one wins; found is the only way to tell a missing child from one
// whose text is empty.
QString VersionElement::child(const QString &childName, bool *found) const
{
    for (const auto &c : children)
        if (c.first == childName) {
            if (found)
                *found = true;
            return c.second;
        }
    if (found)
        *found = false;
    return QString();
}

void VersionElement::setChild(const QString &childName, const QString &text)
{
    for (auto &c : children)
        if (c.first == childName) {
            c.second = text;
            return;
        }
    children.append({childName, text});
}

// The pointer points into nodes, so it is only good until nodes is next changed.
const VersionElement *VersionList::element(const QString &name) const
{
    for (const VersionElement &e : nodes)
        if (e.name == name)
            return &e;
    return nullptr;
}

VersionElement *VersionList::element(const QString &name)
{
    for (VersionElement &e : nodes)
        if (e.name == name)
            return &e;
    return nullptr;
}

QByteArray SerializeVersionList(const VersionList &list)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("VersionControl"));
    for (const VersionElement &e : list.nodes) {
        writer.writeStartElement(e.name);
        for (const auto &[name, text] : e.children) {
            writer.writeStartElement(name);
            // A carriage return written as it is would read back as a line feed.
            const QStringList parts = text.split(QLatin1Char('\r'));
            // For "a\rb" the parts are "a" and "b", written as a, the reference &#13; and b; text
            // without a carriage return gives one part and no reference.
            for (qsizetype i = 0; i < parts.size(); ++i) {
                if (i > 0)
                    writer.writeEntityReference(QStringLiteral("#13"));
                writer.writeCharacters(parts[i]);
            }
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    writer.writeEndDocument();
    return xml;
}

bool ParseVersionList(const QByteArray &xml, VersionList *out, QString *error)
{
    VersionList list;
    QXmlStreamReader reader(xml);
    // Depth 1 is the root, 2 an element of the list and 3 a text child; elements and text deeper
    // down are ignored.
    int depth = 0;
    VersionElement *current = nullptr;
    QString childName;
    QString childText;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            if (depth == 2) {
                list.nodes.append(VersionElement{reader.name().toString(), {}});
                // current stays valid because nothing else is appended to nodes before the next
                // depth-2 element resets it.
                current = &list.nodes.last();
            } else if (depth == 3) {
                childName = reader.name().toString();
                childText.clear();
            }
        } else if (reader.isCharacters() && depth == 3) {
            // The text of one child can arrive as several character tokens, so they are joined.
            childText += reader.text();
        } else if (reader.isEndElement()) {
            if (depth == 3 && current)
                current->children.append({childName, childText.trimmed()});
            --depth;
        }
    }
    if (reader.hasError()) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString());
        return false;
    }
    // Empty or whitespace-only input that raised no reader error is still refused, so it never
    // yields an empty list.
    if (list.nodes.isEmpty() && depth == 0 && xml.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("the document is empty");
        return false;
    }
    *out = std::move(list);
    return true;
}

// Unlike ParseVersionList, error is written without a null check, so callers must pass one.
bool LoadLocalVersions(const QString &path, VersionList *list, QString *programVersion,
                       QString *databaseVersion, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    VersionList parsed;
    QString why;
    if (!ParseVersionList(file.readAll(), &parsed, &why)) {
        *error = QStringLiteral("%1 is not a valid version list (%2)").arg(path, why);
        return false;
    }
    bool hasProgram = false, hasDatabase = false;
    const VersionElement *software = parsed.element(QStringLiteral("Software"));
    const VersionElement *database = parsed.element(QStringLiteral("Database"));
    const QString program = software ? software->child(QStringLiteral("Version"), &hasProgram) : QString();
    const QString db = database ? database->child(QStringLiteral("Version"), &hasDatabase) : QString();
    // An empty Version text still passes; only a missing Software, Database or Version child
    // fails, and then none of the outputs is written.
    if (!hasProgram || !hasDatabase) {
        *error = QStringLiteral("%1 lacks the Software and Database versions").arg(path);
        return false;
    }
    *list = std::move(parsed);
    *programVersion = program;
    *databaseVersion = db;
    return true;
}
