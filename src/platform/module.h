#pragma once
// Parts the first window does not need (network, zip packages, ciphers, PDF, the RPM chart)
// are Qt plugins beside the program (libquendral_<name>.so), loaded when first used: the
// libraries they link are then not mapped at start. Each interface id carries the program's
// version ("org.quendral.Crypto/1.0.0"), so a module left behind by another version of the
// program is refused before any of its code runs.
#include "platform/usertext.h"

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class QPluginLoader;

class ModuleLoader
{
public:
    // Modules are looked for in `folder`; one that is not there but that the process links
    // already (a build tool, a test) is taken from where it was loaded.
    explicit ModuleLoader(QString folder);
    ~ModuleLoader();
    ModuleLoader(const ModuleLoader &) = delete;
    ModuleLoader &operator=(const ModuleLoader &) = delete;

    // The interface of module `name`; nullptr with the reason in *why when the module is
    // missing, broken or of another version. A module once loaded stays; a failure is not
    // tried again.
    template <typename Api> Api *api(const char *name, UserText *why)
    {
        return qobject_cast<Api *>(load(name, qobject_interface_iid<Api *>(), why));
    }

private:
    struct Loaded {
        std::unique_ptr<QPluginLoader> plugin;
        QObject *root = nullptr;
        UserText why;
    };
    QObject *load(const char *name, const char *iid, UserText *why);
    Loaded open(const std::string &name, const char *iid) const;

    QString m_folder;
    std::mutex m_mutex;
    std::map<std::string, Loaded> m_modules;
};

// The modules beside the running program.
ModuleLoader &ProgramModules();

template <typename Api> Api *ModuleApi(const char *name, UserText *why)
{
    return ProgramModules().api<Api>(name, why);
}
