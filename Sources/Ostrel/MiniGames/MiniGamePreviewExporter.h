// Writes the mini-game previews and their catalog into a directory (placeholder until the arcade exists).
#pragma once

#include <QString>

#include <stdexcept>
#include <string>

class MiniGamePreviewExporter
{
public:
    // A failed export, carrying the text shown after "Arcade preview export failed: ".
    class ExportError : public std::runtime_error
    {
    public:
        explicit ExportError(const std::string& message)
            : std::runtime_error(message)
        { }
    };

    // Creates `directory` with any missing parents and writes "catalog.json" into it; throws
    // ExportError on the first failure. Runs on the calling thread and needs no window.
    static void exportTo(const QString& directory);
};
