// The test range: grid, rings, fading shot marks and the live crosshair; in mouse mode the
// pointer aims and a click fires.
#include "Shell/AimSurface.h"

#include "Controller/ControllerModel.h"
#include "Platform/HostClock.h"
#include "Shell/Fonts.h"
#include "Shell/Icons.h"
#include "Shell/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// QPen's own defaults are square caps and bevel joins. Flat caps make each line end exactly at its
// coordinates, so the crosshair ticks span just 18 to 26 pixels and the ring dashes keep their
// gaps.
QPen strokePen(const QColor& colour, double width)
{
    QPen pen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

QString fromStd(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

AimSurface::AimSurface(ControllerModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_frames(new QTimer(this))
{
    // Without tracking, move events arrive only while a button is held, and the aim would not
    // follow a free pointer.
    setMouseTracking(true);
    setMinimumSize(120, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Qt no longer clears the widget before a paint, so paintEvent has to cover every pixel
    // itself. It does so by drawing stillLayer first, which fills the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // At most 60 frames a second so the marks fade (17 ms, since 16 would be 62.5 a second);
    // never paused while shown.
    m_frames->setInterval(17);
    m_frames->setTimerType(Qt::PreciseTimer);
    connect(m_frames, &QTimer::timeout, this, &AimSurface::frame);
    // A change of the model is shown with the next frame, so a pointer moving faster than the
    // display still costs at most one paint a frame.
    connect(&m_model, &ControllerModel::changed, this, [this] { m_changed = true; });
}

// Maps -1..1 on each axis to the area inside the inset: -1 lands on the left or top inset, 1 on
// the right or bottom one, and 0 at width / 2 whatever the inset is. Positive y therefore points
// down the screen.
QPointF AimSurface::aimToPoint(AimPoint aim, double width, double height)
{
    return { inset + (width - 2 * inset) * (aim.x + 1) / 2, inset + (height - 2 * inset) * (aim.y + 1) / 2 };
}

// The inverse of aimToPoint. The divisor is kept at 1 or more so a widget no wider than its two
// insets divides by neither zero nor a negative number. The result is not clamped: a pointer in
// the inset margin gives values beyond -1..1.
AimPoint AimSurface::pointToAim(QPointF point, double width, double height)
{
    return { 2 * (point.x() - inset) / std::max(width - 2 * inset, 1.0) - 1,
        2 * (point.y() - inset) / std::max(height - 2 * inset, 1.0) - 1 };
}

QPainterPath AimSurface::gridPath(double width, double height)
{
    QPainterPath grid;
    // Counted, not accumulated, so a far edge at an exact multiple of 32 gets its line.
    for (int i = 0; i * 32.0 <= width; ++i) {
        grid.moveTo(i * 32.0, 0);
        grid.lineTo(i * 32.0, height);
    }
    for (int i = 0; i * 32.0 <= height; ++i) {
        grid.moveTo(0, i * 32.0);
        grid.lineTo(width, i * 32.0);
    }
    return grid;
}

// Age is in seconds. At 0.4 the ring has radius 8 + 28 * 0.4 = 19.2 and opacity 0.95 * 0.5 =
// 0.475, while the dot has 0.95. The ring stops growing at 0.6 and is gone at 0.8. The dot fades
// to 0.15 by 6.8, holds there, and the mark ends at 8. The negated test also turns away a NaN age.
std::optional<AimSurface::MarkLook> AimSurface::markLook(double age)
{
    if (!(age < 8))
        return std::nullopt;
    const double a = std::max(1 - age / 8, 0.15);
    return MarkLook { 8 + 28 * std::min(age, 0.6), a * std::max(1 - age / 0.8, 0.0), a };
}

// Mouse mode is orange even with a full magazine. reloadHintColour leaves the mode out, so the
// hint can be lime while the crosshair is orange.
QColor AimSurface::crosshairColour() const
{
    if (m_model.mouseMode() || m_model.magazine().remaining == 0 || m_model.isReloading())
        return Theme::orange();
    return Theme::lime();
}

// Centering is tested first because it can be true while the motion state is already "streaming".
// waitingDetail tests in the same order, which keeps the title and the sentence below it about the
// same state.
QString AimSurface::waitingTitle() const
{
    if (m_model.centering())
        return QStringLiteral("Hold still");
    if (m_model.motionState() == "streaming")
        return QStringLiteral("Center the crosshair");
    return QStringLiteral("Waiting for motion");
}

QString AimSurface::waitingDetail() const
{
    if (m_model.centering())
        return QStringLiteral("This orientation will become the center.");
    if (m_model.motionState() == "streaming")
        return QStringLiteral("Press C and aim at the center for 2 seconds.");
    if (m_model.motionWanted())
        return fromStd(m_model.motionMessage());
    return QStringLiteral("Connect sensors or select Mouse to simulate.");
}

// The prefix depends on the empty magazine alone; a reload with rounds left turns the hint orange
// but keeps its plain text.
QString AimSurface::reloadHintText() const
{
    const QString hint = fromStd(m_model.reloadHint());
    if (m_model.magazine().remaining == 0)
        return QStringLiteral("OUT OF AMMO · ") + hint;
    return hint;
}

QColor AimSurface::reloadHintColour() const
{
    return m_model.magazine().remaining == 0 || m_model.isReloading() ? Theme::orange() : Theme::lime();
}

QString AimSurface::topRightLabel() const
{
    if (m_model.mouseMode())
        return QStringLiteral("MOUSE");
    return m_model.canAim() ? QStringLiteral("LIVE") : QStringLiteral("WAITING");
}

QString AimSurface::bottomLeftLabel() const
{
    return m_model.mouseMode() ? QStringLiteral("Move and click")
                               : QStringLiteral("Relative orientation · no 3D position");
}

QString AimSurface::aimText(AimPoint aim)
{
    char text[64];
    std::snprintf(text, sizeof text, "X %+.2f   Y %+.2f", aim.x, aim.y);
    return QString::fromUtf8(text);
}

QString AimSurface::bottomRightLabel() const
{
    return aimText(m_model.aim());
}

// Asks markLook itself, so a mark counts as live here exactly as long as paintMarks would draw it.
bool AimSurface::animating(double now) const
{
    const auto& marks = m_model.shotMarks();
    return std::any_of(
        marks.begin(), marks.end(), [now](const ShotMark& mark) { return markLook(now - mark.created); });
}

void AimSurface::frame()
{
    // Only the shot marks change with time; everything else changes with the model. A frame that
    // would show the same picture is not painted again, but the one after the last mark has gone
    // still is, to clear it.
    if (m_changed || m_marksDrawn || animating(HostClock::seconds())) {
        // Cleared before the repaint is requested. update() only schedules the paint, so a model
        // change signalled after this point sets the flag again and gets the next frame.
        m_changed = false;
        update();
    }
}

void AimSurface::showEvent(QShowEvent* event)
{
    // The timer runs only between show and hide. Model changes while hidden still set m_changed,
    // so the first frame after showing picks them up.
    m_frames->start();
    QWidget::showEvent(event);
}

void AimSurface::hideEvent(QHideEvent* event)
{
    m_frames->stop();
    QWidget::hideEvent(event);
}

void AimSurface::mouseMoveEvent(QMouseEvent* event)
{
    const AimPoint aim = pointToAim(event->position(), width(), height());
    m_model.mouseMoved(aim.x, aim.y);
}

void AimSurface::mouseReleaseEvent(QMouseEvent* event)
{
    // Firing on release lets the player cancel a click by dragging off the surface before letting
    // go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_model.mouseMode())
        m_model.fire(std::nullopt);
}

void AimSurface::paintEvent(QPaintEvent*)
{
    // Read once, so all marks in this picture are aged against the same moment.
    const double now = HostClock::seconds();
    QPainter p(this);
    // The panel, the grid, the rings and the cross never change with the model: they are drawn
    // once per size and pixel density, so a frame only adds what moves.
    p.drawPixmap(0, 0, stillLayer());
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(0, 0, width(), height());
    QPainterPath shape;
    shape.addRoundedRect(bounds, 16, 16);
    // Keeps marks near a corner from spilling over the rounded edge of the panel.
    p.setClipPath(shape);
    paintMarks(p, now);
    if (!m_model.canAim())
        paintWaitingCard(p);
    else
        paintReloadHint(p);
    paintCornerLabels(p);
    // The border comes last and unclipped, so the antialiased clip does not thin it. The
    // half-pixel inset below centres the 1-pixel line on whole pixels inside the widget.
    p.setClipping(false);
    p.setPen(QPen(Theme::line(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// Rebuilt only when the size or the pixel ratio differs from the cached one, so anything that
// depends on the model must be painted in paintEvent instead.
const QPixmap& AimSurface::stillLayer()
{
    const double ratio = devicePixelRatioF();
    if (!m_still.isNull() && m_stillSize == size() && m_stillRatio == ratio)
        return m_still;
    m_stillSize = size();
    m_stillRatio = ratio;
    // Allocated in device pixels, then tagged with the ratio so painting stays in widget
    // coordinates: 400 x 300 at ratio 2 is an 800 x 600 pixmap that still covers 400 x 300.
    m_still = QPixmap(size() * ratio);
    m_still.setDevicePixelRatio(ratio);
    QPainter p(&m_still);
    // The range paints every pixel of its rectangle, so nothing beneath it is redrawn with each
    // frame: its rounded corners show the background of the screen it lies on.
    p.fillRect(rect(), Theme::background());
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(0, 0, width(), height());
    QPainterPath shape;
    shape.addRoundedRect(bounds, 16, 16);
    p.setClipPath(shape);
    p.fillPath(shape, Theme::panel());
    paintStillCanvas(p);
    return m_still;
}

void AimSurface::paintStillCanvas(QPainter& p)
{
    const double w = width();
    const double h = height();
    const double cx = w / 2;
    const double cy = h / 2;

    p.strokePath(gridPath(w, h), strokePen(Theme::white(0.035), 1));

    QPen ring = strokePen(Theme::white(0.1), 1);
    // Dash lengths are multiples of the pen width; at width 1 they are 3 pixels drawn and 5
    // skipped.
    ring.setDashPattern({ 3, 5 });
    ring.setDashOffset(0);
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    // The radii are fixed pixels, not scaled with the widget, so below 210 pixels the outer ring
    // is cut by the clip.
    for (double r : { 35.0, 70.0, 105.0 })
        p.drawEllipse(QPointF(cx, cy), r, r);

    QPainterPath cross;
    cross.moveTo(cx, 24);
    cross.lineTo(cx, h - 24);
    cross.moveTo(24, cy);
    cross.lineTo(w - 24, cy);
    p.strokePath(cross, strokePen(Theme::white(0.065), 1));
}

void AimSurface::paintMarks(QPainter& p, double now)
{
    const double w = width();
    const double h = height();

    // Recomputed by each paint and read by frame(). When the last mark has expired it is still
    // true from the previous paint, which causes one more paint; that one leaves it false and the
    // painting stops.
    m_marksDrawn = false;
    for (const ShotMark& mark : m_model.shotMarks()) {
        const auto look = markLook(now - mark.created);
        if (!look)
            continue;
        m_marksDrawn = true;
        const QColor c = mark.acoustic ? Theme::orange() : QColor(Qt::white);
        const QPointF at = aimToPoint(mark.point, w, h);
        if (look->ringOpacity > 0) {
            p.setPen(strokePen(Theme::withOpacity(c, look->ringOpacity), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(at, look->ringRadius, look->ringRadius);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::withOpacity(c, look->dotOpacity));
        p.drawEllipse(at, 3, 3);
    }

    // Drawn after the marks so the crosshair stays on top of them.
    if (m_model.canAim()) {
        const QColor c = crosshairColour();
        const QPointF at = aimToPoint(m_model.aim(), w, h);
        p.setPen(strokePen(c, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(at, 13, 13);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(at, 2, 2);
        QPainterPath ticks;
        ticks.moveTo(at.x() - 18, at.y());
        ticks.lineTo(at.x() - 26, at.y());
        ticks.moveTo(at.x(), at.y() - 18);
        ticks.lineTo(at.x(), at.y() - 26);
        ticks.moveTo(at.x() + 18, at.y());
        ticks.lineTo(at.x() + 26, at.y());
        ticks.moveTo(at.x(), at.y() + 18);
        ticks.lineTo(at.x(), at.y() + 26);
        p.strokePath(ticks, strokePen(c, 1.5));
    }
}

void AimSurface::paintWaitingCard(QPainter& p)
{
    const QFont titleFont = Fonts::font(18, Fonts::Weight::medium);
    const QFont detailFont = Fonts::font(11);
    const QString title = waitingTitle();
    const QString detail = waitingDetail();
    const QFontMetricsF tm(titleFont);
    const QFontMetricsF dm(detailFont);
    const double iconSide = 28;
    // Measures the detail wrapped at 320 pixels; the height of 10000 just leaves room for as many
    // lines as it needs.
    const QRectF detailBox = dm.boundingRect(QRectF(0, 0, 320, 10000), Qt::AlignHCenter | Qt::TextWordWrap, detail);
    const double titleWidth = tm.horizontalAdvance(title);
    const double contentWidth = std::max({ iconSide, titleWidth, detailBox.width() });
    // These terms must match the steps of y below. A title 22 high and a detail 30 high give 28 +
    // 10 + 22 + 10 + 30 = 100, and a card of 148 with its padding.
    const double contentHeight = iconSide + 10 + tm.height() + 10 + detailBox.height();
    const QRectF card(width() / 2.0 - contentWidth / 2 - 24, height() / 2.0 - contentHeight / 2 - 24, contentWidth + 48,
        contentHeight + 48);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::withOpacity(Theme::background(), 0.93));
    p.drawRoundedRect(card, 14, 14);

    double y = card.top() + 24;
    const auto symbol = m_model.centering() ? Icons::Symbol::scope : Icons::Symbol::airpodsPro;
    Icons::paint(p, symbol, QRectF(width() / 2.0 - iconSide / 2, y, iconSide, iconSide), Theme::lime());
    y += iconSide + 10;
    p.setFont(titleFont);
    p.setPen(Theme::primary());
    p.drawText(QRectF(card.left(), y, card.width(), tm.height()), Qt::AlignHCenter | Qt::AlignVCenter, title);
    y += tm.height() + 10;
    p.setFont(detailFont);
    p.setPen(Theme::muted());
    // Uses the measured width of 320, not the card's, which may be narrower, so the lines break
    // where they did when measured.
    p.drawText(QRectF(width() / 2.0 - 160, y, 320, detailBox.height()), Qt::AlignHCenter | Qt::TextWordWrap, detail);
}

void AimSurface::paintReloadHint(QPainter& p)
{
    const QFont font = Fonts::font(11, Fonts::Weight::medium);
    const QFontMetricsF fm(font);
    const QString text = reloadHintText();
    // Leaves 20 pixels outside the capsule and 14 inside it on each side: a widget 120 wide has 52
    // for the text.
    const double maxText = std::max(0.0, width() - 40.0 - 28.0);
    const QRectF textBox = fm.boundingRect(QRectF(0, 0, maxText, 10000), Qt::AlignHCenter | Qt::TextWordWrap, text);
    const QRectF capsule(width() / 2.0 - textBox.width() / 2 - 14, 42, textBox.width() + 28, textBox.height() + 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::withOpacity(Theme::background(), 0.85));
    // Half the shorter side gives round ends, also when a narrow widget wraps the hint into a
    // capsule taller than it is wide.
    const double r = std::min(capsule.height(), capsule.width()) / 2;
    p.drawRoundedRect(capsule, r, r);
    p.setFont(font);
    p.setPen(reloadHintColour());
    p.drawText(capsule.adjusted(14, 8, -14, -8), Qt::AlignHCenter | Qt::TextWordWrap, text);
}

void AimSurface::paintCornerLabels(QPainter& p)
{
    // All four labels share this rectangle and are placed by alignment alone. The lower bound of 0
    // keeps it from turning inside out on a tiny widget.
    const QRectF area(16, 16, std::max(0, width() - 32), std::max(0, height() - 32));
    p.setPen(Theme::muted());
    p.setFont(Fonts::mono(9, Fonts::Weight::regular, 1.4));
    p.drawText(area, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("TEST RANGE"));
    p.setFont(Fonts::mono(9));
    p.drawText(area, Qt::AlignRight | Qt::AlignTop, topRightLabel());
    p.drawText(area, Qt::AlignLeft | Qt::AlignBottom, bottomLeftLabel());
    p.drawText(area, Qt::AlignRight | Qt::AlignBottom, bottomRightLabel());
}
