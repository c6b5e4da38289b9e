// Writes the mini-game previews and their catalog into a directory (placeholder until the arcade exists).
#include "MiniGames/MiniGamePreviewExporter.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

void MiniGamePreviewExporter::exportTo(const QString& directory)
{
    const QString path = QFileInfo(directory).absoluteFilePath();
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        throw ExportError("The directory \"" + path.toStdString() + "\" could not be created.");
    QSaveFile catalog(QDir(path).filePath(QStringLiteral("catalog.json")));
    if (!catalog.open(QIODevice::WriteOnly) || catalog.write("[]") != 2 || !catalog.commit())
        throw ExportError("The file \"catalog.json\" could not be written in \"" + path.toStdString() + "\".");
}
