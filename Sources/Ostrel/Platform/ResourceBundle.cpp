// Finds "Ostrel_Ostrel.bundle" and the pictures in its folders "DuckHunt/", "Western/", "Pimlox/".
#include "Platform/ResourceBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <utility>

// The compiled-in pictures live in a static library, where nothing else would keep their
// registration from being dropped by the linker.
static void registerCompiledInBundle()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(ostrel_bundle);
        return true;
    }();
    (void)done;
}

ResourceBundle::ResourceBundle(QString resourcesDirectory, QStringList candidates)
    : m_resourcesDirectory(std::move(resourcesDirectory))
    , m_candidates(std::move(candidates))
{
    registerCompiledInBundle();
}

ResourceBundle& ResourceBundle::shared()
{
    static ResourceBundle bundle = [] {
        const QString programDir
            = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
        const QString installed = QDir::cleanPath(programDir + QStringLiteral("/../share/pimlox"));
        return ResourceBundle(programDir, { programDir, installed });
    }();
    return bundle;
}

const QString& ResourceBundle::root()
{
    if (!m_root) {
        for (const QString& dir : std::as_const(m_candidates)) {
            if (dir.isEmpty())
                continue;
            const QString path = dir + QLatin1Char('/') + QLatin1String(bundleName);
            if (QFileInfo(path).isDir()) {
                m_root = path;
                break;
            }
        }
        // The compiled-in copy means the bundle is always found.
        if (!m_root)
            m_root = QString::fromLatin1(compiledIn);
    }
    return *m_root;
}

std::optional<QString> ResourceBundle::location(const QString& folder, const QString& name, const QString& extension)
{
    const QString relative = folder + QLatin1Char('/') + name + QLatin1Char('.') + extension;
    if (!m_resourcesDirectory.isEmpty()) {
        const QString loose
            = m_resourcesDirectory + QLatin1Char('/') + QLatin1String(bundleName) + QLatin1Char('/') + relative;
        // Only existence matters here, not whether the file can be read.
        if (QFileInfo::exists(loose))
            return loose;
    }
    const QString inBundle = root() + QLatin1Char('/') + relative;
    if (QFileInfo::exists(inBundle))
        return inBundle;
    return std::nullopt;
}
