// Shared pieces of the picture generator: the grid reader and the registry of drawn pictures.
#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace artgen {

// Draws one picture; artDir lets a painter read grids it composes.
using Painter = std::function<std::optional<QImage>(const QString& artDir, QString* error)>;

bool registerPainter(const char* picture, Painter painter);
std::optional<QImage> readGrid(const QString& path, QString* error);

} // namespace artgen
