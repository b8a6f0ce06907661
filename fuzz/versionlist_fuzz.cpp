// The version list (version_control.xml, installed and online): whatever a list reads as, an
// install that records it writes a file that reads back the same.
#include "fuzzinput.h"
#include "tools/versionlist.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

// The whole input is the XML text; a list that parses must keep its lookups and survive a round
// trip, and any input must load from a file without a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray xml(reinterpret_cast<const char *>(data), qsizetype(size));
    VersionList list;
    QString error;
    if (ParseVersionList(xml, &list, &error)) {
        // Every node read must be found again by its name, and each of its children by its key.
        for (const VersionElement &node : list.nodes) {
            if (list.element(node.name) == nullptr)
                std::abort();
            for (const auto &child : node.children) {
                bool found = false;
                node.child(child.first, &found);
                if (!found)
                    std::abort();
            }
        }
        // Serialized and parsed again, the list must give the same number of nodes, with the same
        // names and children in the same order.
        VersionList again;
        if (!ParseVersionList(SerializeVersionList(list), &again, &error) ||
            again.nodes.size() != list.nodes.size())
            std::abort();
        for (qsizetype n = 0; n < list.nodes.size(); ++n)
            if (again.nodes[n].name != list.nodes[n].name ||
                again.nodes[n].children != list.nodes[n].children)
                std::abort();
    }

    // Runs whether or not the parse succeeded; list may still hold the nodes parsed above, and the
    // load's result is ignored.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("version_control.xml"));
    {
        // The file is closed when the block ends, before LoadLocalVersions reads it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(xml);
    }
    QString program, database;
    LoadLocalVersions(path, &list, &program, &database, &error);
    return 0;
}
