#pragma once
// Parts the first window does not need (network, zip packages, ciphers, PDF, the RPM chart)
// are built as modules beside the program (libquendral_<name>.so) and loaded when first used:
// the libraries they link are then not mapped at start. Each module exports one entry,
// quendral_<name>_api(), that hands out its interface.
#include <QString>

// The address of module `name`'s entry; nullptr with the reason in *error when the module
// cannot be loaded. A module once loaded stays; a failure is not tried again.
void *ModuleEntry(const char *name, QString *error);

// The interface of module `name`, through its entry.
template <typename Api> Api *ModuleApi(const char *name, QString *error)
{
    using Entry = Api *(*)();
    void *entry = ModuleEntry(name, error);
    return entry ? reinterpret_cast<Entry>(entry)() : nullptr;
}
