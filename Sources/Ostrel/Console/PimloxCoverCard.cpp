// One card of the cover wall.
#include "Console/PimloxCoverCard.h"

#include "Console/PimloxCoverImage.h"
#include "Console/PimloxCoverStyle.h"
#include "Console/PimloxDevicePhase.h"
#include "Console/PimloxGlyphs.h"

#include <QCache>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <memory>

namespace style = pimloxcover;
using pimloxglyphs::Glyph;

namespace {

// Used both for the clip of the card and, less half the pen's width, for the outlines drawn inside
// it, so the two shapes stay in step.
constexpr double cornerRadius = 3;
constexpr double inset = 5;

// QString::number takes no notice of the locale, so the accessible name holds plain digits: 12500
// stays "12500".
QString digits(std::int64_t value)
{
    return QString::number(qlonglong(value));
}

// The finished pictures of the wall's cards, shared by every card that shows the same thing: a
// wall repeats each game dozens of times, and a drift or a scroll repaints all of them. Costs are
// in KiB; the limit holds a few hundred cards at twice the pixel density.
QCache<QString, QImage>& pictures()
{
    // The limit is 96 MiB counted in KiB. A card of 150 by 190 at twice the density takes 300 *
    // 380 * 4 bytes, about 445 KiB, so some 220 of them fit before the least recently used are
    // dropped.
    static QCache<QString, QImage> cache(96 * 1024);
    return cache;
}

// The pixel format the painter writes: a picture made in it blends exactly as the painting would
// and is copied, not converted.
QImage::Format targetFormat(QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* target = engine ? engine->paintDevice() : nullptr;
    // The device type is checked first because the cast below is valid only for a QImage. Another
    // device gets the opaque 32-bit format, which suits a picture without transparent pixels.
    if (target && target->devType() == QInternal::Image)
        return static_cast<const QImage*>(target)->format();
    return QImage::Format_RGB32;
}

// Counts for the whole process: the first rises only when the shared cache had no picture, the
// second whenever paintCard runs, whether into a picture or straight onto the widget.
int picturesPainted = 0;
int cardPaints = 0;

} // namespace

PimloxCoverCard::PimloxCoverCard(const PimloxGame& game, const PimloxProgress& progress, bool highlighted,
    std::function<void()> action, QWidget* parent, PimloxImageCache* cache)
    : QWidget(parent)
    , m_game(game)
    , m_progress(progress)
    , m_highlighted(highlighted)
    , m_action(std::move(action))
    , m_cover(new PimloxCoverSource(cache, this))
{
    setAttribute(Qt::WA_Hover, true);
    // The card paints every pixel of its place, black beyond its rounded corners, so nothing
    // beneath it is painted first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setMouseTracking(false);
    setFocusPolicy(Qt::NoFocus);
    // Connected before the game is set, so a change of image reported during setGame already marks
    // the card's pictures stale.
    connect(m_cover, &PimloxCoverSource::imageChanged, this, &PimloxCoverCard::contentChanged);
    m_cover->setGame(m_game, true);
    refreshTexts();
}

// Lets one widget go on to show another game. The hover state belongs to the game shown before and
// is dropped only when the id changes, so a new score or highlight leaves the ring in place. The
// click action is not touched.
void PimloxCoverCard::setCard(const PimloxGame& game, const PimloxProgress& progress, bool highlighted)
{
    if (game.id != m_game.id)
        m_hovered = false;
    m_game = game;
    m_progress = progress;
    m_highlighted = highlighted;
    m_cover->setGame(m_game, true);
    refreshTexts();
    contentChanged();
}

// Only marks the pictures stale; paintEvent drops them. Several changes before the next paint
// therefore cost one rebuild, since update() merges its requests too.
void PimloxCoverCard::contentChanged()
{
    m_picturesStale = true;
    update();
}

void PimloxCoverCard::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    contentChanged();
}

void PimloxCoverCard::click()
{
    // Copied first: the action may replace this card's action or the card itself.
    const auto action = m_action;
    // Calling an empty std::function would throw. Nothing of the card may be used after the call,
    // as the action can have deleted it.
    if (action)
        action();
}

// Depends on the game and the progress alone, so hovering or a newly arrived image does not need
// it.
void PimloxCoverCard::refreshTexts()
{
    setAccessibleName(accessibilityLabel(m_game, m_progress));
    setToolTip(helpText(m_game, m_progress));
}

// Keeps 42 units for the strip below: a card 200 high gets a cover of 158. Under a height of 86
// the floor of 44 wins and the strip gets what is left, 16 units at a height of 60.
double PimloxCoverCard::coverHeight(double height)
{
    return std::max(height - 42.0, 44.0);
}

// The order decides: a highlighted card is white even when it is unlocked. The colour also tints
// the divider in paintStrip.
PimloxCoverCard::Border PimloxCoverCard::border(const PimloxProgress& progress, bool highlighted)
{
    if (highlighted)
        return { Qt::white, 4 };
    if (progress.isUnlocked)
        return { style::yellow(), 3 };
    return { style::grey(0.38), 2 };
}

// An unlock score of zero or less counts as 1, which avoids dividing by zero. A best of 250 out of
// 1000 gives 0.25; 1500 out of 1000 is held at 1, so the bar never outgrows its frame.
double PimloxCoverCard::progressFraction(const PimloxGame& game, const PimloxProgress& progress)
{
    const double total = double(std::max<std::int64_t>(game.unlockScore, 1));
    const double fraction = double(progress.bestScore) / total;
    return std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
}

// Serves here as part of the picture key. The footer on the card is put together separately in
// paintStrip, so a change of wording has to be made in both places.
QString PimloxCoverCard::footerText(const PimloxGame& game, const PimloxProgress& progress)
{
    if (progress.isUnlocked)
        return QStringLiteral("UNLOCKED | BEST ") + style::formatted(progress.bestScore);
    if (progress.hasPlayed)
        return QStringLiteral("BEST ") + style::formatted(progress.bestScore) + QStringLiteral(" / ")
            + style::formatted(game.unlockScore);
    return style::formatted(game.unlockScore) + QStringLiteral(" PTS TO UNLOCK");
}

QString PimloxCoverCard::accessibilityLabel(const PimloxGame& game, const PimloxProgress& progress)
{
    const QString title = QString::fromStdString(game.title);
    if (progress.isUnlocked)
        return title + QStringLiteral(", unlocked, best ") + digits(progress.bestScore);
    return title + QStringLiteral(", locked, ") + digits(progress.bestScore) + QStringLiteral(" of ")
        + digits(game.unlockScore) + QStringLiteral(" points");
}

QString PimloxCoverCard::helpText(const PimloxGame& game, const PimloxProgress& progress)
{
    const QString title = QString::fromStdString(game.title);
    if (progress.isUnlocked)
        return QStringLiteral("Play ") + title;
    return QStringLiteral("Inspect ") + title + QStringLiteral(". Discover it with PLAY.");
}

const std::optional<QImage>& PimloxCoverCard::shownCover()
{
    const std::optional<QImage>& image = m_cover->image();
    const bool dimmed = !m_progress.isUnlocked;
    if (!image) {
        m_shown.reset();
        return m_shown;
    }
    // The adjusted copy is made again only for another image or another lock state. QImage's
    // cacheKey changes with its contents, so a cover that was replaced is noticed without
    // comparing pixels.
    if (!m_shown || m_shownKey != image->cacheKey() || m_shownDimmed != dimmed) {
        m_shown = dimmed ? PimloxCoverImage::adjusted(*image, 0.64, -0.13) : *image;
        m_shownKey = image->cacheKey();
        m_shownDimmed = dimmed;
    }
    return m_shown;
}

// Whatever paintCard reads has to appear in the key; a value left out would let a card show the
// shared picture of a different state. Hovering counts only without the highlight, because a
// highlighted card draws no ring and both cases can share one picture.
QString PimloxCoverCard::pictureKey(QSize size, double ratio, QPointF phase) const
{
    const std::optional<QImage>& image = m_cover->image();
    // Each arg() fills the lowest-numbered marker left, so the calls follow the numbers and not
    // the places in the text: the phase comes last as %14 and %15 though it stands beside the
    // ratio. The four flags are single digits and need no separator.
    return QStringLiteral("%1x%2@%3+%14,%15|%4|%5|%6|%7|%8|%9%10%11%12|%13")
        .arg(size.width())
        .arg(size.height())
        .arg(ratio)
        .arg(image ? image->cacheKey() : 0)
        .arg(int(m_game.entryPoint))
        .arg(qlonglong(m_game.unlockScore))
        .arg(qlonglong(m_progress.bestScore))
        .arg(footerText(m_game, m_progress))
        .arg(int(m_progress.isUnlocked))
        .arg(int(m_progress.hasPlayed))
        .arg(int(m_highlighted))
        .arg(int(m_hovered && !m_highlighted))
        .arg(QString::fromStdString(m_game.title))
        .arg(phase.x())
        .arg(phase.y());
}

int PimloxCoverCard::picturesMade()
{
    return picturesPainted;
}

int PimloxCoverCard::cardsPainted()
{
    return cardPaints;
}

QImage PimloxCoverCard::picture(const PimloxDevicePhase& place, QImage::Format format)
{
    const QString key = pictureKey(size(), place.ratio, place.phase) + QLatin1Char('|') + QString::number(int(format));
    // Returned by value: the copy shares the pixels and stays valid when the cache later drops its
    // own entry.
    if (const QImage* kept = pictures().object(key))
        return *kept;
    QImage fresh = place.image(size(), format);
    // The wall stands on black: the picture carries it into its rounded corners and the edge
    // pixels the card only partly covers.
    fresh.fill(Qt::black);
    QPainter inner(&fresh);
    place.begin(inner);
    paintCard(inner);
    // The painter must let go of the image before it is moved into finished().
    inner.end();
    ++picturesPainted;
    auto kept = std::make_unique<QImage>(PimloxDevicePhase::finished(std::move(fresh)));
    // Copied before the insertion, because the cache takes ownership and may delete the object at
    // once.
    const QImage shown = *kept;
    // Worked out before release() empties the pointer, and at least 1, so that even a tiny picture
    // counts towards the limit.
    const qint64 cost = std::max<qint64>(kept->sizeInBytes() / 1024, 1);
    // insert() refuses and deletes a picture that costs more than the whole cache. The null image
    // returned then makes paintEvent paint the card directly.
    if (!pictures().insert(key, kept.release(), cost))
        return {};
    return shown;
}

// Looks for a finished picture among the card's own, then through picture() in the shared cache,
// which paints one if it has none. Direct painting remains for a painter without a usable phase
// and for a null picture.
void PimloxCoverCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (width() <= 0 || height() <= 0)
        return;
    // A picture drawn once stands in for the painting wherever the painter only moves and scales
    // evenly (a rotated or sheared painter paints). At a fractional scale the card lands part way
    // into a device pixel; the picture is made for that same phase and copied pixel for pixel.
    if (const std::optional<PimloxDevicePhase> place = PimloxDevicePhase::of(painter)) {
        const QImage::Format format = targetFormat(painter);
        // Any of these makes all kept pictures useless at once, the locale because the scores may
        // be written differently. Ratio and phase are not tested here, as samePicture matches the
        // place for each picture.
        if (m_picturesStale || m_pictureSize != size() || m_pictureFormat != format || m_pictureLocale != QLocale()) {
            m_pictures.clear();
            m_picturesStale = false;
            m_pictureSize = size();
            m_pictureFormat = format;
            m_pictureLocale = QLocale();
        }
        // A drifting card alternates between a few phases; each keeps its picture at hand.
        auto found = std::find_if(
            m_pictures.begin(), m_pictures.end(), [&](const Picture& kept) { return kept.place.samePicture(*place); });
        if (found == m_pictures.end()) {
            // Drops the picture added first, not the one used least recently: a fifth phase pushes
            // out the first.
            if (m_pictures.size() >= 4)
                m_pictures.erase(m_pictures.begin());
            // A null picture is kept too, so the following paints at this phase go straight to
            // direct painting without trying again.
            m_pictures.push_back({ *place, picture(*place, format) });
            found = m_pictures.end() - 1;
        }
        if (!found->image.isNull()) {
            // The picture is opaque throughout, so copying it is the same as blending it.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            place->draw(painter, found->image);
            return;
        }
    }
    // The corners outside the rounded shape show the black the wall stands on.
    painter.fillRect(rect(), Qt::black);
    paintCard(painter);
}

// Paints in layers: cover, badge, strip, and the outlines last so that nothing covers them.
// Everything before the outlines is clipped to the rounded shape, so the caller has to have filled
// the corners with black.
void PimloxCoverCard::paintCard(QPainter& painter)
{
    ++cardPaints;
    const QRectF frame = rect();
    const Border state = border(m_progress, m_highlighted);

    QPainterPath shape;
    shape.addRoundedRect(frame, cornerRadius, cornerRadius);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setClipPath(shape);
    painter.fillRect(frame, Qt::black);

    // Cover area, with the dimming of a locked game.
    const QRectF cover(0, 0, frame.width(), coverHeight(frame.height()));
    const bool dimmed = !m_progress.isUnlocked;
    PimloxCoverImage::paint(painter, cover, shownCover(), m_game.entryPoint, dimmed ? 0.64 : 1.0, dimmed ? -0.13 : 0.0);

    if (m_highlighted) {
        const QFont font = style::black(9);
        const QFontMetricsF metrics(font);
        const QString text = QStringLiteral("PICKING");
        const double glyph = metrics.height() * 0.8;
        const double contentWidth = glyph + 5 + metrics.horizontalAdvance(text);
        // The extra 14 is a margin of 7 on either side and the extra 10 is 5 above and below. With
        // a font height of 10 the triangle is 8 wide at x 7, the text starts at 20 and the badge
        // is 20 high.
        const QRectF badge(0, 0, contentWidth + 14, metrics.height() + 10);
        painter.fillRect(badge, style::yellow());
        pimloxglyphs::paint(
            painter, Glyph::triangleRight, QRectF(7, badge.center().y() - glyph / 2, glyph, glyph), Qt::black);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(7 + glyph + 5, 5, metrics.horizontalAdvance(text) + 1, metrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    // QRectF's bottom() is top plus height, unlike QRect's, so the strip begins exactly where the
    // cover ends.
    paintStrip(painter, QRectF(0, cover.bottom(), frame.width(), stripHeight), state.colour);

    // State border and hover ring, both inside the edge.
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the frame shrinks by half the width to keep the whole line
    // inside. A width of 4 moves it in by 2 and leaves a radius of 1, which puts the outer edge
    // back at radius 3.
    auto strokeInside = [&](const QColor& colour, double width) {
        const double half = width / 2;
        painter.setPen(QPen(colour, width));
        const double radius = std::max(0.0, cornerRadius - half);
        painter.drawRoundedRect(frame.adjusted(half, half, -half, -half), radius, radius);
    };
    strokeInside(state.colour, state.width);
    // Drawn over the state border: it takes the place of the 2 wide locked one and leaves the
    // inner unit of the 3 wide unlocked one visible.
    if (m_hovered && !m_highlighted)
        strokeInside(style::cyan(), 2);
}

void PimloxCoverCard::paintStrip(QPainter& painter, const QRectF& strip, const QColor& borderColour)
{
    painter.fillRect(strip, Qt::black);
    const bool unlocked = m_progress.isUnlocked;

    // Title row.
    const QRectF titleRow(strip.left() + inset, strip.top(), strip.width() - 2 * inset, titleRowHeight);
    const double markSize = 15;
    const QRectF mark(titleRow.right() - markSize, titleRow.center().y() - markSize / 2, markSize, markSize);
    if (unlocked) {
        painter.fillRect(mark, style::yellow());
        pimloxglyphs::paint(painter, Glyph::checkmark, mark.adjusted(3.5, 3.5, -3.5, -3.5), Qt::black);
    } else {
        pimloxglyphs::paint(painter, Glyph::lockFill, mark.adjusted(2, 2, -2, -2), style::grey(0.58));
    }
    // Leaves out the mark, a gap of 4 and one spare unit: a row 140 wide gives the title 120.
    const QRectF titleText(titleRow.left(), titleRow.top(), titleRow.width() - markSize - 4 - 1, titleRow.height());
    pimloxglyphs::drawFitted(painter, titleText, QString::fromStdString(m_game.title), style::black(11.5, -0.25),
        unlocked ? QColor(Qt::white) : style::grey(0.75), 0.68);

    // Divider.
    painter.fillRect(
        QRectF(strip.left(), titleRow.bottom(), strip.width(), dividerHeight), style::withOpacity(borderColour, 0.55));

    // Footer.
    const QRectF footer(
        strip.left() + inset, titleRow.bottom() + dividerHeight, strip.width() - 2 * inset, footerHeight);
    const double middle = footer.center().y();
    if (unlocked) {
        const QRectF square(footer.left(), middle - 7, 14, 14);
        painter.fillRect(square, style::yellow());
        pimloxglyphs::paint(painter, Glyph::checkmark, square.adjusted(3, 3, -3, -3), Qt::black);
        const QString best = QStringLiteral("BEST ") + style::formatted(m_progress.bestScore);
        const QString label = QStringLiteral("UNLOCKED");
        // One line for the whole row: both texts shrink together.
        QFont font = style::black(7.4);
        const double room = footer.width() - 14 - 4 - 2;
        // Both texts are measured as one string, so they get the same font size; the factor 1.0
        // goes with it when they are drawn below.
        font = pimloxglyphs::fitted(font, label + best, room, 0.8);
        const QFontMetricsF metrics(font);
        // The score may take at most half the room. In a footer 140 wide the room is 120; a score
        // of 50 starts at 90, and the label runs from 18 to 88, 2 short of it.
        const double bestWidth = std::min(metrics.horizontalAdvance(best), room / 2);
        const QRectF bestRect(footer.right() - bestWidth, footer.top(), bestWidth, footer.height());
        const QRectF labelRect(
            square.right() + 4, footer.top(), bestRect.left() - 2 - square.right() - 4, footer.height());
        pimloxglyphs::drawFitted(painter, labelRect, label, font, style::yellow(), 1.0);
        pimloxglyphs::drawFitted(
            painter, bestRect, best, font, style::white(0.85), 1.0, Qt::AlignRight | Qt::AlignVCenter);
    } else if (m_progress.hasPlayed) {
        const QRectF bar(footer.left(), middle - 3.5, 48, 7);
        painter.fillRect(bar, style::grey(0.22));
        // The filled part grows from the left: a best of 250 out of 1000 fills 12 of the 48 units.
        painter.fillRect(
            QRectF(bar.left(), bar.top(), bar.width() * progressFraction(m_game, m_progress), 7), style::yellow());
        painter.setPen(QPen(style::white(0.14), 1));
        // Without this, drawRect would fill the bar again with whatever brush was set before.
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(bar);
        const QString text = QStringLiteral("BEST ") + style::formatted(m_progress.bestScore) + QStringLiteral(" / ")
            + style::formatted(m_game.unlockScore);
        const QRectF textRect(bar.right() + 5, footer.top(), footer.right() - bar.right() - 5, footer.height());
        pimloxglyphs::drawFitted(painter, textRect, text, style::font(7.2, QFont::Medium, true), style::white(0.68),
            0.75, Qt::AlignRight | Qt::AlignVCenter);
    } else {
        // A game not yet played gets a short plain block in place of the bar, as there is no
        // progress to fill in.
        const QRectF block(footer.left(), middle - 3.5, 17, 7);
        painter.fillRect(block, style::grey(0.22));
        const QString text = style::formatted(m_game.unlockScore) + QStringLiteral(" PTS TO UNLOCK");
        const QRectF textRect(block.right() + 4, footer.top(), footer.right() - block.right() - 4, footer.height());
        pimloxglyphs::drawFitted(painter, textRect, text, style::font(8, QFont::Bold, true), style::white(0.7), 0.85);
    }
}

void PimloxCoverCard::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void PimloxCoverCard::leaveEvent(QEvent* event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void PimloxCoverCard::mousePressEvent(QMouseEvent* event)
{
    // Pressing another button while the left one is held clears the flag, so the left release that
    // follows is no click. Accepting the event keeps the press from reaching the parent.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void PimloxCoverCard::mouseReleaseEvent(QMouseEvent* event)
{
    // The release comes to the card even when the pointer has left it, so the position is tested:
    // dragging off before letting go cancels the click.
    const bool clicked = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    // Comes last, after the flag and the event are dealt with, because the action may delete the
    // card.
    if (clicked)
        click();
}
