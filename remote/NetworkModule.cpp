#include "NetworkModule.h"

#include <QCoreApplication>
#include <QLibrary>

namespace {

struct TLoadedModule {
    const TNetworkModule *Module = nullptr;
    QString Why;
};

// Installed beside the program's folder as Debian keeps a program's private libraries
// (/usr/bin and /usr/lib/korvane), and so in the build folder too; or in the program's own.
QStringList ModuleCandidates()
{
    const QString given = qEnvironmentVariable("KORVANE_NETWORK_MODULE");
    if (!given.isEmpty())
        return {given};
    const QString folder = QCoreApplication::applicationDirPath();
    const QString name = QStringLiteral("korvane-network");
    return {folder + QStringLiteral("/../lib/korvane/") + name, folder + QLatin1Char('/') + name};
}

TLoadedModule LoadModule()
{
    QString firstWhy;
    for (const QString &candidate : ModuleCandidates()) {
        // Never unloaded: the window's objects run its code until the program ends.
        QLibrary library(candidate);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        auto entry =
            library.load() ? reinterpret_cast<TNetworkModuleEntry>(library.resolve(NetworkModuleEntry)) : nullptr;
        if (entry)
            return {entry(), {}};
        const QString why = library.errorString();
        if (firstWhy.isEmpty())
            firstWhy = why;
    }
    return {nullptr, firstWhy};
}

} // namespace

const TNetworkModule *NetworkModule(QString *Why)
{
    static const TLoadedModule loaded = LoadModule();
    if (!loaded.Module && Why)
        *Why = loaded.Why;
    return loaded.Module;
}
