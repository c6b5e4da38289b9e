// The duck hunt's picture: meadow, duck, dog, the last shot's ring, the crosshair and the phase
// banner; in mouse mode also the surface the mouse aims and fires on.
#include "DuckHunt/DuckPlayfield.h"

#include "Common/RulesMath.h"
#include "Controller/ControllerModel.h"
#include "DuckHunt/DuckArt.h"
#include "DuckHunt/DuckGameSession.h"
#include "Platform/HostClock.h"
#include "Shell/LayerCache.h"
#include "Platform/RepaintPacer.h"
#include "Shell/Fonts.h"
#include "Shell/Theme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using Phase = DuckHuntEngine::Phase;

// Paints one engine state together with a snapshot of session and controller values, and turns
// mouse input into controller aims and shots. Change signals end in refresh(), which renews the
// accessible name and asks the pacer for a repaint; paintEvent() then collects an Overlay and
// passes it with the engine to draw(). The static helpers decide what to show from their arguments
// alone, so draw() works without a widget. The mouse handlers do not touch the engine: they only
// tell the controller where the aim is and that a shot was fired.
DuckPlayfield::DuckPlayfield(ControllerModel& controller, DuckGameSession& session, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_session(&session)
    , m_pacer(new RepaintPacer(this))
{
    // Without tracking, Qt sends move events only while a button is held, and the aim would not
    // follow a free mouse.
    setMouseTracking(true);
    // Qt no longer clears the widget before a paint, so every path through paintEvent() has to
    // cover the whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Session changes also call frame() after the request, while controller changes only make the
    // request.
    connect(&session, &DuckGameSession::changed, this, [this] {
        refresh();
        m_pacer->frame();
    });
    connect(&controller, &ControllerModel::changed, this, &DuckPlayfield::refresh);
    refresh();
}

void DuckPlayfield::refresh()
{
    // The QPointer turns null when the session is destroyed. The label then keeps its last text,
    // but the repaint is still requested.
    if (m_session)
        setAccessibleName(accessibilityLabel(m_session->engine()));
    // Pointer moves come here, far more often than frames.
    m_pacer->request();
}

std::optional<DuckPlayfield::Banner> DuckPlayfield::phaseBanner(const DuckHuntEngine& engine, bool paused)
{
    // A pause hides the banner whatever the phase is.
    if (paused)
        return std::nullopt;
    switch (engine.phase) {
    case Phase::roundIntro:
        return Banner { QStringLiteral("ROUND %1").arg(engine.round), Theme::lime() };
    case Phase::escaping:
        return Banner { QStringLiteral("FLY AWAY!"), Theme::orange() };
    case Phase::dogHappy:
        return Banner { QStringLiteral("HIT!"), Theme::lime() };
    case Phase::roundComplete:
        // With 10 hits the banner reads PERFECT!, with 9 it reads ROUND CLEAR.
        return Banner { engine.hits() == 10 ? QStringLiteral("PERFECT!") : QStringLiteral("ROUND CLEAR"),
            Theme::lime() };
    default:
        return std::nullopt;
    }
}

QString DuckPlayfield::phaseDescription(Phase phase)
{
    // There is no default case, so a compiler can warn when a new phase has no text. The empty
    // return below covers values outside the enum.
    switch (phase) {
    case Phase::ready:
        return QStringLiteral("Ready");
    case Phase::roundIntro:
        return QStringLiteral("Round starting");
    case Phase::flying:
        return QStringLiteral("Duck in flight");
    case Phase::hit:
    case Phase::falling:
        return QStringLiteral("Duck hit");
    case Phase::escaping:
        return QStringLiteral("Duck escaping");
    case Phase::dogHappy:
        return QStringLiteral("Hit");
    case Phase::dogLaugh:
        return QStringLiteral("Duck missed");
    case Phase::roundComplete:
        return QStringLiteral("Round complete");
    case Phase::gameOver:
        return QStringLiteral("Game over");
    }
    return {};
}

QString DuckPlayfield::accessibilityLabel(const DuckHuntEngine& engine)
{
    // A restored index may be anything; the label never names more than the tenth duck.
    const std::int64_t duck = std::min<std::int64_t>(rules::addSaturating(engine.encounterIndex, std::int64_t(1)), 10);
    return QStringLiteral("Playfield. %1. Round %2, duck %3.")
        .arg(phaseDescription(engine.phase))
        .arg(engine.round)
        .arg(duck);
}

bool DuckPlayfield::showsCrosshair(bool canAim, bool paused, Phase phase)
{
    return canAim && !paused && phase != Phase::gameOver;
}

QColor DuckPlayfield::crosshairColour(const DuckHuntEngine& engine)
{
    // Testing for less than one instead of zero also turns the crosshair orange for a negative
    // count from a restored state.
    return engine.shotsRemaining < 1 ? Theme::orange() : QColor(Qt::white);
}

std::optional<QString> DuckPlayfield::dogPicture(Phase phase)
{
    switch (phase) {
    case Phase::ready:
    case Phase::roundIntro:
        return QStringLiteral("dog-sniff");
    case Phase::dogHappy:
        return QStringLiteral("dog-happy");
    case Phase::dogLaugh:
        return QStringLiteral("dog-laugh");
    default:
        return std::nullopt;
    }
}

QString DuckPlayfield::duckPicture(const DuckHuntEngine::Duck& duck)
{
    switch (duck.pose) {
    case DuckHuntEngine::DuckPose::flying:
        // The result stays within the pictures 0 to 2 even for a negative frame: 4 gives 1 and -1
        // gives 2.
        return QStringLiteral("duck-flight-%1").arg(rules::positiveModulo(duck.flapFrame, 3));
    case DuckHuntEngine::DuckPose::hit:
        return QStringLiteral("duck-hit");
    case DuckHuntEngine::DuckPose::falling:
        return QStringLiteral("duck-fall");
    case DuckHuntEngine::DuckPose::escaping:
        return QStringLiteral("duck-escape");
    }
    return {};
}

AimPoint DuckPlayfield::aimAt(const QPointF& point, const QSizeF& size)
{
    const double w = std::max(size.width(), 1.0);
    const double h = std::max(size.height(), 1.0);
    // In a 400 × 300 field the point (100, 225) becomes the aim (-0.5, 0.5). Nothing is clamped,
    // so a drag beyond the edge gives values outside -1 … 1.
    return { 2 * point.x() / w - 1, 2 * point.y() / h - 1 };
}

DuckPlayfield::Overlay DuckPlayfield::overlay() const
{
    Overlay o;
    // The clock is read once per overlay. If the session or the controller is gone, the defaults
    // stay: no ring without a last shot, no crosshair without canAim.
    o.now = HostClock::seconds();
    if (m_session) {
        o.paused = m_session->paused();
        o.lastShot = m_session->lastShot();
        o.lastShotHit = m_session->lastShotHit();
        o.shotFlashUntil = m_session->shotFlashUntil();
    }
    if (m_controller) {
        o.canAim = m_controller->canAim();
        o.aim = m_controller->aim();
    }
    return o;
}

namespace {

// Positions far outside the field (possible only in a damaged restore) are not drawn, so the
// painter never sees coordinates it cannot represent.
bool drawable(double x, double y)
{
    // The limit of 4 leaves room for things partly or just outside the field, which the clip in
    // draw() cuts off. The same test serves playfield units and aim units.
    return std::isfinite(x) && std::isfinite(y) && std::abs(x) < 4 && std::abs(y) < 4;
}

void drawMeadow(QPainter& painter, const QSizeF& size)
{
    const QImage meadow = DuckArt::image(QStringLiteral("meadow"));
    // A null image measures 0 × 0. Returning here avoids dividing by zero below and leaves the
    // plain fill visible.
    if (meadow.width() <= 1 && meadow.height() <= 1)
        return;
    // Fill the whole field keeping the picture's proportions; what overflows is cut off.
    const double scale = std::max(size.width() / meadow.width(), size.height() / meadow.height());
    // A 200 × 100 picture in a 400 × 400 field gets scale 4 and becomes 800 × 400. It then starts
    // at x = -200, so both sides lose the same amount.
    const QSizeF drawn(meadow.width() * scale, meadow.height() * scale);
    const QRectF target(
        (size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2, drawn.width(), drawn.height());
    painter.drawImage(target, meadow);
}

void drawCrosshair(QPainter& painter, const QPointF& centre, const QColor& colour)
{
    QPainterPath path;
    path.addEllipse(centre, 12, 12);
    const QPointF directions[] = { { -1, 0 }, { 0, -1 }, { 1, 0 }, { 0, 1 } };
    for (const QPointF& d : directions) {
        // Each tick runs from 6 to 20 pixels out, crossing the ring at 12 and leaving the centre
        // open over the target.
        path.moveTo(centre + d * 6);
        path.lineTo(centre + d * 20);
    }
    painter.setBrush(Qt::NoBrush);
    // The wide dark stroke must come first. The 2 pixel coloured stroke then leaves 1.5 pixels of
    // dark edge on either side, which keeps the crosshair visible on bright ground.
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.8f), 5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(path);
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(path);
}

QFont bannerFont()
{
    QFont font = Fonts::mono(23, Fonts::Weight::bold, 1);
    // The heaviest cut the monospaced family has.
    font.setWeight(QFont::Black);
    return font;
}

void drawBanner(QPainter& painter, const QSizeF& size, const DuckPlayfield::Banner& banner)
{
    static const QFont font = bannerFont();
    const QFontMetricsF metrics(font);
    const double textWidth = metrics.horizontalAdvance(banner.text);
    // The additions give 22 pixels of padding left and right and 13 above and below the text.
    const QRectF box(
        (size.width() - textWidth - 44) / 2, DuckPlayfield::bannerTop, textWidth + 44, metrics.height() + 26);
    painter.fillRect(box, QColor::fromRgbF(0, 0, 0, 0.86f));
    painter.setFont(font);
    painter.setPen(banner.colour);
    painter.drawText(box, Qt::AlignCenter, banner.text);
}

} // namespace

void DuckPlayfield::draw(QPainter& painter, const QSizeF& size, const DuckHuntEngine& engine, const Overlay& overlay)
{
    const double w = size.width();
    const double h = size.height();
    // Paired with the restore at the end, so the clip and the render hints do not leak into the
    // caller's painter.
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    // Pixel art scales without interpolation.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The field and its meadow are the same in every frame; scaling the meadow anew each time was most of a
    // frame's cost in a large window.
    static LayerCache background;
    // The fill goes under the meadow because drawMeadow() may draw nothing, and the field must
    // still be covered. The image's cacheKey goes along so that a changed picture can be told from
    // the kept one.
    background.draw(painter, size, DuckArt::image(QStringLiteral("meadow")).cacheKey(), [&size](QPainter& layer) {
        layer.fillRect(QRectF(QPointF(0, 0), size), QColor::fromRgbF(0.04f, 0.09f, 0.11f));
        drawMeadow(layer, size);
    });

    if (engine.duck && drawable(engine.duck->position.x, engine.duck->position.y)) {
        const DuckHuntEngine::Duck& duck = *engine.duck;
        const QImage picture = DuckArt::duckImage(duckPicture(duck), duck.colorType);
        // Both sides come from the width, so the duck stays square whatever the shape of the
        // window.
        const double side = duckSide * w;
        painter.save();
        // The origin moves to the duck's centre before the flip, so it is mirrored in place.
        // Flipping first would throw it to the other side of the field.
        painter.translate(duck.position.x * w, duck.position.y * h);
        if (!duck.facingRight)
            painter.scale(-1, 1);
        painter.drawImage(QRectF(-side / 2, -side / 2, side, side), picture);
        painter.restore();
    }

    if (const auto dog = dogPicture(engine.phase)) {
        const double side = dogSide * w;
        // dogBottom marks the lower edge of the picture, so its height is subtracted to get the
        // top.
        painter.drawImage(QRectF(dogLeft * w, dogBottom * h - side, side, side), DuckArt::image(*dog));
    }

    // Switched on only now, because the ring and the crosshair need smooth curves while the
    // pictures above keep hard pixels.
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The ring disappears by comparison with the host time, so it needs a repaint after
    // shotFlashUntil to go away. Its position is in units of 0 … 1, unlike the aim below.
    if (overlay.now < overlay.shotFlashUntil && overlay.lastShot
        && drawable(overlay.lastShot->x, overlay.lastShot->y)) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(overlay.lastShotHit ? Theme::lime() : QColor(Qt::white), 3));
        painter.drawEllipse(QPointF(overlay.lastShot->x * w, overlay.lastShot->y * h), ringRadius, ringRadius);
    }

    if (showsCrosshair(overlay.canAim, overlay.paused, engine.phase) && drawable(overlay.aim.x, overlay.aim.y)) {
        // The inverse of aimAt(): an aim of 0.5 in a field 400 wide lands at x = 300.
        const QPointF centre(w * (overlay.aim.x + 1) / 2, h * (overlay.aim.y + 1) / 2);
        drawCrosshair(painter, centre, crosshairColour(engine));
    }

    if (const auto banner = phaseBanner(engine, overlay.paused))
        drawBanner(painter, size, *banner);
    painter.restore();
}

void DuckPlayfield::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_session) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    draw(painter, size(), m_session->engine(), overlay());
}

void DuckPlayfield::mouseMoveEvent(QMouseEvent* event)
{
    if (m_controller) {
        const AimPoint aim = aimAt(event->position(), size());
        m_controller->mouseMoved(aim.x, aim.y);
    }
    QWidget::mouseMoveEvent(event);
}

void DuckPlayfield::mousePressEvent(QMouseEvent* event)
{
    // A press only arms the click. Pressing another button while the left one is held disarms it
    // again.
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void DuckPlayfield::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the field fires nothing, so a shot can be called off by dragging away.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click && m_controller && m_controller->mouseMode()) {
        const AimPoint aim = aimAt(event->position(), size());
        // The aim is updated before the shot, since fire() is given no position here and the mouse
        // may have moved since the last event.
        m_controller->mouseMoved(aim.x, aim.y);
        m_controller->fire(std::nullopt);
    }
    QWidget::mouseReleaseEvent(event);
}
