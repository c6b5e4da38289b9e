// Game covers: the thumbnail cache, the cover loader and the cover view.
#include "Console/PimloxCoverImage.h"

#include "Console/PimloxCoverStyle.h"
#include "Console/PimloxGlyphs.h"
#include "Platform/MainQueue.h"
#include "Platform/PictureMemo.h"
#include "Platform/SerialQueue.h"
#include "Shell/Icons.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------- the cache

PimloxImageCache& PimloxImageCache::shared()
{
    // Never destroyed: decodes may still be queued when the program ends.
    static PimloxImageCache* cache
        = new PimloxImageCache([](const QString& name) { return PimloxStyle::assetURL(name); });
    return *cache;
}

PimloxImageCache::PimloxImageCache(Lookup lookup)
    : m_lookup(std::move(lookup))
    , m_queue(std::make_unique<SerialQueue>("pimlox.cover-thumbnails"))
{ }

PimloxImageCache::~PimloxImageCache()
{
    // Joins the worker before the entries it writes go away.
    m_queue.reset();
}

// Pictures within the limit keep their size and are never enlarged. Larger ones shrink by one
// common factor, so 1920 × 1080 becomes 720 × 405 (scale 0.375). Each side is kept at 1 or more
// because rounding a very thin picture, such as 3000 × 2, would otherwise give a height of 0.
QSize PimloxImageCache::thumbnailSize(QSize size)
{
    const int longest = std::max(size.width(), size.height());
    if (longest <= maxPixelSize || longest <= 0)
        return size;
    const double scale = double(maxPixelSize) / longest;
    return { std::max(1, int(std::lround(size.width() * scale))), std::max(1, int(std::lround(size.height() * scale))) };
}

QImage PimloxImageCache::decodeThumbnail(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Asks for the size before any pixels are decoded. A file whose size the reader cannot tell
    // counts as undecodable.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {};
    // The orientation may swap the sides; the longer side is what is limited either way.
    const QSize target = thumbnailSize(size);
    QImage image;
    if (target != size) {
        QImage full = reader.read();
        if (full.isNull())
            return {};
        // The reader's size is the stored one, before the orientation is applied, so the target is
        // worked out again from the picture as read. One stored as 1600 × 1200 and turned by a
        // quarter arrives as 1200 × 1600 and must become 540 × 720; the earlier target would
        // squash it.
        image = full.scaled(thumbnailSize(full.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        image = reader.read();
    }
    if (image.isNull())
        return {};
    // Converted here so the main thread only ever draws ready pixels.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::optional<QImage> PimloxImageCache::cached(const QString& name) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(name);
    if (found == m_entries.end())
        return std::nullopt;
    // A hit counts as a use. Moving the list node to the front leaves its iterator valid, so the
    // map entry needs no update. This is why the order is mutable and even a lookup takes the
    // lock.
    m_order.splice(m_order.begin(), m_order, found->second.second);
    return found->second.first.image;
}

int PimloxImageCache::count() const
{
    std::lock_guard lock(m_mutex);
    return int(m_entries.size());
}

std::int64_t PimloxImageCache::totalCost() const
{
    std::lock_guard lock(m_mutex);
    return m_cost;
}

// Keeps the map, the order list and the summed cost in step under one lock. Either limit can be
// the one that bites: a 720 × 720 thumbnail costs 2,073,600 bytes, so 24 of them fill the byte
// budget, while 720 × 405 ones reach the count of 32 first.
void PimloxImageCache::store(const QString& name, const QImage& image)
{
    const std::int64_t cost = std::int64_t(image.width()) * image.height() * 4;
    std::lock_guard lock(m_mutex);
    // An entry already under this name goes first, its cost included, or its bytes would be
    // counted twice and its name would stand in the order list twice.
    if (const auto found = m_entries.find(name); found != m_entries.end()) {
        m_cost -= found->second.first.cost;
        m_order.erase(found->second.second);
        m_entries.erase(found);
    }
    // A picture larger than the whole budget is handed over but not kept.
    if (cost > costLimit)
        return;
    // The name goes into the list first because the map entry stores the iterator to it.
    m_order.push_front(name);
    m_entries.emplace(name, std::make_pair(Entry { image, cost }, m_order.begin()));
    m_cost += cost;
    // Drops from the least recently used end. The new entry survives, since alone it fits both
    // limits.
    while (!m_order.empty() && (int(m_entries.size()) > countLimit || m_cost > costLimit)) {
        const auto oldest = m_entries.find(m_order.back());
        m_cost -= oldest->second.first.cost;
        m_entries.erase(oldest);
        m_order.pop_back();
    }
}

// Results take one route, through the main queue, whether they come from a hit, a failed lookup or
// the worker. The receiver is checked there, just before the call, because it may be destroyed
// while the decode runs.
void PimloxImageCache::image(const QString& name, QObject* receiver, Completion done)
{
    const QPointer<QObject> target(receiver);
    auto hand = [target, done = std::move(done)](QImage image) {
        MainQueue::async([target, done, image = std::move(image)] {
            if (target)
                done(image);
        });
    };
    if (auto hit = cached(name)) {
        hand(std::move(*hit));
        return;
    }
    const std::optional<QString> path = m_lookup ? m_lookup(name) : std::nullopt;
    if (!path) {
        hand(PictureMemo::emptyImage());
        return;
    }
    m_queue->async([this, name, path = *path, hand = std::move(hand)] {
        // A request queued behind another for the same picture finds it here.
        if (auto hit = cached(name)) {
            hand(std::move(*hit));
            return;
        }
        // Counts attempts, so a file that fails to decode is included.
        ++m_decodes;
        QImage thumbnail = decodeThumbnail(path);
        if (thumbnail.isNull()) {
            // Failures are not kept, so a later request tries again.
            hand(PictureMemo::emptyImage());
            return;
        }
        store(name, thumbnail);
        hand(std::move(thumbnail));
    });
}

// ---------------------------------------------------------------- the loader

PimloxCoverSource::PimloxCoverSource(PimloxImageCache* cache, QObject* parent)
    : QObject(parent)
    , m_cache(cache ? cache : &PimloxImageCache::shared())
{ }

QString PimloxCoverSource::imageName() const
{
    const QString cover = QString::fromStdString(m_game.coverName);
    return m_landscape ? cover + QStringLiteral("-wide") : cover;
}

void PimloxCoverSource::setGame(const PimloxGame& game, bool landscape)
{
    // Before the first game the members hold defaults, which a game with an empty cover name could
    // match; the flag makes sure that one loads too. With an unchanged name the picture and any
    // load in flight are kept, but the game is still replaced, as its other fields may differ.
    const bool sameName = m_hasGame && game.coverName == m_game.coverName && landscape == m_landscape;
    m_game = game;
    m_landscape = landscape;
    m_hasGame = true;
    if (!sameName)
        load();
}

void PimloxCoverSource::load()
{
    // A newer load makes every result of the older ones stale.
    const std::uint64_t generation = ++m_generation;
    if (m_image) {
        m_image.reset();
        emit imageChanged();
    }
    // Passing this object as the receiver is what makes capturing it sound: the callback is
    // dropped once the source is gone.
    m_cache->image(imageName(), this, [this, generation](const QImage& image) { deliver(generation, false, image); });
}

void PimloxCoverSource::deliver(std::uint64_t generation, bool fallback, const QImage& image)
{
    // Past this check the game's cover name and the orientation are still those the load began
    // with, since changing either starts a new generation.
    if (generation != m_generation)
        return;
    if (!PimloxImageCache::isMissing(image)) {
        m_image = image;
        emit imageChanged();
        return;
    }
    // The second request keeps the generation, so a newer load cancels it as well. Its fallback
    // flag ends the chain after the plain cover.
    if (m_landscape && !fallback) {
        m_cache->image(QString::fromStdString(m_game.coverName), this,
            [this, generation](const QImage& plain) { deliver(generation, true, plain); });
    }
    // Otherwise the placeholder stays.
}

// ---------------------------------------------------------------- the view

PimloxCoverImage::PimloxCoverImage(const PimloxGame& game, bool landscape, QWidget* parent, PimloxImageCache* cache)
    : QWidget(parent)
    , m_source(new PimloxCoverSource(cache, this))
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Connected before the first game is set, so no change of the picture is missed.
    connect(m_source, &PimloxCoverSource::imageChanged, this, qOverload<>(&QWidget::update));
    m_source->setGame(game, landscape);
}

void PimloxCoverImage::setGame(const PimloxGame& game, bool landscape)
{
    m_source->setGame(game, landscape);
    // The source signals only when its picture changes; a game with the same cover name can still
    // need another placeholder symbol.
    update();
}

void PimloxCoverImage::setFrameStyle(double radius, QColor border, double borderWidth)
{
    m_radius = radius;
    m_border = border;
    m_borderWidth = borderWidth;
    update();
}

double PimloxCoverImage::symbolSize(double height)
{
    // 45% of the height up to 56: a frame 100 high gives 45, one 200 high gives 56.
    return std::min(height * 0.45, 56.0);
}

QColor PimloxCoverImage::adjusted(const QColor& colour, double saturation, double brightness)
{
    if (saturation == 1.0 && brightness == 0.0)
        return colour;
    const double r = colour.redF(), g = colour.greenF(), b = colour.blueF();
    // Each channel moves towards or away from the luma, then brightness is added. Pure red at
    // saturation 0.5 and brightness -0.1 has luma 0.2126 and becomes about (0.506, 0.006, 0.006).
    // Alpha is untouched.
    const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    auto channel = [&](double c) { return float(std::clamp(luma + saturation * (c - luma) + brightness, 0.0, 1.0)); };
    return QColor::fromRgbF(channel(r), channel(g), channel(b), colour.alphaF());
}

QImage PimloxCoverImage::adjusted(const QImage& image, double saturation, double brightness)
{
    if (saturation == 1.0 && brightness == 0.0)
        return image;
    // Works on plain, not premultiplied, channels; otherwise brightness would act too strongly on
    // translucent pixels. The caller's image stays as it was, because writing to the scan lines
    // detaches the copy.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // Fixed point in 1/1024: a brightness of -0.1 becomes a shift of -26112, which is 25.5 levels.
    const int s = int(std::lround(saturation * 1024)), shift = int(std::lround(brightness * 255 * 1024));
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            const int luma = (218 * r + 732 * g + 74 * b); // Rec. 709 weights in 1/1024
            auto channel = [&](int c) {
                // The weights add up to 1024, so luma is already a level times 1024 and the
                // channel is scaled to match. At saturation 0, pure red gives 218 × 255 = 55590,
                // which ends as level 54. The 64-bit products keep the sum from overflowing.
                const long long v = (1024LL * luma + s * (1024LL * c - luma)) / 1024 + shift;
                return int(std::clamp<long long>(v / 1024, 0, 255));
            };
            line[x] = qRgba(channel(r), channel(g), channel(b), qAlpha(p));
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}


void PimloxCoverImage::paint(QPainter& painter, const QRectF& rect, const std::optional<QImage>& image,
    ArcadeGame entryPoint, double saturation, double brightness)
{
    painter.save();
    // Painted under the picture too, so it shows through transparent pixels.
    painter.fillRect(rect, adjusted(pimloxcover::grey(0.09), saturation, brightness));
    if (image && !image->isNull()) {
        const QImage& picture = *image;
        // Scaled to fill: the larger of the two ratios, centred and clipped to the frame.
        const double scale = std::max(rect.width() / picture.width(), rect.height() / picture.height());
        // In a 200 × 100 frame a 720 × 405 picture is drawn 200 × 112.5, losing 6.25 at the top
        // and at the bottom.
        const QSizeF drawn(picture.width() * scale, picture.height() * scale);
        const QRectF target(rect.center().x() - drawn.width() / 2, rect.center().y() - drawn.height() / 2,
            drawn.width(), drawn.height());
        // Intersecting keeps a clip the caller has set, such as the rounded frame in paintEvent().
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(target, picture);
    } else {
        const double size = symbolSize(rect.height());
        const QColor colour
            = adjusted(pimloxcover::withOpacity(pimloxcover::yellow(), 0.3), saturation, brightness);
        const QRectF box(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
        painter.setRenderHint(QPainter::Antialiasing, true);
        if (entryPoint == ArcadeGame::ducks)
            pimloxglyphs::paint(painter, pimloxglyphs::Glyph::birdFill, box, colour);
        else
            Icons::paint(painter, Icons::Symbol::scope, box, colour);
    }
    painter.restore();
}

void PimloxCoverImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF frame = rect();
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(frame, m_radius, m_radius);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setClipPath(clip);
    }
    paint(painter, frame, m_source->image(), m_source->game().entryPoint);
    if (m_borderWidth > 0 && m_border.alpha() > 0) {
        // The border is stroked without the clip, whose edge would otherwise cut into the stroke's
        // outer rim.
        painter.setClipping(false);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const double half = m_borderWidth / 2;
        QPen pen(m_border, m_borderWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A pen straddles its path, so the path lies half a width inside. With radius 8 and width
        // 2 it has radius 7, which puts the stroke's outer edge exactly on the frame's radius of
        // 8.
        painter.drawRoundedRect(frame.adjusted(half, half, -half, -half), std::max(0.0, m_radius - half),
            std::max(0.0, m_radius - half));
    }
}
