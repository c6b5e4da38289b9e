// The revolver cylinder of the saloon HUD, drawn from shapes and gradients.
#include "Western/WesternGameViewParts.h"

#include <QGraphicsDropShadowEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

// Levels and opacity run from 0 to 1; QColor::fromRgbF() gives an invalid colour for levels
// outside that range.
QColor grey(double level, double opacity = 1.0)
{
    return QColor::fromRgbF(float(level), float(level), float(level), float(opacity));
}

QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

// A circle of `rect` stroked inside its edge: the pen's centre runs half a width in.
void strokeInside(QPainter& p, const QRectF& rect, double width, const QColor& colour)
{
    const double half = width / 2;
    p.setPen(QPen(colour, width));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(rect.adjusted(half, half, -half, -half));
}

// Draws from the back to the front: dark hole, rim, then for a loaded chamber the brass case, its
// ring and the primer. The insets are fixed pixels, not fractions of the square.
void chamber(QPainter& p, const QRectF& square, bool loaded)
{
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(0.035, 0.028, 0.02));
    p.drawEllipse(square);
    strokeInside(p, square, 1, grey(0.46));
    if (!loaded)
        return;
    const QRectF caseRect = square.adjusted(2, 2, -2, -2);
    QLinearGradient brass(caseRect.topLeft(), caseRect.bottomRight());
    brass.setColorAt(0, rgb(1.0, 0.79, 0.39));
    brass.setColorAt(1, rgb(0.6, 0.35, 0.12));
    p.setPen(Qt::NoPen);
    p.setBrush(brass);
    p.drawEllipse(caseRect);
    p.setPen(QPen(rgb(0.37, 0.21, 0.07), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(square.adjusted(4, 4, -4, -4));
    const QRectF primer = square.adjusted(6.5, 6.5, -6.5, -6.5);
    // In the 76-pixel cylinder a chamber is 18.62 wide, which leaves 5.62 for the primer. A
    // chamber of 13 or less leaves nothing, and the primer is skipped.
    if (primer.width() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(rgb(1.0, 0.83, 0.51));
        p.drawEllipse(primer);
        strokeInside(p, primer, 0.7, QColor::fromRgbF(0, 0, 0, 0.35f));
    }
}

} // namespace

RevolverCylinder::RevolverCylinder(QWidget* parent)
    : QWidget(parent)
{
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.4f));
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 2);
    setGraphicsEffect(shadow);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RevolverCylinder::setRemainingAmmo(std::int64_t rounds)
{
    // refresh() calls this at every notice; an unchanged count costs no repaint.
    if (rounds == m_remainingAmmo)
        return;
    m_remainingAmmo = rounds;
    update();
}

QPointF RevolverCylinder::chamberOffset(int chamber, double side)
{
    // Chamber 0 stands at the top and the rest follow clockwise in steps of 60 degrees, since y
    // grows downwards. For a side of 76 the radius is 22.8: chamber 0 lies at (0, -22.8), chamber
    // 1 at about (19.7, -11.4).
    const double theta = chamber * std::numbers::pi / 3 - std::numbers::pi / 2;
    return { std::cos(theta) * 0.3 * side, std::sin(theta) * 0.3 * side };
}

// Draws from its arguments alone, in the largest centred square of the box, and restores the
// painter at the end.
void RevolverCylinder::paint(QPainter& p, const QRectF& box, std::int64_t remainingAmmo)
{
    const double side = std::min(box.width(), box.height());
    // Written as a negation so that a side that is not a number also stops here.
    if (!(side > 0))
        return;
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    const QPointF c = square.center();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient body(square.topLeft(), square.bottomRight());
    body.setColorAt(0, grey(0.38));
    body.setColorAt(0.5, grey(0.13));
    body.setColorAt(1, grey(0.25));
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawEllipse(square);
    strokeInside(p, square, 2, QColor::fromRgbF(0, 0, 0, 0.8f));
    p.setPen(QPen(grey(1.0, 0.18), 1));
    // strokeInside() has left the painter without a brush, so this draws only a ring over the
    // body.
    p.drawEllipse(square.adjusted(3, 3, -3, -3));

    const double inset = 0.15 * side;
    p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.3f), 1));
    p.drawEllipse(square.adjusted(inset, inset, -inset, -inset));

    // Chambers are 0.245 of the side wide while neighbouring centres are 0.3 apart, so they never
    // touch.
    const double c6 = 0.245 * side;
    for (int i = 0; i < 6; ++i) {
        const QPointF at = c + chamberOffset(i, side);
        chamber(p, QRectF(at.x() - c6 / 2, at.y() - c6 / 2, c6, c6), isLoaded(i, remainingAmmo));
    }

    const double hub = 0.13 * side;
    const QRectF hubRect(c.x() - hub / 2, c.y() - hub / 2, hub, hub);
    p.setPen(Qt::NoPen);
    p.setBrush(grey(0.12));
    p.drawEllipse(hubRect);
    strokeInside(p, hubRect, 1, grey(0.42));

    // With the origin moved to the centre, the slot turns about the hub's middle; restore() undoes
    // both steps.
    p.translate(c);
    p.rotate(-30);
    p.fillRect(QRectF(-0.035 * side, -0.75, 0.07 * side, 1.5), QColor::fromRgbF(0, 0, 0, 0.75f));
    p.restore();
}

void RevolverCylinder::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), m_remainingAmmo);
}
