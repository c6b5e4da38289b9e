// The pieces of the mini-game screen: the fitted playfield with its card, the bordered block with the HUD, the
// two-line instructions and the console-style primary button.
#include "MiniGames/MiniGameViewParts.h"

#include "MiniGames/MiniGameCanvas.h"
#include "MiniGames/MiniGameCore.h"
#include "Shell/Fonts.h"
#include "Shell/Theme.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace minigameview {

namespace {

// The colour is built on the first call and kept, so the returned reference stays valid for as
// long as the program draws.
const QColor& consoleYellow()
{
    static const QColor colour = QColor::fromRgbF(1.0f, 0.89f, 0.02f);
    return colour;
}

const QColor& consoleRed()
{
    static const QColor colour = QColor::fromRgbF(0.97f, 0.075f, 0.15f);
    return colour;
}

// Applied on both sides in layout(), so a card is 56 pixels wider and taller than what it holds.
constexpr int cardPadding = 28;
// Separates title from text, and text from button when there is one.
constexpr int cardSpacing = 18;
constexpr int blockBorder = 2;

// Draws only the block's border, over the playfield and the HUD.
class BorderFrame : public QWidget
{
public:
    BorderFrame(const QColor& colour, QWidget* parent)
        : QWidget(parent)
        , m_colour(colour)
    {
        // The frame lies above the playfield and covers all of it; without this it would take the
        // hover and clicks meant for the widgets below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor c = Theme::withOpacity(m_colour, 0.6);
        const int w = width();
        const int h = height();
        // Inside the bounds, like a border drawn over the block.
        p.fillRect(0, 0, w, blockBorder, c);
        p.fillRect(0, h - blockBorder, w, blockBorder, c);
        // The side strips stop short of the top and bottom ones. The colour is translucent, so a
        // corner filled twice would come out denser than the rest.
        p.fillRect(0, blockBorder, blockBorder, h - 2 * blockBorder, c);
        p.fillRect(w - blockBorder, blockBorder, blockBorder, h - 2 * blockBorder, c);
    }

private:
    QColor m_colour;
};

} // namespace

QFont blackMono(double size, double tracking)
{
    QFont f = Fonts::mono(size, Fonts::Weight::bold, tracking);
    f.setWeight(QFont::Black);
    return f;
}

PrimaryButton::PrimaryButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setFont(blackMono(14, 1));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PrimaryButton::sizeHint() const
{
    const QFontMetrics m(font());
    const int w = m.horizontalAdvance(text()) + 2 * 24;
    // The shadow hangs 4 below the face.
    const int h = std::max(46, m.height() + 2 * 15);
    // paintEvent() takes the same 4 off again to find the face, so both must change together. A
    // 20-pixel font height gives a face of 50 and a hint of 54; at 16 or less the floor of 46
    // applies and the hint is 50.
    return { w, h + 4 };
}

// Draws the whole button itself and leaves out the base class's painting, so no style bezel
// appears. The order matters: shadow, face, border, then label, each over the one before.
void PrimaryButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.4);
    QRectF face(0, 0, width(), height() - 4);
    if (isDown()) {
        // Scaling works about the origin, so the centre is moved there and back; otherwise the
        // pressed button would shrink towards its top left corner. The transform stays on, so
        // shadow, border and label shrink along with the face.
        const QPointF c = face.center();
        p.translate(c);
        p.scale(0.97, 0.97);
        p.translate(-c);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::withOpacity(consoleYellow(), 0.3));
    p.drawRoundedRect(face.translated(0, 4), 5, 5);
    p.setBrush(consoleRed());
    p.drawRoundedRect(face, 5, 5);
    p.setPen(QPen(consoleYellow(), 2));
    p.setBrush(Qt::NoBrush);
    // A 2-pixel pen is centred on its path. Moving the path in by 1 keeps the stroke inside the
    // face, and the radius drops from 5 to 4 to follow the same corner.
    p.drawRoundedRect(face.adjusted(1, 1, -1, -1), 4, 4);
    p.setFont(font());
    p.setPen(consoleYellow());
    p.drawText(face, Qt::AlignCenter, text());
}

BackButton::BackButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(text);
    setAccessibleName(text);
    setFont(blackMono(10));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BackButton::sizeHint() const
{
    const QFontMetrics m(font());
    // The 12 on the left is the chevron's column; paintEvent() starts the text at the same offset.
    return { 12 + m.horizontalAdvance(text()), std::max(m.height(), 12) + 4 };
}

void BackButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = Theme::white(isDown() ? 0.35 : 0.6);
    const double mid = height() / 2.0;
    // Our own drawing of the platform's left chevron.
    QPen pen(colour, 1.7);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath chevron;
    chevron.moveTo(6, mid - 4.5);
    // The tip sits at 1.8 because half of the 1.7-wide pen reaches further left, to 0.95, which
    // still lies inside the widget.
    chevron.lineTo(1.8, mid);
    chevron.lineTo(6, mid + 4.5);
    p.drawPath(chevron);
    p.setFont(font());
    p.setPen(colour);
    p.drawText(QRect(12, 0, width() - 12, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

ClampedText::ClampedText(const QString& text, const QFont& font, const QColor& colour, int maxLines, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_colour(colour)
    , m_maxLines(std::max(maxLines, 1))
{
    setFont(font);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Tells layouts that the height depends on the width they give, which heightForWidth()
    // answers.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Breaks the text afresh on each call. Measuring, painting and shownLines() all go through here,
// so the height reserved matches the lines drawn.
QStringList ClampedText::linesFor(int width) const
{
    QStringList lines;
    if (m_text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int consumed = 0;
    while (lines.size() < m_maxLines) {
        QTextLine line = layout.createLine();
        // An invalid line means the text has run out before the line limit.
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const int start = line.textStart();
        const int length = line.textLength();
        consumed = start + length;
        // With a limit of 2 and 80 characters breaking at 30 and 60, the second line ends at 60
        // with text remaining. Everything from 30 on is then elided to the width, so the ellipsis
        // replaces the overflow instead of following a finished line.
        if (lines.size() + 1 == m_maxLines && consumed < m_text.size()) {
            // The last line shown ends in an ellipsis when text remains.
            const QFontMetrics metrics(font());
            lines << metrics.elidedText(m_text.mid(start), Qt::ElideRight, width);
            consumed = int(m_text.size());
            break;
        }
        lines << m_text.mid(start, length).trimmed();
    }
    layout.endLayout();
    return lines;
}

int ClampedText::heightForWidth(int width) const
{
    const QFontMetrics metrics(font());
    // At least one line is counted, so an empty text still keeps the height of a line.
    const int count = std::max<int>(int(linesFor(width).size()), 1);
    return count * metrics.lineSpacing();
}

QSize ClampedText::sizeHint() const
{
    return { 200, heightForWidth(width() > 0 ? width() : 200) };
}

QSize ClampedText::minimumSizeHint() const
{
    return { 0, QFontMetrics(font()).lineSpacing() };
}

void ClampedText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_colour);
    const QFontMetrics metrics(font());
    int y = 0;
    for (const QString& line : linesFor(width())) {
        p.drawText(QRect(0, y, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}

CardOverlay::CardOverlay(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CardOverlay::setCard(const QString& title, const QString& text, QSize button)
{
    // The screen hands the card over on every change it sees, pointer moves included.
    if (title == m_title && text == m_text && button == m_button)
        return;
    m_title = title;
    m_text = text;
    m_button = button;
    update();
}

// Nothing here is cached: the rectangles follow from the strings, the button size and the widget's
// current size. Painting and buttonRect() therefore agree as long as the fonts measured here are
// the ones paintEvent() sets.
CardOverlay::Layout CardOverlay::layout() const
{
    const QFontMetrics titleMetrics(blackMono(30));
    const QFontMetrics textMetrics(Fonts::font(13));
    // The floor keeps the wrapping width positive when the overlay is narrower than its padding,
    // as before it is first sized.
    const int maxText = std::max(width() - 2 * cardPadding, 40);
    const QRect textBounds
        = textMetrics.boundingRect(QRect(0, 0, maxText, 10000), Qt::AlignHCenter | Qt::TextWordWrap, m_text);
    const QSize titleSize(titleMetrics.horizontalAdvance(m_title), titleMetrics.height());
    int inner = std::max(titleSize.width(), textBounds.width());
    // A title 40 high, a text of 32 and a button of 50 give 40 + 18 + 32 + 18 + 50 = 158, and a
    // card of 214 with its padding.
    int height = titleSize.height() + cardSpacing + textBounds.height();
    if (!m_button.isEmpty()) {
        inner = std::max(inner, m_button.width());
        height += cardSpacing + m_button.height();
    }
    Layout l;
    l.card = QRect(0, 0, inner + 2 * cardPadding, height + 2 * cardPadding);
    // The card must be centred before the other rectangles are worked out, since they start from
    // its corner.
    l.card.moveCenter(rect().center());
    const int left = l.card.left() + cardPadding;
    int y = l.card.top() + cardPadding;
    l.title = QRect(left, y, inner, titleSize.height());
    y += titleSize.height() + cardSpacing;
    l.text = QRect(left, y, inner, textBounds.height());
    y += textBounds.height() + cardSpacing;
    // Without a button this rectangle stays null.
    if (!m_button.isEmpty())
        l.button = QRect(QPoint(left + (inner - m_button.width()) / 2, y), m_button);
    return l;
}

QRect CardOverlay::cardRect() const
{
    return layout().card;
}

QRect CardOverlay::buttonRect() const
{
    return layout().button;
}

void CardOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.65f));
    const Layout l = layout();
    p.fillRect(l.card, MiniPalette::ink());
    p.setFont(blackMono(30));
    p.setPen(consoleYellow());
    p.drawText(l.title, Qt::AlignCenter, m_title);
    p.setFont(Fonts::font(13));
    p.setPen(Theme::primary());
    p.drawText(l.text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_text);
}

Playfield::Playfield(MiniGameCanvas* canvas, QWidget* parent)
    : QWidget(parent)
    , m_canvas(canvas)
    , m_overlay(new CardOverlay(this))
    , m_resume(new PrimaryButton(QStringLiteral("RESUME"), this))
{
    m_canvas->setParent(this);
    // Hover and clicks anywhere on the playfield reach this widget, also over the card.
    m_canvas->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without tracking, Qt reports moves only while a mouse button is held, and onHover would miss
    // plain hovering.
    setMouseTracking(true);
    m_overlay->hide();
    m_resume->hide();
    // Reparenting puts the canvas above the existing children, so it is sent to the bottom, under
    // the overlay and the button.
    m_canvas->lower();
    m_resume->raise();
}

void Playfield::showCard(bool shown, const QString& title, const QString& text, bool withButton)
{
    const bool button = shown && withButton;
    // The overlay needs the button's size, and the button its visibility, before place() runs,
    // because place() reads both. An empty size closes the gap in the card.
    m_overlay->setCard(title, text, button ? m_resume->sizeHint() : QSize());
    m_overlay->setVisible(shown);
    m_resume->setVisible(button);
    place();
}

void Playfield::place()
{
    m_canvas->setGeometry(rect());
    // The overlay is sized first, since buttonRect() is computed from its size.
    m_overlay->setGeometry(rect());
    // isVisibleTo() also holds while the playfield itself is not on screen yet, so the button is
    // already in place when it first shows.
    if (m_resume->isVisibleTo(this))
        m_resume->setGeometry(m_overlay->buttonRect());
}

void Playfield::resizeEvent(QResizeEvent*)
{
    place();
}

void Playfield::mouseMoveEvent(QMouseEvent* event)
{
    // The point and the size are both in this widget's logical pixels, so a handler can scale one
    // by the other.
    if (onHover)
        onHover(event->position(), QSizeF(size()));
}

void Playfield::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The handler is called through a copy, so it stays alive even if the call replaces or clears
    // onClick.
    if (auto handler = onClick)
        handler(event->position(), QSizeF(size()));
}

PlayfieldBlock::PlayfieldBlock(Playfield* playfield, QWidget* hud, const QColor& border, QWidget* parent)
    : QWidget(parent)
    , m_playfield(playfield)
    , m_hud(hud)
    , m_border(new BorderFrame(border, this))
{
    m_playfield->setParent(this);
    m_hud->setParent(this);
    // The two widgets reparented above now lie over the border, so it is raised back on top.
    m_border->raise();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize PlayfieldBlock::minimumSizeHint() const
{
    // 160 by 90 is a 16:9 field, so at this size the playfield fills the width exactly above the
    // HUD.
    return { 160, m_hud->sizeHint().height() + 90 };
}

void PlayfieldBlock::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    const int hudHeight = m_hud->sizeHint().height();
    const int room = std::max(h - hudHeight, 0);
    // The largest 16:9 box that fits the room left above the HUD.
    double pw = w;
    double ph = pw * 9.0 / 16.0;
    // In a 640 by 400 block with a HUD of 60, the full width would need 360 but the room is 340,
    // so the height decides and the width becomes 604, leaving 18 on either side.
    if (ph > room) {
        ph = room;
        pw = ph * 16.0 / 9.0;
    }
    const int fieldW = int(std::lround(pw));
    const int fieldH = int(std::lround(ph));
    // Field and HUD are centred as one group. A 640 by 500 block with a HUD of 60 has a field of
    // 360, so 40 stays free above it and 40 below the HUD.
    const int top = (h - fieldH - hudHeight) / 2;
    m_playfield->setGeometry((w - fieldW) / 2, top, fieldW, fieldH);
    m_hud->setGeometry(0, top + fieldH, w, hudHeight);
    m_border->setGeometry(rect());
}

Hud::Hud(QWidget* parent)
    : QWidget(parent)
{
    // Promises Qt that each paint covers the whole widget, so nothing is erased beforehand;
    // paintEvent() must keep filling all of rect().
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Hud::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), MiniPalette::ink());
}

} // namespace minigameview
