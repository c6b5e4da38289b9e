// Game covers: the one thumbnail cache that decodes pictures off the main thread, and the views
// that show a game's cover with a placeholder while it loads or when there is none.
#pragma once

#include "Console/PimloxStoreRecords.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

class SerialQueue;
class QPainter;

// Decodes each picture once into a thumbnail of at most 720 pixels a side on one worker thread
// and keeps the most recent ones (32 at most, 48 MiB of 32-bit pixels at most).
class PimloxImageCache
{
public:
    static constexpr int countLimit = 32;
    static constexpr std::int64_t costLimit = 48LL * 1024 * 1024;
    static constexpr int maxPixelSize = 720;

    // Finds the file of a picture by name (without ".png"), or none. Called on the caller's thread.
    using Lookup = std::function<std::optional<QString>(const QString& name)>;
    // Receives the thumbnail; a missing or undecodable picture arrives as the empty 1 × 1 image.
    using Completion = std::function<void(const QImage& image)>;

    // The one cache of the program, looking pictures up in the bundle's "Pimlox" folder.
    static PimloxImageCache& shared();

    explicit PimloxImageCache(Lookup lookup);
    ~PimloxImageCache();
    PimloxImageCache(const PimloxImageCache&) = delete;
    PimloxImageCache& operator=(const PimloxImageCache&) = delete;

    // Hands the thumbnail of `name` to `done` on the main thread, unless `receiver` is gone by
    // then. May be called from any thread, any number of times at once.
    void image(const QString& name, QObject* receiver, Completion done);

    // The cached thumbnail, if there is one (any thread).
    [[nodiscard]] std::optional<QImage> cached(const QString& name) const;
    [[nodiscard]] int count() const;
    [[nodiscard]] std::int64_t totalCost() const;
    // How many pictures were decoded so far (tests and benchmarks).
    [[nodiscard]] int decodes() const { return m_decodes.load(); }

    // Reads a picture file into its thumbnail; a null image when it does not decode.
    [[nodiscard]] static QImage decodeThumbnail(const QString& path);
    // The pixel size a picture of `size` gets as a thumbnail (its longer side cut to 720).
    [[nodiscard]] static QSize thumbnailSize(QSize size);
    // Whether a delivered image stands for no picture.
    [[nodiscard]] static bool isMissing(const QImage& image) { return image.width() <= 1 && image.height() <= 1; }

private:
    void store(const QString& name, const QImage& image);

    struct Entry
    {
        QImage image;
        std::int64_t cost = 0;
    };

    Lookup m_lookup;
    mutable std::mutex m_mutex;
    // Most recent first.
    mutable std::list<QString> m_order;
    std::unordered_map<QString, std::pair<Entry, std::list<QString>::iterator>> m_entries;
    std::int64_t m_cost = 0;
    std::atomic<int> m_decodes { 0 };
    std::unique_ptr<SerialQueue> m_queue;
};

// Loads the cover of one game: the wide variant ("-wide" appended) first when asked for, the
// plain cover after it. A new game or orientation drops the result of the load in flight.
class PimloxCoverSource : public QObject
{
    Q_OBJECT

public:
    explicit PimloxCoverSource(PimloxImageCache* cache = nullptr, QObject* parent = nullptr);

    // Starts a new load when the picture name changes; the picture is cleared at once.
    void setGame(const PimloxGame& game, bool landscape);
    const PimloxGame& game() const { return m_game; }
    bool landscape() const { return m_landscape; }
    // The name the current load asks for first.
    [[nodiscard]] QString imageName() const;
    // The thumbnail shown, or none while loading or when there is no picture.
    const std::optional<QImage>& image() const { return m_image; }

signals:
    void imageChanged();

private:
    void load();
    void deliver(std::uint64_t generation, bool fallback, const QImage& image);

    PimloxImageCache* m_cache;
    PimloxGame m_game;
    bool m_landscape = false;
    bool m_hasGame = false;
    std::optional<QImage> m_image;
    std::uint64_t m_generation = 0;
};

// Shows one game's cover filling the widget: a dark fill, then the picture scaled to fill with
// hard pixels, or the game's symbol while there is no picture.
class PimloxCoverImage : public QWidget
{
    Q_OBJECT

public:
    PimloxCoverImage(const PimloxGame& game, bool landscape, QWidget* parent = nullptr,
        PimloxImageCache* cache = nullptr);

    void setGame(const PimloxGame& game, bool landscape);
    PimloxCoverSource& source() { return *m_source; }
    const PimloxCoverSource& source() const { return *m_source; }

    // The caller's clip shape and border: a rounded rectangle of `radius`, stroked inside its edge.
    void setFrameStyle(double radius, QColor border, double borderWidth);

    // Draws a cover into `rect`: the fill, the picture (scaled to fill, nearest neighbour) or the
    // placeholder symbol. `saturation` and `brightness` filter the fill and the symbol; a picture
    // comes already filtered (see adjusted()), so the work is done once, not on every paint.
    static void paint(QPainter& painter, const QRectF& rect, const std::optional<QImage>& image, ArcadeGame entryPoint,
        double saturation = 1.0, double brightness = 0.0);
    // The placeholder symbol's font size in a frame of that height.
    [[nodiscard]] static double symbolSize(double height);
    // A colour passed through the saturation / brightness filter.
    [[nodiscard]] static QColor adjusted(const QColor& colour, double saturation, double brightness);
    // The picture passed through the same filter.
    [[nodiscard]] static QImage adjusted(const QImage& image, double saturation, double brightness);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PimloxCoverSource* m_source;
    double m_radius = 0;
    QColor m_border = Qt::transparent;
    double m_borderWidth = 0;
};
