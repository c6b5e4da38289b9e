// Finds "Ostrel_Ostrel.bundle" and the pictures in its folders "DuckHunt/", "Western/", "Pimlox/".
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class ResourceBundle
{
public:
    static constexpr const char* bundleName = "Ostrel_Ostrel.bundle";
    // The copy compiled into the program; always present.
    static constexpr const char* compiledIn = ":/Ostrel_Ostrel.bundle";

    // `resourcesDirectory` is where an installation keeps its own loose pictures (checked first,
    // file by file); the bundle is the first of `candidates` (directories that may hold
    // "Ostrel_Ostrel.bundle") that exists, else the compiled-in copy.
    ResourceBundle(QString resourcesDirectory, QStringList candidates);

    // The program's bundle: beside the program, else under share/pimlox/, else compiled in.
    static ResourceBundle& shared();

    // The location of picture `name` (without extension) in `folder`, or none.
    [[nodiscard]] std::optional<QString> location(
        const QString& folder, const QString& name, const QString& extension = QStringLiteral("png"));
    // The bundle directory in use, located once on first need.
    [[nodiscard]] const QString& root();

private:
    QString m_resourcesDirectory;
    QStringList m_candidates;
    std::optional<QString> m_root;
};
