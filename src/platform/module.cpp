#include "platform/module.h"

#include <QFileInfo>
#include <cstdio>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>

namespace
{

struct Loaded {
    void *entry = nullptr;
    QString error;
};

// The folder of the running program: modules lie beside it.
QString programFolder()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

Loaded load(const std::string &name)
{
    const std::string file = "libquendral_" + name + ".so";
    const std::string symbol = "quendral_" + name + "_api";
    // A program that links the module itself (a build tool, a test) has it loaded already.
    void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        handle =
            dlopen(QFile::encodeName(programFolder() + QLatin1Char('/')).append(file.c_str()).constData(),
                   RTLD_NOW | RTLD_LOCAL);
    Loaded loaded;
    if (handle)
        loaded.entry = dlsym(handle, symbol.c_str());
    if (!loaded.entry) {
        loaded.error =
            QStringLiteral("The program's part %1 cannot be loaded (%2). Install the program again.")
                .arg(QString::fromStdString(file), QString::fromLocal8Bit(dlerror()));
        // Said once here too: some callers have no message of their own for it.
        std::fprintf(stderr, "quendral: %s\n", qPrintable(loaded.error));
    }
    return loaded;
}

} // namespace

void *ModuleEntry(const char *name, QString *error)
{
    static std::mutex mutex;
    static std::map<std::string, Loaded> modules;
    const std::lock_guard<std::mutex> lock(mutex);
    auto found = modules.find(name);
    if (found == modules.end())
        found = modules.emplace(name, load(name)).first;
    if (!found->second.entry && error)
        *error = found->second.error;
    return found->second.entry;
}
