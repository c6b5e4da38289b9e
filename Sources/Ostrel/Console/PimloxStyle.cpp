// The console's look: its four colours, its faces, the picture locator, the logo and the button style.
#include "Console/PimloxStyle.h"

#include "Platform/ResourceBundle.h"
#include "Shell/Fonts.h"

#include <QFontMetricsF>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

// Draws the console's logo and buttons and supplies the colours, fonts, picture paths and labels
// they share. The logo and button widgets only work out their rectangle and state, then hand over
// to a paint function that takes any painter. Those functions save and restore the painter, so its
// state is unchanged for the caller. A button's size hint, painting and hit test all set aside the
// same strip at the bottom for the ledge, so a change to one must be made in the others.
const QColor& PimloxStyle::yellow()
{
    static const QColor colour = QColor::fromRgbF(1.0f, 0.89f, 0.02f);
    return colour;
}

const QColor& PimloxStyle::red()
{
    static const QColor colour = QColor::fromRgbF(0.97f, 0.075f, 0.15f);
    return colour;
}

const QColor& PimloxStyle::cyan()
{
    static const QColor colour = QColor::fromRgbF(0.0f, 0.78f, 0.94f);
    return colour;
}

const QColor& PimloxStyle::panel()
{
    static const QColor colour = QColor::fromRgbF(0.055f, 0.055f, 0.055f);
    return colour;
}

QColor PimloxStyle::white(double opacity)
{
    return withOpacity(Qt::white, opacity);
}

// Scales the colour's own alpha instead of replacing it: a colour at 0.5 with opacity 0.5 ends at
// 0.25. The clamp keeps the result in the range that setAlphaF accepts.
QColor PimloxStyle::withOpacity(const QColor& colour, double opacity)
{
    QColor c = colour;
    c.setAlphaF(static_cast<float>(std::clamp(colour.alphaF() * opacity, 0.0, 1.0)));
    return c;
}

QFont PimloxStyle::font(double size, Weight weight, bool monospaced, double tracking, bool italic)
{
    // The console's weights are the shared ones, in the same order.
    static_assert(int(Weight::regular) == int(Fonts::Weight::regular) && int(Weight::medium) == int(Fonts::Weight::medium)
        && int(Weight::semibold) == int(Fonts::Weight::semibold) && int(Weight::bold) == int(Fonts::Weight::bold)
        && int(Weight::black) == int(Fonts::Weight::black));
    QFont f = Fonts::font(size, static_cast<Fonts::Weight>(weight),
        monospaced ? Fonts::Design::monospaced : Fonts::Design::system, tracking);
    f.setItalic(italic);
    return f;
}

// The name is given without its extension; only PNG files are looked for.
std::optional<QString> PimloxStyle::assetURL(const QString& name)
{
    return ResourceBundle::shared().location(QStringLiteral("Pimlox"), name, QStringLiteral("png"));
}

// ---- Logo

PimloxLogo::PimloxLogo(QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Pimlox"));
    // Clicks pass through to whatever lies beneath the logo.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

PimloxLogo::PimloxLogo(int width, int height, QWidget* parent)
    : PimloxLogo(parent)
{
    setFixedSize(width, height);
}

// Loads the picture on first use and keeps the outcome for the life of the process. A failure is
// kept too, so a missing or unreadable file is not tried again, and paint draws the text logo each
// time.
const std::optional<QImage>& PimloxLogo::image()
{
    static const std::optional<QImage> picture = []() -> std::optional<QImage> {
        const auto url = PimloxStyle::assetURL(QStringLiteral("pimlox-logo"));
        if (!url)
            return std::nullopt;
        QImageReader reader(*url);
        QImage decoded = reader.read();
        if (decoded.isNull())
            return std::nullopt;
        return decoded;
    }();
    return picture;
}

void PimloxLogo::paint(QPainter& painter, const QRectF& box)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (const auto& picture = image()) {
        // Fits the picture inside the box without distortion and centres it: a 200 by 100 picture
        // in a 100 by 100 box is drawn 100 by 50, starting 25 below the top.
        QSizeF fitted = QSizeF(picture->size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2,
            fitted.width(), fitted.height());
        painter.drawImage(target, *picture);
    } else {
        QFont f = PimloxStyle::font(38, PimloxStyle::Weight::black, true, -3, true);
        QFontMetricsF metrics(f);
        const QString text = QStringLiteral("Pimlox");
        // The text keeps its size where it fits and shrinks only for a frame too small for it.
        const double width = metrics.horizontalAdvance(text);
        // The tighter of the two directions decides: text 120 wide in a box 60 wide gives 0.5 if
        // the height fits. The lower bound of 1 on the width prevents a division by zero.
        const double scale
            = std::min(1.0, std::min(box.width() / std::max(width, 1.0), box.height() / metrics.height()));
        // Moving the origin to the box's centre before scaling keeps the text centred at any
        // scale, which is why textBox is laid out around zero.
        painter.translate(box.center());
        painter.scale(scale, scale);
        const QRectF textBox(-width / 2 - 4, -metrics.height() / 2, width + 8, metrics.height());
        painter.setFont(f);
        painter.setPen(PimloxStyle::red());
        // The red copy, 3 units right and down, must come first so that the yellow text covers it
        // and leaves it as a shadow.
        painter.drawText(textBox.translated(3, 3), Qt::AlignCenter, text);
        painter.setPen(PimloxStyle::yellow());
        painter.drawText(textBox, Qt::AlignCenter, text);
    }
    painter.restore();
}

void PimloxLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()));
}

// ---- Button style

QFont PimloxButtonStyle::labelFont()
{
    return PimloxStyle::font(fontSize, PimloxStyle::Weight::black, true, tracking);
}

QSizeF PimloxButtonStyle::size(const QString& text)
{
    QFontMetricsF metrics(labelFont());
    const double width = metrics.horizontalAdvance(text) + 2 * horizontalPadding;
    const double height = std::max(minimumHeight, metrics.height() + 2 * verticalPadding);
    // Rounded up so that the conversion to whole pixels in sizeHint cannot cut into the text or
    // its padding.
    return { std::ceil(width), std::ceil(height) };
}

void PimloxButtonStyle::paint(
    QPainter& painter, const QRectF& button, const QString& text, bool enabled, bool pressed) const
{
    if (!enabled) {
        // The whole button fades as one picture, so the ledge does not show through the fill.
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // The margin leaves room for the border, half of which lies outside the outline, and for
        // the ledge below. Without it the layer would clip both.
        const QRectF bounds = button.adjusted(-2, -2, 2, 2 + ledge);
        // The layer is sized in device pixels and told its ratio, so drawing stays in logical
        // units and sharp: at ratio 2, a 100 by 40 area gets 200 by 80 pixels. The fill is needed
        // because a new QImage holds uninitialised pixels.
        QImage layer((bounds.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        {
            // The inner block ends this painter before the layer is drawn. The nested call passes
            // enabled as true, so it goes no deeper than one level.
            QPainter inner(&layer);
            inner.translate(-bounds.topLeft());
            paint(inner, button, text, true, pressed);
        }
        painter.save();
        // Multiplies the opacity already set, so a button inside a half-faded scene is drawn at
        // 0.2.
        painter.setOpacity(painter.opacity() * 0.4);
        painter.drawImage(bounds.topLeft(), layer);
        painter.restore();
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (pressed) {
        const QPointF centre = button.center();
        // Moving to the centre and back makes the button shrink evenly: one 100 wide loses 1.5 on
        // each side.
        painter.translate(centre);
        painter.scale(0.97, 0.97);
        painter.translate(-centre);
    }
    QPainterPath shape;
    shape.addRoundedRect(button, cornerRadius, cornerRadius);
    // Drawn before the fill, so only the strip sticking out below the button remains visible as
    // the ledge.
    if (primary)
        painter.fillPath(shape.translated(0, 4), PimloxStyle::withOpacity(PimloxStyle::yellow(), 0.3));
    painter.fillPath(shape, primary ? PimloxStyle::red() : QColor::fromRgbF(0.1f, 0.1f, 0.1f));
    QPen border(primary ? PimloxStyle::yellow() : PimloxStyle::white(0.3), primary ? 2.0 : 1.0);
    border.setCapStyle(Qt::FlatCap);
    border.setJoinStyle(Qt::MiterJoin);
    border.setMiterLimit(10);
    painter.setPen(border);
    // Without this, drawPath would also fill the shape with whatever brush the caller had set.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.setFont(labelFont());
    painter.setPen(primary ? PimloxStyle::yellow() : QColor(Qt::white));
    painter.drawText(button, Qt::AlignCenter, text);
    painter.restore();
}

PimloxButton::PimloxButton(const QString& text, bool primary, QWidget* parent)
    : QPushButton(text, parent)
{
    m_style.primary = primary;
    // Clicking the button leaves keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PimloxButton::setPrimary(bool primary)
{
    m_style.primary = primary;
    // A repaint is enough, because size() does not depend on primary and the layout stays valid.
    update();
}

QSize PimloxButton::sizeHint() const
{
    const QSizeF s = PimloxButtonStyle::size(text());
    return { static_cast<int>(s.width()), static_cast<int>(s.height()) + PimloxButtonStyle::ledge };
}

void PimloxButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The stroke is centred on the outline, so the outline sits half a line inside the widget.
    const QRectF button = QRectF(0, 0, width(), height() - PimloxButtonStyle::ledge).adjusted(1, 1, -1, -1);
    m_style.paint(painter, button, text(), isEnabled(), isDown());
}

// Leaves the ledge strip out of the clickable area, so a press there does nothing although it lies
// within the widget.
bool PimloxButton::hitButton(const QPoint& pos) const
{
    return QRect(0, 0, width(), height() - PimloxButtonStyle::ledge).contains(pos);
}

// Colours the text through the palette's WindowText role, which QLabel draws with. A parent, if
// given, owns the label; otherwise the caller does. An empty alignment keeps QLabel's default of
// left and vertically centred.
QLabel* PimloxStyle::text(
    const QString& value, const QFont& font, const QColor& colour, QWidget* parent, Qt::Alignment alignment)
{
    auto* label = new QLabel(value, parent);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    if (alignment)
        label->setAlignment(alignment);
    return label;
}
