// Turns the art sources into the bundle's PNG pictures: text grids, or drawing code by name.
#include "ArtGen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextStream>

#include <cstdio>
#include <map>

namespace artgen {

// Builds the PNG pictures named on the command line. For each name, main looks for a painter in a
// registry and, if there is none, parses a text grid from the art folder; either way it gets an
// image or an error text, and it saves the image under the bundle folder. Painters are added from
// static initialisers in the program, so the registry has to be usable before main runs. The first
// picture that fails ends the run with an error.
std::map<QString, Painter>& painters()
{
    // Built on the first call, so a static initialiser in another source file can register a
    // painter whatever order the files are initialised in.
    static std::map<QString, Painter> all;
    return all;
}

bool registerPainter(const char* picture, Painter painter)
{
    // Registering a name again replaces the earlier painter.
    painters()[QString::fromUtf8(picture)] = std::move(painter);
    return true;
}

// Grid format: "palette" then lines "<char> #rrggbb[aa]", then "grid" then rows of chars;
// an optional "scale N" line enlarges each cell to N x N pixels. "#" starts a comment line.
std::optional<QImage> readGrid(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return std::nullopt;
    }
    QTextStream in(&file);
    std::map<QChar, QRgb> palette;
    QStringList rows;
    int scale = 1;
    enum { None, Palette, Grid } section = None;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Skipping stops at the grid, where a line of spaces can be a real row. A palette key
        // cannot be '#', since such a line is taken as a comment.
        if (section != Grid && (line.trimmed().isEmpty() || line.startsWith('#')))
            continue;
        if (line == QLatin1String("palette")) { section = Palette; continue; }
        if (line == QLatin1String("grid")) { section = Grid; continue; }
        // Text that is not a number gives 0 from toInt, and max turns that and negative values
        // into 1.
        if (line.startsWith(QLatin1String("scale "))) { scale = std::max(1, line.mid(6).toInt()); continue; }
        if (section == Palette) {
            const QString hex = line.mid(2).trimmed();
            if (line.size() < 3 || !hex.startsWith('#') || (hex.size() != 7 && hex.size() != 9)) {
                *error = QStringLiteral("%1: bad palette line \"%2\"").arg(path, line);
                return std::nullopt;
            }
            bool ok = false;
            const uint value = hex.mid(1).toUInt(&ok, 16);
            if (!ok) {
                *error = QStringLiteral("%1: bad colour \"%2\"").arg(path, hex);
                return std::nullopt;
            }
            // Alpha comes last in the file: "#ff800040" gives red 0xff, green 0x80, blue 0 and
            // alpha 0x40; six digits mean opaque.
            palette[line[0]] = hex.size() == 7 ? qRgba(value >> 16 & 0xff, value >> 8 & 0xff, value & 0xff, 255)
                                               : qRgba(value >> 24 & 0xff, value >> 16 & 0xff, value >> 8 & 0xff,
                                                       value & 0xff);
        } else if (section == Grid) {
            if (!line.isEmpty())
                rows << line;
        }
    }
    if (rows.isEmpty()) {
        *error = QStringLiteral("%1: empty grid").arg(path);
        return std::nullopt;
    }
    // Rows may differ in length; the widest sets the width and shorter ones stay transparent on
    // the right.
    qsizetype width = 0;
    for (const QString& row : rows)
        width = std::max(width, row.size());
    QImage image(int(width) * scale, int(rows.size()) * scale, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < rows[y].size(); ++x) {
            const auto found = palette.find(rows[y][x]);
            if (found == palette.end()) {
                *error = QStringLiteral("%1: colour '%2' not in the palette").arg(path).arg(rows[y][x]);
                return std::nullopt;
            }
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    image.setPixel(x * scale + dx, y * scale + dy, found->second);
        }
    }
    return image;
}

} // namespace artgen

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: pimlox_artgen ART_DIR BUNDLE_DIR Folder/name...\n");
        return 2;
    }
    const QString artDir = QString::fromLocal8Bit(argv[1]);
    const QString bundleDir = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const QString picture = QString::fromLocal8Bit(argv[i]);
        QString error;
        std::optional<QImage> image;
        // A painter wins over a grid file of the same name.
        const auto painter = artgen::painters().find(picture);
        if (painter != artgen::painters().end()) {
            image = painter->second(artDir, &error);
        } else {
            const QString grid = artDir + '/' + picture + ".art";
            if (QFileInfo::exists(grid))
                image = artgen::readGrid(grid, &error);
            else
                error = QStringLiteral("no source for %1").arg(picture);
        }
        if (!image) {
            std::fprintf(stderr, "pimlox_artgen: %s\n", qPrintable(error));
            return 1;
        }
        const QString out = bundleDir + '/' + picture + ".png";
        // Names hold a folder, as in DuckHunt/meadow, and save does not create it.
        QDir().mkpath(QFileInfo(out).path());
        if (!image->save(out, "PNG")) {
            std::fprintf(stderr, "pimlox_artgen: cannot write %s\n", qPrintable(out));
            return 1;
        }
    }
    return 0;
}
