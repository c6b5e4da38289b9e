// The saloon playfield: backdrop, characters in their windows, shot mark, crosshair, damage wash,
// title, banner and feedback; the mouse surface in mouse mode.
#include "Western/WesternGameViewParts.h"

#include "Controller/ControllerModel.h"
#include "Platform/HostClock.h"
#include "Platform/RepaintPacer.h"
#include "Shell/EdgeBand.h"
#include "Shell/Fonts.h"
#include "Shell/Theme.h"
#include "Shell/WesternArt.h"
#include "Western/WesternGameSession.h"

#include <QBackingStore>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Target = WesternEngine::Target;
using State = WesternEngine::TargetState;
using Kind = WesternEngine::Kind;
using Phase = WesternEngine::Phase;

QFont heavyMono(double size, double tracking = 0)
{
    QFont f = Fonts::mono(size, Fonts::Weight::bold, tracking);
    f.setWeight(QFont::Black);
    return f;
}

// The platform's standard red.
QColor standardRed(double opacity = 1.0)
{
    return QColor::fromRgbF(1.0f, 0.231f, 0.188f, float(opacity));
}

// What the backdrop's cached picture shows: the picture, and the board's cut where it clips it.
qint64 backdropKey(const QImage& backdrop, const QRectF& cut)
{
    // Both parts have to enter the key: cacheKey() changes with the picture, while the cut changes
    // when the playfield moves or resizes against the board's corners. Either one makes a cached
    // copy wrong.
    return backdrop.cacheKey() * 31 + qint64(qHash(QList<double> { cut.x(), cut.y(), cut.width(), cut.height() }));
}

} // namespace

// Repaints run through the pacer, whose callback updates only the area that changed. The closing
// refresh() sets the accessible name and asks for the first repaint.
WesternPlayfield::WesternPlayfield(ControllerModel& controller, WesternGameSession& session, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_session(session)
    , m_pictures([](const QString& name) { return WesternArt::image(name); })
    , m_expiry(new QTimer(this))
    , m_pacer(new RepaintPacer(this, [this] { update(changedArea()); }))
{
    // Without tracking, Qt reports moves only while a button is held, and aiming needs them all
    // the time.
    setMouseTracking(true);
    // Opaque only while the backdrop covers every pixel; otherwise the board shows where the picture leaves gaps.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_expiry->setSingleShot(true);
    // A coarse timer may fire early by a few percent; the repaint would then still find the item
    // in its time and draw it again.
    m_expiry->setTimerType(Qt::PreciseTimer);
    connect(m_expiry, &QTimer::timeout, this, [this] { m_pacer->request(); });
    refresh();
}

// Forgets what the screen shows and repaints in full, as a new source can change every picture.
// The opacity is checked again because the new backdrop may have transparent pixels.
void WesternPlayfield::setPictureSource(PictureSource source)
{
    m_pictures = std::move(source);
    m_shown.valid = false;
    updateOpacity();
    update();
}

// Drawing in place bypasses the layer caches for backdrop, title and standing characters, so each
// is scaled afresh.
void WesternPlayfield::setDrawsInPlace(bool inPlace)
{
    m_inPlace = inPlace;
    m_shown.valid = false;
    update();
}

// An empty path means that no clip is needed, either because there is no board above this widget
// or because the board cuts nothing from it.
QPainterPath WesternPlayfield::cuttingBoardClip() const
{
    QPainterPath clip = SaloonBoard::clipFor(this);
    if (clip.isEmpty())
        return clip;
    // Inside the board and clear of its rounded corners the clip cuts nothing away; leaving it out spares every
    // frame a path clip.
    const QRectF board = clip.boundingRect();
    const QRectF own(rect());
    const double r = SaloonBoard::cornerRadius;
    const QRectF corners[] = {
        { board.left(), board.top(), r, r },
        { board.right() - r, board.top(), r, r },
        { board.left(), board.bottom() - r, r, r },
        { board.right() - r, board.bottom() - r, r, r },
    };
    // The test uses the whole corner squares, not the arcs inside them. It may keep a clip that
    // cuts nothing, but never drops one that does.
    const bool clear = board.contains(own)
        && std::none_of(
            std::begin(corners), std::end(corners), [&](const QRectF& corner) { return corner.intersects(own); });
    return clear ? QPainterPath() : clip;
}

// With WA_OpaquePaintEvent set, Qt no longer paints what lies beneath. Every pixel therefore has
// to come from the backdrop: it is scaled to fill, so an opaque picture without a corner cut is
// enough.
bool WesternPlayfield::coversItself() const
{
    return width() > 0 && height() > 0 && backdropOpaque() && cuttingBoardClip().isEmpty();
}

bool WesternPlayfield::backdropOpaque() const
{
    const QImage backdrop = picture(QStringLiteral("saloon"));
    // A picture of one pixel or less in either direction counts as missing, as it does in
    // drawBackdrop().
    if (backdrop.width() <= 1 || backdrop.height() <= 1)
        return false;
    // The pixels are scanned once per picture. The answer is kept under the picture's cacheKey()
    // and reused until another picture arrives.
    if (m_checkedBackdrop != backdrop.cacheKey()) {
        m_checkedBackdrop = backdrop.cacheKey();
        // Converted so that each pixel can be read as a QRgb whatever format the source has.
        const QImage pixels = backdrop.convertToFormat(QImage::Format_ARGB32);
        m_backdropOpaque = true;
        // The inner break leaves only one row; the condition here then ends the scan at the first
        // pixel that is not opaque.
        for (int y = 0; y < pixels.height() && m_backdropOpaque; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            for (int x = 0; x < pixels.width(); ++x)
                if (qAlpha(line[x]) != 255) {
                    m_backdropOpaque = false;
                    break;
                }
        }
    }
    return m_backdropOpaque;
}

// Built like the key in drawBackdrop(), so the record of the screen and the cached layer notice
// the same changes.
qint64 WesternPlayfield::backdropContent() const
{
    return backdropKey(picture(QStringLiteral("saloon")), cuttingBoardClip().boundingRect());
}

// Resizing, moving and showing all lead here, because the answer depends on the size and on where
// the widget lies against the board's corners.
void WesternPlayfield::updateOpacity()
{
    const bool opaque = coversItself();
    if (testAttribute(Qt::WA_OpaquePaintEvent) != opaque)
        setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void WesternPlayfield::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateOpacity();
}

void WesternPlayfield::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    updateOpacity();
}

void WesternPlayfield::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateOpacity();
}

// Gives a null image when no source is set; the callers skip drawing such a picture.
QImage WesternPlayfield::picture(const QString& name) const
{
    return m_pictures ? m_pictures(name) : QImage();
}

// Only the window's centre comes from the engine; width, top and height are fixed shares of the
// size. A centre of 0.5 in the upper row at 1600 by 900 gives x 689.6, y 207, width 220.8 and
// height 149.4, since 0.069 is half of 0.138. Indices are clamped to 0 to 5, and the first three
// form the upper row.
QRectF WesternPlayfield::windowClip(std::int64_t windowIndex, QSizeF size)
{
    const auto& windows = WesternEngine::windows();
    const auto index = std::size_t(std::clamp<std::int64_t>(windowIndex, 0, 5));
    const WesternEngine::Rect& r = windows[index];
    const double m = r.x + r.width / 2;
    const bool upper = index < 3;
    const double w = size.width(), h = size.height();
    return { w * (m - 0.069), upper ? h * 0.23 : h * 0.57, w * 0.138, upper ? h * 0.166 : h * 0.186 };
}

// A bandit that is emerging, active or leaving shows the same ready picture. Both kinds of
// civilian share one picture once hit.
QString WesternPlayfield::spriteName(const Target& target)
{
    if (target.kind == Kind::bandit) {
        if (target.state == State::hit)
            return QStringLiteral("bandit-hit");
        if (target.state == State::fired)
            return QStringLiteral("bandit-fire");
        return QStringLiteral("bandit-ready");
    }
    if (target.state == State::hit)
        return QStringLiteral("civilian-startled");
    return target.kind == Kind::barkeep ? QStringLiteral("civilian-barkeep") : QStringLiteral("civilian-woman");
}

// Gives how far down the picture is pushed; the window's clip hides what slides below. At a height
// of 150 and a progress of 0.25, an emerging character is still 112.5 down, a leaving or hit one
// has sunk 37.5.
double WesternPlayfield::slideOffset(const Target& target, double clipHeight)
{
    switch (target.state) {
    case State::emerging:
        return (1 - target.animationProgress) * clipHeight;
    case State::hit:
    case State::leaving:
        return target.animationProgress * clipHeight;
    case State::active:
    case State::fired:
        return 0;
    }
    // Reached only by a value outside the enumeration, which is then drawn standing.
    return 0;
}

// 0.65 itself is still orange. A progress that is not a number compares false and gives red, but
// drawTarget() then fills no width with it.
QColor WesternPlayfield::fuseColour(double progress)
{
    return progress <= 0.65 ? Theme::orange() : standardRed();
}

// Turns pixels into aim from -1 at the left or top to 1 at the right or bottom: x 600 in a width
// of 800 gives 0.5. Points outside give values beyond that range. The lower bound of 1 avoids
// dividing by zero before the widget has a size. draw() uses the reverse, w * (aim + 1) / 2.
std::pair<double, double> WesternPlayfield::aimFor(QPointF point, QSizeF size)
{
    return { 2 * point.x() / std::max(size.width(), 1.0) - 1, 2 * point.y() / std::max(size.height(), 1.0) - 1 };
}

// The order is the priority. The round's opening and closing banners stay up during a pause, the
// other two do not, and a running reload hides the notice of an empty revolver.
std::optional<WesternPlayfield::Banner> WesternPlayfield::banner() const
{
    const WesternEngine& e = m_session.engine();
    if (e.phase == Phase::roundIntro)
        return Banner { QStringLiteral("ROUND %1").arg(e.round), QStringLiteral("Bandits wear red · spare civilians") };
    if (e.phase == Phase::roundComplete)
        return Banner { QStringLiteral("STREET CLEAR"), QStringLiteral("Get ready for the next round") };
    if (m_session.paused())
        return std::nullopt;
    if (e.phase == Phase::playing && m_controller.isReloading())
        return Banner { QStringLiteral("RELOADING"), QStringLiteral("Return to the starting position") };
    if (e.phase == Phase::playing && e.remainingAmmo == 0)
        return Banner { QStringLiteral("EMPTY"),
            m_controller.mouseMode() ? QStringLiteral("Press R to reload")
                                     : QStringLiteral("Twist 90° and return, or press R") };
    return std::nullopt;
}

// The time is passed in, so measuring and drawing within one frame agree on whether the line is
// still due.
std::optional<QString> WesternPlayfield::feedbackLine(double now) const
{
    if (now < m_session.feedbackUntil() && !m_session.paused())
        return QString::fromStdString(m_session.feedback());
    return std::nullopt;
}

bool WesternPlayfield::showsCrosshair() const
{
    return m_controller.canAim() && !m_session.paused() && m_session.engine().phase != Phase::gameOver;
}

// Counts only active characters: those still emerging, or already fired, hit or leaving, are left
// out. One active bandit beside one emerging bandit reads as 1 bandit.
QString WesternPlayfield::accessibilityLabel() const
{
    int bandits = 0, civilians = 0;
    for (const Target& t : m_session.engine().targets()) {
        if (t.state != State::active)
            continue;
        if (t.kind == Kind::bandit)
            ++bandits;
        else
            ++civilians;
    }
    return QStringLiteral("Saloon. Round %1. %2 bandits and %3 civilians visible.")
        .arg(m_session.engine().round)
        .arg(bandits)
        .arg(civilians);
}

void WesternPlayfield::refresh()
{
    const QString label = accessibilityLabel();
    // Setting the name notifies assistive tools, so it is written only when it has changed.
    if (accessibleName() != label)
        setAccessibleName(label);
    // Pointer moves come here, far more often than frames.
    m_pacer->request();
    // Run after every refresh, since the session may have set new end times.
    scheduleExpiry();
}

// Called for each change the session reports, right after refresh(); the pacer decides from it
// when to repaint.
void WesternPlayfield::showFrame()
{
    m_pacer->frame();
}

// The timed items (feedback, shot mark, wash) vanish at the first redraw after their time; when
// no frame comes (a finished or paused game) this makes sure that redraw happens.
void WesternPlayfield::scheduleExpiry()
{
    const double now = HostClock::seconds();
    // Infinity stands for nothing pending; the timer is then stopped.
    double next = std::numeric_limits<double>::infinity();
    for (double until : { m_session.feedbackUntil(), m_session.flashUntil(), m_session.damageUntil() })
        if (until > now)
            next = std::min(next, until);
    if (!std::isfinite(next)) {
        m_expiry->stop();
        return;
    }
    // Rounded up and one more added, so the redraw falls after the end time, not just before it:
    // 0.2503 seconds gives 252 ms. The limit of 10 seconds keeps the value well inside an int.
    const int ms = int(std::ceil(std::min(next - now, 10.0) * 1000)) + 1;
    m_expiry->start(ms);
}

void WesternPlayfield::paintEvent(QPaintEvent* event)
{
    // Read once and handed to every step, so an item cannot expire between measuring and drawing.
    const double now = HostClock::seconds();
    // Painted for the screen, or for a picture of the playfield (grab, render) that leaves the screen as it was.
    QBackingStore* store = window()->backingStore();
    const bool forScreen = store && redirected(nullptr) == store->paintDevice();
    {
        QPainter p(this);
        p.setClipRect(rect());
        // The board's rounded corners clip the picture where they reach it; draw() applies them after the backdrop,
        // which carries them in its cached copy, so the largest layer is copied under a plain rectangle.
        m_boardClip = cuttingBoardClip();
        // drawBackdrop() copies by the rectangles of this region. It is emptied afterwards, so a
        // later draw() outside a paint event copies in one piece.
        m_painting = event->region();
        draw(p, QSizeF(size()), now);
        m_painting = QRegion();
        m_boardClip = QPainterPath();
    }
    // A grab or render does not change the screen, so it must not touch the record of what the
    // screen shows.
    if (forScreen)
        notePainted(event->region(), now);
}

// Keeps m_shown in step with the screen: which size, pixel ratio and backdrop it shows, and where
// moving items were drawn. changedArea() relies on it to erase old items.
void WesternPlayfield::notePainted(const QRegion& painted, double now)
{
    const QRegion whole(rect());
    const QRegion moving = movingArea(QSizeF(size()), now) & whole;
    const qint64 backdrop = backdropContent();
    const bool same = m_shown.valid && m_shown.size == size() && m_shown.ratio == devicePixelRatioF()
        && m_shown.backdrop == backdrop;
    // Everything was painted, so the record starts afresh whatever it held.
    if ((whole - painted).isEmpty()) {
        m_shown = Shown { true, size(), devicePixelRatioF(), backdrop, moving };
        return;
    }
    // Only a part was painted, but the rest still shows another size, ratio or backdrop. No
    // partial record can describe that, so a full repaint is asked for.
    if (!same) {
        m_shown.valid = false;
        update();
        return;
    }
    // Outside the painted region the screen keeps what it showed; what differs there now (the pointer moved on
    // since the repaint was asked for) is painted with the next frame, as any other change.
    m_shown.area = (m_shown.area - painted) | moving;
    // A normal frame has painted all of the recorded area, so nothing is left and no further frame
    // is requested.
    if (!(m_shown.area - painted).isEmpty())
        m_pacer->request();
}

// Joins where items were with where they are now: a crosshair that jumps across the picture
// repaints its old box and its new one, not the space between. Without a matching record the whole
// widget is repainted.
QRegion WesternPlayfield::changedArea() const
{
    const QRegion whole(rect());
    if (!m_shown.valid || m_shown.size != size() || m_shown.ratio != devicePixelRatioF()
        || m_shown.backdrop != backdropContent())
        return whole;
    return (m_shown.area | movingArea(QSizeF(size()), HostClock::seconds())) & whole;
}

namespace {

// Whole pixels around a box, with room for smoothed edges and for rounding at any pixel ratio.
QRect around(const QRectF& box)
{
    return box.toAlignedRect().adjusted(-2, -2, 2, 2);
}

QFont titleFont(double w)
{
    // A width of 1000 gives size 28. Below about 429 the floor of 12 takes over, so the title can
    // then be taller in proportion to the picture.
    return heavyMono(std::max(w * 0.028, 12.0), 4);
}

// The box the title is centred in.
QRectF titleBox(QSizeF size)
{
    // The tracking also follows the last letter; centre the letters themselves.
    return { 4 / 2.0, 0, size.width(), size.height() * 0.18 };
}

} // namespace

// Boxes of the items that can lie anywhere: shot mark, crosshair and damage wash. movingArea()
// repaints them and draw() tests them against the title, so each box has to cover all that draw()
// paints for its item.
std::vector<QRectF> WesternPlayfield::markBoxes(QSizeF size, double now) const
{
    const double w = size.width(), h = size.height();
    std::vector<QRectF> boxes;
    if (now < m_session.flashUntil() && m_session.lastShot()) {
        // Strokes of width 3 with square ends reach a little past the cross's ends.
        const QPointF c(w * m_session.lastShot()->x(), h * m_session.lastShot()->y());
        boxes.emplace_back(c - QPointF(14, 14), QSizeF(28, 28));
    }
    if (showsCrosshair()) {
        // The outline is 5 wide with square ends: it reaches 2.5 past the ticks' ends, and a pixel more smoothed.
        const AimPoint aim = m_controller.aim();
        const QPointF c(w * (aim.x + 1) * 0.5, h * (aim.y + 1) * 0.5);
        // The ticks end at 22; with the 2.5 and the pixel of smoothing that makes 25.5, rounded up
        // to 26 on each side.
        boxes.emplace_back(c - QPointF(26, 26), QSizeF(52, 52));
    }
    // The wash covers everything, so while it lasts the whole playfield is repainted and the title
    // is drawn in place.
    if (now < m_session.damageUntil())
        boxes.emplace_back(0, 0, w, h);
    return boxes;
}

// Has to cover all that can differ between two frames over the same backdrop; anything missing
// would leave traces on the screen. Its geometry repeats that of drawTarget() and the overlay
// boxes, so a change there has to be made here too.
QRegion WesternPlayfield::movingArea(QSizeF size, double now) const
{
    QRegion area;
    for (const Target& t : m_session.engine().targets()) {
        const QRectF clip = windowClip(t.windowIndex, size);
        area += around(clip);
        // The fuse's track, also counted for characters that have none at the moment, so a fuse
        // that disappears is erased.
        area += around(QRectF(clip.x(), clip.bottom() + 2, clip.width(), std::max(size.height() * 0.008, 3.0)));
    }
    for (const QRectF& box : markBoxes(size, now))
        area += around(box);
    if (const auto box = bannerBox(size))
        area += around(*box);
    if (const auto box = feedbackBox(size, now))
        area += around(*box);
    return area;
}

void WesternPlayfield::drawBackdrop(QPainter& p, QSizeF size, bool withTitle)
{
    const double w = size.width(), h = size.height();
    const QImage backdrop = picture(QStringLiteral("saloon"));
    const bool shown = backdrop.width() > 1 && backdrop.height() > 1 && w > 0 && h > 0;
    // Without a picture nothing is drawn and the board's own colour shows through.
    if (!shown)
        return;
    const auto paint = [&](QPainter& layer) {
        // The clip is part of the cached copy, which is why the cut belongs in its key.
        if (!m_boardClip.isEmpty())
            layer.setClipPath(m_boardClip);
        // Fills the playfield keeping its aspect; what overflows is cut off.
        const double scale = std::max(w / backdrop.width(), h / backdrop.height());
        // The larger of the two scales is used: a picture of 1000 by 500 in 800 by 450 is scaled
        // by 0.9 to 900 by 450, starts at x -50 and loses 50 pixels on each side.
        const QSizeF drawn(backdrop.width() * scale, backdrop.height() * scale);
        layer.drawImage(QRectF(QPointF((w - drawn.width()) / 2, (h - drawn.height()) / 2), drawn), backdrop);
        if (withTitle) {
            layer.setRenderHint(QPainter::Antialiasing);
            drawTitle(layer, size);
        }
    };
    if (m_inPlace) {
        // The drawing sets a clip and a hint on the shared painter; restore() keeps them from
        // reaching the characters.
        p.save();
        paint(p);
        p.restore();
        return;
    }
    // The same scaled picture every frame: scaled once per size, then copied.
    const qint64 content = backdropKey(backdrop, m_boardClip.boundingRect());
    // The copies with and without the title are kept apart, so a crosshair that passes over the
    // title and leaves again does not force the backdrop to be rendered anew each time.
    LayerCache& layer = withTitle ? m_scene : m_backdrop;
    // Covers an ordinary single rectangle as well as the empty region of a draw() outside a paint
    // event.
    if (m_painting.rectCount() <= 1) {
        layer.draw(p, size, content, paint);
        return;
    }
    // Copied rectangle by rectangle: under a clip of many rectangles the copy would go pixel run by pixel run,
    // spread over threads, for the same pixels.
    for (const QRect& part : m_painting) {
        p.save();
        p.setClipRect(part, Qt::IntersectClip);
        layer.draw(p, size, content, paint);
        p.restore();
    }
}

void WesternPlayfield::drawTitle(QPainter& p, QSizeF size) const
{
    p.setFont(titleFont(size.width()));
    p.setPen(QColor::fromRgbF(0.26f, 0.12f, 0.045f));
    p.drawText(titleBox(size), Qt::AlignCenter, QStringLiteral("SALOON"));
}

// Paints from back to front: backdrop, characters with their fuses, shot mark, crosshair, damage
// wash, title, then banner and feedback. Size and time are arguments, but game state is read from
// the session and controller.
void WesternPlayfield::draw(QPainter& p, QSizeF size, double now)
{
    const double w = size.width(), h = size.height();
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);

    // The title stands over everything the canvas draws. Only the marks can reach it (the characters stand below
    // it), so while none does it is drawn once with the backdrop under it, into the backdrop's cached picture; a
    // frame where one does draws it in place, over them. A backdrop that leaves gaps keeps the title in place too:
    // its cached picture is copied only where it is opaque.
    const double line = QFontMetricsF(titleFont(w)).height();
    // Covers the title even where its line is taller than its band. At a height of 90 the band is
    // 16.2; a line of 30 then starts at -6.9 and ends at 23.1, and this box runs from -8.9 to
    // 25.1.
    const QRectF titleArea(-2, std::min(0.0, (h * 0.18 - line) / 2) - 2, w + 6, std::max(h * 0.18, line) + 4);
    const std::vector<QRectF> marks = markBoxes(size, now);
    const bool titleInBackdrop = backdropOpaque() && !m_inPlace
        && std::none_of(marks.begin(), marks.end(), [&](const QRectF& box) { return box.intersects(titleArea); });
    drawBackdrop(p, size, titleInBackdrop);

    if (!m_boardClip.isEmpty())
        p.setClipPath(m_boardClip, Qt::IntersectClip);

    const WesternEngine& engine = m_session.engine();
    for (const Target& t : engine.targets())
        drawTarget(p, t, size);

    p.setRenderHint(QPainter::Antialiasing);
    if (now < m_session.flashUntil() && m_session.lastShot()) {
        // The last shot is stored as a share of the picture from 0 to 1, unlike the aim, which
        // runs from -1 to 1 and is converted below.
        const QPointF c(w * m_session.lastShot()->x(), h * m_session.lastShot()->y());
        p.setPen(QPen(m_session.lastShotHit() ? Theme::lime() : QColor(Qt::white), 3));
        p.drawLine(c + QPointF(-10, -10), c + QPointF(10, 10));
        p.drawLine(c + QPointF(10, -10), c + QPointF(-10, 10));
    }

    if (showsCrosshair()) {
        const AimPoint aim = m_controller.aim();
        const QPointF c(w * (aim.x + 1) * 0.5, h * (aim.y + 1) * 0.5);
        QPainterPath path;
        path.addEllipse(c, 12, 12);
        // Four ticks from 7 to 22 pixels off the centre cross the ring of radius 12 and leave the
        // middle open.
        for (const QPointF d : { QPointF(-1, 0), QPointF(0, -1), QPointF(1, 0), QPointF(0, 1) }) {
            path.moveTo(c + d * 7);
            path.lineTo(c + d * 22);
        }
        p.setBrush(Qt::NoBrush);
        // The path is drawn twice: dark at width 5, then bright at width 2. The dark line shows
        // 1.5 pixels on each side and keeps the crosshair visible on light parts of the picture.
        p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.85f), 5));
        p.drawPath(path);
        const bool warn = engine.remainingAmmo == 0 || m_controller.isReloading();
        p.setPen(QPen(warn ? Theme::orange() : QColor(Qt::white), 2));
        p.drawPath(path);
    }

    // Laid over the characters and the crosshair but under the title, the banner and the feedback,
    // which keep their colours.
    if (now < m_session.damageUntil())
        p.fillRect(QRectF(0, 0, w, h), standardRed(0.13));

    if (!titleInBackdrop)
        drawTitle(p, size);
    drawOverlayColumn(p, size, now);
    p.restore();
}

// Draws one character cut to its window and, for a bandit about to shoot, the fuse below it.
void WesternPlayfield::drawTarget(QPainter& p, const Target& target, QSizeF size)
{
    const QRectF clip = windowClip(target.windowIndex, size);
    const double offset = slideOffset(target, clip.height());
    const QImage sprite = picture(spriteName(target));
    if (sprite.width() > 1 || sprite.height() > 1) {
        p.save();
        // The picture is a square as wide as the window, which at 16:9 is taller than the window,
        // so the clip cuts its lower part and whatever has slid out of view.
        p.setClipRect(clip, Qt::IntersectClip);
        // Clamped as in windowClip(), so the cache slot belongs to the window that is drawn.
        const auto window = std::size_t(std::clamp<std::int64_t>(target.windowIndex, 0, 5));
        if (offset == 0 && !m_inPlace) {
            // A character standing in its window is the same scaled picture frame after frame: scaled once, then
            // copied. One that slides is drawn in place, each frame at its new height.
            p.translate(clip.topLeft());
            // The slot belongs to the window, not to the character. The key is the picture's
            // cacheKey(), so a change from ready to fired renders the slot again.
            m_sprites[window].draw(p, QSizeF(clip.width(), clip.width()), sprite.cacheKey(),
                [&](QPainter& layer) { layer.drawImage(QRectF(0, 0, clip.width(), clip.width()), sprite); });
        } else {
            p.drawImage(QRectF(clip.x(), clip.y() + offset, clip.width(), clip.width()), sprite);
        }
        p.restore();
    }
    // A bandit that has fired, was hit or is leaving has no fuse, and civilians never have one.
    if (target.kind == Kind::bandit && (target.state == State::emerging || target.state == State::active)) {
        const QRectF track(clip.x(), clip.bottom() + 2, clip.width(), std::max(size.height() * 0.008, 3.0));
        p.fillRect(track, QColor::fromRgbF(0, 0, 0, 0.8f));
        // A value that is not finite is replaced by 0 before clamping, so the bar's width stays
        // between nothing and the full track.
        const double progress = std::clamp(std::isfinite(target.progress) ? target.progress : 0.0, 0.0, 1.0);
        p.fillRect(QRectF(track.x(), track.y(), track.width() * progress, track.height()), fuseColour(target.progress));
    }
}

namespace {

// This font and the two below are used both for measuring and for drawing, so the boxes fit their
// texts.
QFont bannerTitleFont()
{
    return heavyMono(24);
}

QFont bannerDetailFont()
{
    return Fonts::font(11);
}

QFont feedbackFont()
{
    return Fonts::mono(17, Fonts::Weight::bold);
}

} // namespace

// The wider of the two lines sets the width, with 22 pixels on each side. The height is 12, title,
// 6, detail and 12: lines of 28 and 13 give 71. The box starts 10 pixels under the title's band.
std::optional<QRectF> WesternPlayfield::bannerBox(QSizeF size) const
{
    const auto b = banner();
    if (!b)
        return std::nullopt;
    const QFontMetricsF tm(bannerTitleFont()), dm(bannerDetailFont());
    const double tw = tm.horizontalAdvance(b->title), dw = dm.horizontalAdvance(b->detail);
    const double bw = std::max(tw, dw) + 44;
    const double bh = tm.height() + 6 + dm.height() + 24;
    return QRectF((size.width() - bw) / 2, size.height() * 0.18 + 10, bw, bh);
}

// Leaves 18 pixels beside the text and 8 above and below it. The box ends 3 percent above the
// lower edge: at a height of 900, at 873.
std::optional<QRectF> WesternPlayfield::feedbackBox(QSizeF size, double now) const
{
    const auto line = feedbackLine(now);
    if (!line)
        return std::nullopt;
    const QFontMetricsF fm(feedbackFont());
    const double bw = fm.horizontalAdvance(*line) + 36, bh = fm.height() + 16;
    return QRectF((size.width() - bw) / 2, size.height() - size.height() * 0.03 - bh, bw, bh);
}

void WesternPlayfield::drawOverlayColumn(QPainter& p, QSizeF size, double now)
{
    if (const auto b = banner()) {
        // The box has a value here: bannerBox() asks the same banner(), and nothing changes the
        // state in between. The feedback below relies on the same time being passed to both calls.
        const QRectF box = *bannerBox(size);
        const QFontMetricsF tm(bannerTitleFont()), dm(bannerDetailFont());
        p.fillRect(box, QColor::fromRgbF(0, 0, 0, 0.88f));
        p.setFont(bannerTitleFont());
        p.setPen(Theme::orange());
        p.drawText(QRectF(box.x(), box.y() + 12, box.width(), tm.height()), Qt::AlignHCenter | Qt::AlignTop, b->title);
        p.setFont(bannerDetailFont());
        p.setPen(Qt::white);
        p.drawText(QRectF(box.x(), box.y() + 12 + tm.height() + 6, box.width(), dm.height()),
            Qt::AlignHCenter | Qt::AlignTop, b->detail);
    }

    if (const auto line = feedbackLine(now)) {
        const QRectF box = *feedbackBox(size, now);
        p.fillRect(box, QColor::fromRgbF(0, 0, 0, 0.84f));
        p.setFont(feedbackFont());
        p.setPen(Theme::orange());
        p.drawText(box, Qt::AlignCenter, *line);
    }
}

// Moves are passed on in every mode; only the press below asks for mouse mode.
void WesternPlayfield::mouseMoveEvent(QMouseEvent* event)
{
    const auto [x, y] = aimFor(event->position(), QSizeF(size()));
    m_controller.mouseMoved(x, y);
}

void WesternPlayfield::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_controller.mouseMode())
        return;
    const auto [x, y] = aimFor(event->position(), QSizeF(size()));
    // The aim is set to the pressed point before firing, as the last move may have been reported
    // elsewhere. In the reverse order the shot would go to the old aim.
    m_controller.mouseMoved(x, y);
    m_controller.fire(std::nullopt);
}

// ---------------------------------------------------------------- board, picture area and cards

SaloonBoard::SaloonBoard(QWidget* parent)
    : QWidget(parent)
{ }

// Climbs from the widget to the nearest board, the widget itself included, and gives that board's
// rounded outline in the widget's own coordinates. Without a board the path is empty.
QPainterPath SaloonBoard::clipFor(const QWidget* widget)
{
    const QWidget* board = widget;
    while (board && !qobject_cast<const SaloonBoard*>(board))
        board = board->parentWidget();
    QPainterPath path;
    if (!board)
        return path;
    const QPoint origin = widget == board ? QPoint() : widget->mapTo(board, QPoint(0, 0));
    // Moved back by the widget's place in the board: for a widget 40 pixels below the board's top,
    // the outline starts at y -40.
    path.addRoundedRect(QRectF(board->rect()).translated(-origin), cornerRadius, cornerRadius);
    return path;
}

void SaloonBoard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0.12f, 0.085f, 0.06f));
    p.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

SaloonBoardOutline::SaloonBoardOutline(QWidget* parent)
    : QWidget(parent)
{
    // The outline covers the whole board, so clicks and moves have to pass through it to the
    // playfield and the buttons.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRegion SaloonBoardOutline::band(const QRect& rect)
{
    return edgeBand(rect, SaloonBoard::cornerRadius);
}

void SaloonBoardOutline::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The mask limits the outline to the band along the edge. The interior is then no part of this
    // widget, and repainting the playfield there does not involve it.
    setMask(band(rect()));
}

void SaloonBoardOutline::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::withOpacity(Theme::orange(), 0.2), 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel in on each side, so that the line of width 1 fills one row of pixels instead of
    // straddling two.
    p.drawRoundedRect(
        QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), SaloonBoard::cornerRadius, SaloonBoard::cornerRadius);
}

SaloonPictureArea::SaloonPictureArea(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(160, 90);
}

// Remembers both widgets and gives them the same box; resizeEvent() calls it again with the stored
// ones. Either may still be null, as a resize can come before the layers are set.
void SaloonPictureArea::setLayers(QWidget* playfield, QWidget* overlay)
{
    m_playfield = playfield;
    m_overlay = overlay;
    const QRect box = fitted(size());
    if (m_playfield)
        m_playfield->setGeometry(box);
    if (m_overlay)
        m_overlay->setGeometry(box);
}

// The largest 16:9 box that fits, centred and rounded down so it never exceeds the space. In 1000
// by 500 the full width would need 562.5 of height, so the height decides: 888 by 500 at x 56.
QRect SaloonPictureArea::fitted(QSize available)
{
    const double w = available.width(), h = available.height();
    double fw = w, fh = w * 9.0 / 16.0;
    if (fh > h) {
        fh = h;
        fw = h * 16.0 / 9.0;
    }
    const int iw = int(std::floor(fw)), ih = int(std::floor(fh));
    return { int((w - iw) / 2), int((h - ih) / 2), iw, ih };
}

void SaloonPictureArea::resizeEvent(QResizeEvent*)
{
    setLayers(m_playfield, m_overlay);
}

SaloonOverlay::SaloonOverlay(QWidget* parent)
    : QWidget(parent)
{ }

void SaloonOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPainterPath clip = SaloonBoard::clipFor(this);
    // The picture may reach the board's rounded corners, and the dimming must not show outside
    // them.
    if (!clip.isEmpty())
        p.setClipPath(clip);
    p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.45f));
}

SaloonCard::SaloonCard(QWidget* parent)
    : QWidget(parent)
{ }

void SaloonCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::withOpacity(Theme::background(), 0.97));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

SaloonHearts::SaloonHearts(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SaloonHearts::setLives(std::int64_t lives)
{
    // An unchanged count keeps the name and the picture as they are.
    if (lives == m_lives)
        return;
    m_lives = lives;
    setAccessibleName(QStringLiteral("Lives: %1 of 3").arg(lives));
    update();
}

QSize SaloonHearts::sizeHint() const
{
    // Three hearts of 19 with two gaps of 6 make 69. paintEvent() places them in steps of 25,
    // which is the same 19 and 6.
    return { 3 * 19 + 2 * 6, 17 };
}

void SaloonHearts::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (int i = 0; i < 3; ++i) {
        // The hearts empty from the right: with 2 lives the first two are filled and the third is
        // an outline.
        const bool full = i < m_lives;
        const QRectF box(i * 25.0, (height() - 17) / 2.0, 19, 17);
        saloonart::paintHeart(p, box, full, full ? QColor::fromRgbF(1.0f, 0.38f, 0.27f) : Theme::white(0.2));
    }
}

namespace saloonart {

void paintHeart(QPainter& p, const QRectF& box, bool filled, const QColor& colour)
{
    // Two lobes meeting in a point, drawn as one smooth path in the box's proportions.
    const double x = box.x(), y = box.y(), w = box.width(), h = box.height();
    QPainterPath path;
    // Starts at the lower point, rises along the left lobe to the notch at 0.22 of the height,
    // then comes down the right lobe to the start. The right half mirrors the left, so a change to
    // one needs the same in the other.
    path.moveTo(x + w * 0.5, y + h * 0.97);
    path.cubicTo(x + w * 0.12, y + h * 0.7, x - w * 0.02, y + h * 0.42, x + w * 0.08, y + h * 0.2);
    path.cubicTo(x + w * 0.18, y + h * 0.0, x + w * 0.44, y + h * 0.0, x + w * 0.5, y + h * 0.22);
    path.cubicTo(x + w * 0.56, y + h * 0.0, x + w * 0.82, y + h * 0.0, x + w * 0.92, y + h * 0.2);
    path.cubicTo(x + w * 1.02, y + h * 0.42, x + w * 0.88, y + h * 0.7, x + w * 0.5, y + h * 0.97);
    path.closeSubpath();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
    } else {
        // An outline straddles the path, so an empty heart reaches 0.8 pixels further out than a
        // filled one.
        p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    }
    p.drawPath(path);
    p.restore();
}

void paintChevronLeft(QPainter& p, const QRectF& box, const QColor& colour)
{
    const double s = std::min(box.width(), box.height());
    const QPointF c = box.center();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // For a box of 12 the line is 1.68 wide; below about 8.6 the floor of 1.2 keeps it visible.
    p.setPen(QPen(colour, std::max(1.2, s * 0.14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    // The point lies to the left: in a box of 12 the line runs from (1.8, -4.56) to (-2.4, 0) and
    // on to (1.8, 4.56), measured from the centre.
    path.moveTo(c + QPointF(s * 0.15, -s * 0.38));
    path.lineTo(c + QPointF(-s * 0.2, 0));
    path.lineTo(c + QPointF(s * 0.15, s * 0.38));
    p.drawPath(path);
    p.restore();
}

} // namespace saloonart
