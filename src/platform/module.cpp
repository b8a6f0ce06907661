#include "platform/module.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>
#include <cstdio>
#include <dlfcn.h>
#include <link.h>

namespace
{

// The folder of the running program: modules lie beside it.
QString programFolder()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

// Where the process has `file` loaded already (linked by a build tool or a test), or nothing.
QString linkedPath(const QString &file)
{
    void *handle = dlopen(QFile::encodeName(file).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return {};
    link_map *map = nullptr;
    QString path;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map)
        path = QFile::decodeName(map->l_name);
    dlclose(handle);
    return path;
}

UserText missing(const QString &file, const QString &reason)
{
    return {"module_missing",
            "The program's part %1 cannot be loaded. Install the program again.",
            {file},
            reason};
}

// "org.quendral.Pdf/1.0.0" -> "1.0.0"; an id of some other kind is shown whole.
QString versionOf(const QString &iid, const QString &expected)
{
    const QString name = expected.section(QLatin1Char('/'), 0, 0) + QLatin1Char('/');
    return iid.startsWith(name) ? iid.mid(name.size()) : iid;
}

} // namespace

ModuleLoader::ModuleLoader(QString folder) : m_folder(std::move(folder)) {}

// Modules stay loaded for the life of the process: their objects may still be in use.
ModuleLoader::~ModuleLoader() = default;

QObject *ModuleLoader::load(const char *name, const char *iid, UserText *why)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_modules.find(name);
    if (found == m_modules.end()) {
        found = m_modules.emplace(name, open(name, iid)).first;
        // Said once here too: some callers have no message of their own for it.
        if (!found->second.root)
            std::fprintf(stderr, "quendral: %s\n", qPrintable(found->second.why.inEnglish()));
    }
    if (!found->second.root && why)
        *why = found->second.why;
    return found->second.root;
}

ModuleLoader::Loaded ModuleLoader::open(const std::string &name, const char *iid) const
{
    const QString file = QStringLiteral("libquendral_%1.so").arg(QString::fromStdString(name));
    QString path = m_folder + QLatin1Char('/') + file;
    if (!QFileInfo::exists(path)) {
        const QString linked = linkedPath(file);
        if (!linked.isEmpty())
            path = linked;
    }
    Loaded loaded;
    loaded.plugin = std::make_unique<QPluginLoader>(path);
    QPluginLoader &plugin = *loaded.plugin;
    // The id is read from the file: a module of another version is never run.
    const QString expected = QLatin1String(iid);
    const QString found = plugin.metaData().value(QLatin1String("IID")).toString();
    if (!QFileInfo::exists(path)) {
        loaded.why = missing(file, {});
    } else if (found.isEmpty()) {
        loaded.why = missing(file, plugin.errorString());
    } else if (found != expected) {
        loaded.why = {"module_version",
                      "The program's part %1 belongs to version %2 of the program, not to this version %3. "
                      "Install the program again.",
                      {file, versionOf(found, expected), versionOf(expected, expected)}};
    } else if (!plugin.load()) {
        loaded.why = missing(file, plugin.errorString());
    } else if (QObject *root = plugin.instance(); root && root->qt_metacast(iid)) {
        loaded.root = root;
    } else {
        loaded.why = missing(file, QStringLiteral("(%1 is not in it)").arg(expected));
    }
    return loaded;
}

ModuleLoader &ProgramModules()
{
    static ModuleLoader modules(programFolder());
    return modules;
}
