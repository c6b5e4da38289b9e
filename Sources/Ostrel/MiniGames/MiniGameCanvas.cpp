// The view of one mini-game state: scaling, background, the game's drawing and the optional crosshair.
#include "MiniGames/MiniGameCanvas.h"

#include "Common/RulesMath.h"
#include "MiniGames/MiniPixels.h"
#include "Platform/RepaintPacer.h"

#include <QPaintEvent>
#include <QPainter>

#include <utility>

MiniGameCanvas::MiniGameCanvas(MiniGameDefinition game, MiniState state, MiniInput input, QWidget* parent)
    : QWidget(parent)
    , m_game(std::move(game))
    , m_state(std::move(state))
    , m_input(input)
    , m_pacer(new RepaintPacer(this, [this] { update(changedArea()); }))
{
    // Every pixel is painted, so nothing behind needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(accessibilityLabel(m_game, m_state));
}

void MiniGameCanvas::setState(const MiniState& state)
{
    m_state = state;
    ++m_serial;
    const QString label = accessibilityLabel(m_game, m_state);
    if (accessibleName() != label)
        setAccessibleName(label);
    m_pacer->request();
}

void MiniGameCanvas::setInput(const MiniInput& input)
{
    if (m_input == input)
        return;
    m_input = input;
    ++m_serial;
    m_pacer->request();
}

void MiniGameCanvas::showFrame()
{
    m_pacer->frame();
}

void MiniGameCanvas::paint(QPainter& painter, QSizeF size, const MiniGameDefinition& game, const MiniState& state,
    const MiniInput& input, MiniLayers* layers, const MiniLayers::Change* surveyed)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(size.width() / playfieldWidth, size.height() / playfieldHeight);
    if (layers && game.layered && game.draw) {
        layers->paint(painter, size, layeredDraw(game, state, input), surveyed);
    } else {
        if (!game.coversPlayfield || !game.draw)
            MiniDraw::fill(painter, 0, 0, playfieldWidth, playfieldHeight, MiniPalette::ink());
        if (game.draw) {
            painter.save();
            game.draw(painter, state, input);
            painter.restore();
        }
    }
    if (game.showsCrosshair) {
        const double x = playfieldWidth * rules::clamp(input.x, 0.0, 1.0);
        const double y = playfieldHeight * rules::clamp(input.y, 0.0, 1.0);
        MiniDraw::frame(painter, QRectF(x - 5, y - 5, 11, 11), Qt::black, 2);
        MiniDraw::blockLine(painter, x - 8, y, x + 8, y, 1, Qt::white);
        MiniDraw::blockLine(painter, x, y - 8, x, y + 8, 1, Qt::white);
        MiniDraw::fill(painter, x, y, 1, 1, MiniPalette::red());
    }
    painter.restore();
}

std::function<void(QPainter&)> MiniGameCanvas::layeredDraw(
    const MiniGameDefinition& game, const MiniState& state, const MiniInput& input)
{
    // The background goes through the game's own shapes, so that the layers know of it.
    return [&game, &state, &input](QPainter& context) {
        context.save();
        {
            MiniPixels background(context);
            background.fill(0, 0, playfieldWidth, playfieldHeight, MiniPalette::ink());
        }
        game.draw(context, state, input);
        context.restore();
    };
}

std::optional<QImage> MiniGameCanvas::render(
    const MiniGameDefinition& game, const MiniState& state, const MiniInput& input, QSize size)
{
    if (size.isEmpty())
        return std::nullopt;
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::black);
    QPainter painter;
    if (!painter.begin(&image))
        return std::nullopt;
    paint(painter, QSizeF(size), game, state, input);
    painter.end();
    return image;
}

QString MiniGameCanvas::accessibilityLabel(const MiniGameDefinition& game, const MiniState& state)
{
    return QString::fromStdString(game.title) + QStringLiteral(". Score ") + QString::number(state.score)
        + QStringLiteral(". ") + QString::number(state.lives) + QStringLiteral(" lives.");
}

bool MiniGameCanvas::drawsInLayers() const
{
    // The crosshair is drawn over the layers and follows the pointer; such a game repaints whole.
    return m_game.layered && m_game.draw && !m_game.showsCrosshair;
}

const MiniLayers::Change& MiniGameCanvas::currentChange()
{
    const qreal ratio = devicePixelRatioF();
    if (m_changeSerial != m_serial || m_changeSize != size() || m_changeRatio != ratio) {
        m_change = MiniLayers::survey(QSizeF(size()), ratio, layeredDraw(m_game, m_state, m_input));
        m_changeSerial = m_serial;
        m_changeSize = size();
        m_changeRatio = ratio;
    }
    return m_change;
}

QRegion MiniGameCanvas::changedArea()
{
    const QRegion whole(rect());
    if (!drawsInLayers() || !m_shown.valid || m_shown.size != size() || m_shown.ratio != devicePixelRatioF())
        return whole;
    const MiniLayers::Change& change = currentChange();
    if (change.key != m_shown.key)
        return whole;
    // Where the moving shapes draw what they drew in the frame on screen, the screen already shows them.
    if (m_shown.tiled && change.frame)
        return MiniLayers::tileArea(QSizeF(size()), devicePixelRatioF(), [this, &change](int index) {
            return tileDiffers(change, index);
        }) & whole;
    return (m_shown.area | change.area) & whole;
}

bool MiniGameCanvas::tileDiffers(const MiniLayers::Change& change, int index) const
{
    const auto i = std::size_t(index);
    return m_shown.mixed[i] || m_shown.contents[i] != change.frame->content(index);
}

void MiniGameCanvas::paintEvent(QPaintEvent* event)
{
    const MiniLayers::Change* surveyed = drawsInLayers() ? &currentChange() : nullptr;
    {
        QPainter painter(this);
        paint(painter, QSizeF(size()), m_game, m_state, m_input, &m_layers, surveyed);
    }
    if (!drawsInLayers())
        return;
    // Outside the painted region the screen keeps what it showed.
    const QRegion painted = event->region();
    const QRegion whole(rect());
    const MiniLayers::Change& change = currentChange();
    if ((whole - painted).isEmpty()) {
        m_shown = Shown { true, change.key, size(), devicePixelRatioF(), change.area };
        if (change.frame) {
            m_shown.tiled = true;
            for (int i = 0; i < MiniLayers::Frame::tiles; ++i)
                m_shown.contents[std::size_t(i)] = change.frame->content(i);
        }
        return;
    }
    // What still differs is painted with the next frame, as any other change: the input moves on between the
    // request and its paint (a pointer reports twice a frame), and a paint of its own at once would double the
    // frame rate for the few tiles it left.
    if (!m_shown.valid || m_shown.key != change.key || m_shown.size != size() || m_shown.ratio != devicePixelRatioF()) {
        m_shown.valid = false;
        m_pacer->request();
        return;
    }
    m_shown.area = (m_shown.area - painted) | change.area;
    bool stale = false;
    if (m_shown.tiled && change.frame) {
        // A differing tile painted whole now shows the current content; one painted in part shows a mix.
        for (int i = 0; i < MiniLayers::Frame::tiles; ++i) {
            if (!tileDiffers(change, i))
                continue;
            const QRect tile = MiniLayers::tileRect(QSizeF(size()), devicePixelRatioF(), i);
            const QRegion left = QRegion(tile) - painted;
            if (left.isEmpty()) {
                m_shown.contents[std::size_t(i)] = change.frame->content(i);
                m_shown.mixed[std::size_t(i)] = false;
                continue;
            }
            if (left != QRegion(tile))
                m_shown.mixed[std::size_t(i)] = true;
            stale = true;
        }
    } else {
        m_shown.tiled = false;
        stale = !(m_shown.area - painted).isEmpty();
    }
    if (stale)
        m_pacer->request();
}
