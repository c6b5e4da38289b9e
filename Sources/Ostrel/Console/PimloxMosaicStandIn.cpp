// A plain grid of the catalog's games that stands where the scrolling cover wall is not built yet:
// it shows the draw highlight, reports a tapped game, and is dimmed and frozen by the home.
#include "Console/PimloxMosaicStandIn.h"

#include "Console/PimloxStyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

// Keeps one copy of the inputs and derives the grid from it on demand: setInputs swaps the copy
// and schedules a repaint, and both painting and click handling ask tileRect where a game stands.
// No layout is cached, so a resize or a changed catalog moves the drawn tiles and their click
// areas together.
PimloxMosaicStandIn::PimloxMosaicStandIn(std::function<void(const PimloxGame&)> inspect, QWidget* parent)
    : QWidget(parent)
    , m_inspect(std::move(inspect))
{
}

void PimloxMosaicStandIn::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    update();
}

QRect PimloxMosaicStandIn::tileRect(std::size_t index) const
{
    const int count = static_cast<int>(m_inputs.games.size());
    if (count == 0)
        return {};
    // At most four columns, then as many rows as needed: 6 games give 4 columns and (6 + 3) / 4 =
    // 2 rows, the last one half full.
    const int columns = std::min(count, 4);
    const int rows = (count + columns - 1) / columns;
    const int gap = 18;
    // Gaps also run along the outer edges, hence one more gap than tiles: at width 850, (850 - 90)
    // / 4 = 190. In a small widget the 40 and 30 point minimums win and tiles may run past its
    // edge.
    const int tileW = std::max(40, (width() - gap * (columns + 1)) / columns);
    const int tileH = std::max(30, (height() - gap * (rows + 1)) / rows);
    const int i = static_cast<int>(index);
    return { gap + (i % columns) * (tileW + gap), gap + (i / columns) * (tileH + gap), tileW, tileH };
}

void PimloxMosaicStandIn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < m_inputs.games.size(); ++i) {
        const PimloxGame& game = m_inputs.games[i];
        const QRectF tile = QRectF(tileRect(i));
        // A game without a progress entry counts as locked.
        const auto found = m_inputs.progress.find(game.id);
        const bool unlocked = found != m_inputs.progress.end() && found->second.isUnlocked;
        QPainterPath shape;
        shape.addRoundedRect(tile, 6, 6);
        // fmod wraps the hue into 0 to 1: tile 5 reaches 1.10 and gets 0.10.
        const double hue = std::fmod(0.11 * static_cast<double>(i) + 0.55, 1.0);
        painter.fillPath(shape, QColor::fromHsvF(static_cast<float>(hue), 0.55f, 0.28f));
        // Lit and unlocked tiles share the yellow, so only the thicker outline sets the highlight
        // apart.
        const bool lit = m_inputs.highlightedID && *m_inputs.highlightedID == game.id;
        painter.setPen(QPen(lit ? PimloxStyle::yellow() : (unlocked ? PimloxStyle::yellow() : PimloxStyle::white(0.25)),
            lit ? 5 : 2));
        painter.drawPath(shape);
        painter.setFont(PimloxStyle::label(15, 1));
        painter.setPen(Qt::white);
        painter.drawText(tile.adjusted(10, 10, -10, -30), Qt::AlignCenter | Qt::TextWordWrap,
            QString::fromStdString(game.title));
        painter.setFont(PimloxStyle::label(9, 1));
        painter.setPen(unlocked ? PimloxStyle::yellow() : PimloxStyle::white(0.5));
        painter.drawText(tile.adjusted(10, 0, -10, -10), Qt::AlignHCenter | Qt::AlignBottom,
            unlocked ? QStringLiteral("UNLOCKED") : QStringLiteral("LOCKED"));
    }
}

void PimloxMosaicStandIn::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_inputs.ambientEnabled)
        return;
    for (std::size_t i = 0; i < m_inputs.games.size(); ++i) {
        if (tileRect(i).contains(event->position().toPoint())) {
            if (auto inspect = m_inspect)
                inspect(m_inputs.games[i]);
            return;
        }
    }
}
