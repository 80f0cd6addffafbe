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
        QString why;
        if (!library.load()) {
            why = library.errorString();
        } else if (auto entry = reinterpret_cast<TNetworkModuleEntry>(library.resolve(NetworkModuleEntry))) {
            return {entry(), {}};
        } else {
            // Another library in the module's place: Qt has no words for that, the loader's are these.
            why = QStringLiteral("%1: undefined symbol: %2").arg(library.fileName(), QLatin1String(NetworkModuleEntry));
        }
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
