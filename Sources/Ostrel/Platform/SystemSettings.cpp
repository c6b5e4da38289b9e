// Finds and opens the desktop's settings application; finding none does nothing.
#include "Platform/SystemSettings.h"

#include <QProcess>
#include <QStandardPaths>

namespace {
// Built on first use, so there is a service even if setShared() was never called.
std::shared_ptr<SystemSettings>& installed()
{
    static std::shared_ptr<SystemSettings> service = std::make_shared<SystemSettings>();
    return service;
}
} // namespace

QStringList SystemSettings::candidates()
{
    return { QStringLiteral("gnome-control-center"), QStringLiteral("systemsettings") };
}

std::optional<QString> SystemSettings::locate() const
{
    for (const QString& name : candidates()) {
        // Searches PATH and yields an empty string when nothing executable is found; the first
        // candidate present wins.
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return std::nullopt;
}

void SystemSettings::launch(const QString& program)
{
    QProcess::startDetached(program, {});
}

void SystemSettings::open()
{
    // Both steps are virtual, so a substitute service controls what is found and what is started.
    if (const auto program = locate())
        launch(*program);
}

SystemSettings& SystemSettings::shared()
{
    // The reference does not keep the service alive: setShared() may destroy it, so fetch it anew
    // for each use.
    return *installed();
}

void SystemSettings::setShared(std::shared_ptr<SystemSettings> settings)
{
    installed() = settings ? std::move(settings) : std::make_shared<SystemSettings>();
}
