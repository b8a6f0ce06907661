#pragma once
// The version list format (version_control.xml, local and online): a root element whose
// children ("Software", "Database") hold text elements ("Version", "Url", "ReadmeEn" ...).
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

struct VersionElement {
    QString name;
    QList<QPair<QString, QString>> children; // child element name -> its text, in file order
    // Text of the first child of that name; *found tells whether there was one.
    QString child(const QString &childName, bool *found = nullptr) const;
    // Sets the text of the first child of that name, adding the child when there is none.
    void setChild(const QString &childName, const QString &text);
};

struct VersionList {
    QList<VersionElement> nodes; // the root's child elements, in file order
    // First root child of that name, or nullptr.
    const VersionElement *element(const QString &name) const;
    VersionElement *element(const QString &name);
};

// Parses a version list; false with a message in *error for text that is no XML.
bool ParseVersionList(const QByteArray &xml, VersionList *out, QString *error);
// The list as a document (UTF-8, root "VersionControl") that ParseVersionList reads back the same.
QByteArray SerializeVersionList(const VersionList &list);
// Loads the installed versions: "Version" under "Software" and under "Database" are required.
bool LoadLocalVersions(const QString &path, VersionList *list, QString *programVersion,
                       QString *databaseVersion, QString *error);
