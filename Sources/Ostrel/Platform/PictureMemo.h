// Pictures of one bundle folder, loaded once per name; a missing picture is an empty 1 × 1 image.
#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class PictureMemo
{
public:
    // Finds the file of a picture (folder, name), or none.
    using Lookup = std::function<std::optional<QString>(const QString& folder, const QString& name)>;

    // Looks pictures up in the program's resource bundle.
    explicit PictureMemo(QString folder);
    PictureMemo(QString folder, Lookup lookup);

    // The picture `name` (without extension); never fails. After the first request for a name
    // this is one map lookup, with no file access.
    [[nodiscard]] QImage image(const QString& name);

    // How many lookups reached the file system (tests).
    [[nodiscard]] int lookups() const { return m_lookups; }

    // The transparent 1 × 1 image that stands for a missing picture.
    [[nodiscard]] static QImage emptyImage();

private:
    QString m_folder;
    Lookup m_lookup;
    QHash<QString, QImage> m_memo;
    int m_lookups = 0;
};
