// The card laid over the console home when a drawn game's run ends: headline, title, the run's score
// beside the personal best, the unlock state, and a short celebration of a newly unlocked game.
#include "Console/PimloxResultCard.h"

#include "Console/PimloxStyle.h"
#include "Console/PimloxSymbols.h"
#include "Platform/ReduceMotion.h"

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

QLabel* text(const QString& value, const QFont& font, const QColor& colour, QWidget* parent)
{
    return PimloxStyle::text(value, font, colour, parent, Qt::AlignCenter);
}

// A symbol at a font size, as a small fixed square.
class SymbolView : public QWidget
{
public:
    SymbolView(PimloxSymbols::Symbol symbol, int size, QColor colour, QWidget* parent)
        : QWidget(parent)
        , m_symbol(symbol)
        , m_colour(colour)
    {
        // The size is fixed so that a layout cannot stretch the square; the symbol is painted into
        // the whole of it.
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        PimloxSymbols::paint(painter, m_symbol, QRectF(rect()), m_colour);
    }

private:
    PimloxSymbols::Symbol m_symbol;
    QColor m_colour;
};

// The platform's linear progress bar, tinted.
class UnlockBar : public QWidget
{
public:
    // The fraction is used as given, so it must lie in 0 … 1; unlockFraction clamps the value to
    // that range.
    UnlockBar(double fraction, QWidget* parent)
        : QWidget(parent)
        , m_fraction(fraction)
    {
        setFixedSize(320, 6);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PimloxStyle::white(0.16));
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
        // With nothing earned the fill is left out and only the pale track shows. A fraction of
        // 0.25 fills 80 of the 320 pixels.
        if (m_fraction > 0) {
            painter.setBrush(PimloxStyle::yellow());
            painter.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), 3, 3);
        }
    }

private:
    double m_fraction;
};

// The panel: the rounded dark rectangle with its yellow outline.
class Panel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The inset is half the 3 pixel pen, so the outline's outer edge meets the widget's edge
        // instead of being cut off by it.
        shape.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 12, 12);
        painter.fillPath(shape, PimloxStyle::panel());
        painter.setPen(QPen(PimloxStyle::yellow(), 3));
        painter.drawPath(shape);
    }
};

// Draws the panel, children included, scaled about its centre: the celebration's swell.
class ScaleEffect : public QGraphicsEffect
{
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setScale(double scale)
    {
        if (scale == m_scale)
            return;
        m_scale = scale;
        // Qt has to be told whenever boundingRectFor would answer differently; otherwise it goes
        // on repainting the area of the old scale and the edges of the swollen panel are clipped
        // or left behind.
        updateBoundingRect();
        update();
    }
    // Grows the rectangle evenly about its centre: at the full scale of 1.035 a width of 530
    // becomes 548.55, about 9.3 pixels more on either side.
    QRectF boundingRectFor(const QRectF& rect) const override
    {
        const QPointF centre = rect.center();
        const QSizeF size = rect.size() * m_scale;
        return { centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height() };
    }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        // The picture comes without padding, and offset receives the place its top left corner has
        // to be drawn at.
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // Read from the last call to the first: the centre moves to the origin, the picture is
        // scaled there, and the centre moves back. Without the two moves the panel would grow away
        // from the origin of its coordinates.
        painter->translate(centre);
        painter->scale(m_scale, m_scale);
        painter->translate(-centre);
        painter->drawPixmap(offset, picture);
        painter->restore();
    }

private:
    double m_scale = 1;
};

constexpr double springSeconds = 0.6; // the spring has settled to within 0.03 % by then
constexpr double easeOutSeconds = 0.3;

} // namespace

// Evaluates 1 - (1 + wt)e^(-wt) with w = 2π / 0.35, about 17.95. After 0.1 s wt is 1.795 and the
// result about 0.54; after 0.35 s it is about 0.99. A time before the start counts as 0 and gives
// 0.
double PimloxResultCard::springIn(double seconds)
{
    // Critically damped (damping fraction 1) with a response of 0.35 s: it never overshoots.
    const double omega = 2 * M_PI / 0.35;
    const double t = std::max(seconds, 0.0);
    return std::clamp(1 - (1 + omega * t) * std::exp(-omega * t), 0.0, 1.0);
}

double PimloxResultCard::easeOut(double progress)
{
    // Built on the first call and shared by the later ones. The first control point lies on the
    // start and the second is level with the end, so the curve sets off fast and arrives flat.
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(std::clamp(progress, 0.0, 1.0));
}

QString PimloxResultCard::scoreText(std::int64_t value)
{
    // QLocale() is the program's default locale, so 12500 reads 12,500 under US English and is
    // grouped differently elsewhere.
    return QLocale().toString(static_cast<qlonglong>(value));
}

double PimloxResultCard::unlockFraction(std::int64_t bestScore, std::int64_t unlockScore)
{
    // The floor of 1 keeps an unlock score of 0 from dividing by zero. Both values become doubles
    // first, since an integer division would give 0 for every best below the unlock score: 3000 of
    // 12000 is 0.25.
    const double divisor = static_cast<double>(std::max<std::int64_t>(unlockScore, 1));
    return std::clamp(static_cast<double>(bestScore) / divisor, 0.0, 1.0);
}

PimloxGame PimloxResultCard::savedGameEntry(const PimloxResult& result)
{
    PimloxGame entry;
    entry.id = result.gameID;
    entry.title = "SAVED GAME";
    entry.unlockScore = result.unlockScore;
    // The card takes nothing but the title from its game, and its scores from the result, so this
    // entry point has no effect on what the card shows.
    entry.entryPoint = ArcadeGame::ducks;
    return entry;
}

PimloxResultCard::PimloxResultCard(PimloxGame game, PimloxResult result, std::function<void()> done, QWidget* parent)
    : QWidget(parent)
    , m_game(std::move(game))
    , m_result(std::move(result))
    , m_done(std::move(done))
{
    auto* panel = new Panel(this);
    m_parts.panel = panel;
    // Only the width is settled here; placePanel takes the height from the layout once the
    // contents are known.
    panel->setFixedWidth(panelWidth);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(20);
    column->setAlignment(Qt::AlignHCenter);

    const bool unlockedNow = m_result.newlyUnlocked;
    column->addWidget(
        new SymbolView(unlockedNow ? PimloxSymbols::Symbol::lockOpen : PimloxSymbols::Symbol::flagCheckered, 32,
            PimloxStyle::yellow(), panel),
        0, Qt::AlignHCenter);
    m_parts.headline = text(unlockedNow ? QStringLiteral("GAME UNLOCKED!") : QStringLiteral("RUN COMPLETE"),
        PimloxStyle::label(30), PimloxStyle::yellow(), panel);
    column->addWidget(m_parts.headline);
    m_parts.title = text(QString::fromStdString(m_game.title), PimloxStyle::label(14), Qt::white, panel);
    column->addWidget(m_parts.title);

    auto* scores = new QHBoxLayout;
    scores->setSpacing(48);
    scores->setContentsMargins(0, 8, 0, 8);
    scores->addStretch(1);
    // Adds a caption over a number to the row and hands back the number's label, so that it can be
    // kept in m_parts.
    const auto scoreColumn = [&](const QString& caption, std::int64_t value) {
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        box->addWidget(text(caption, PimloxStyle::label(9, 1), PimloxStyle::white(0.5), panel));
        QLabel* number = text(scoreText(value), PimloxStyle::label(35), Qt::white, panel);
        box->addWidget(number);
        scores->addLayout(box);
        return number;
    };
    m_parts.score = scoreColumn(QStringLiteral("YOUR SCORE"), m_result.score);
    m_parts.best = scoreColumn(QStringLiteral("PERSONAL BEST"), m_result.bestScore);
    scores->addStretch(1);
    column->addLayout(scores);

    // Just one of the two branches is built. The parts of the other stay null, so users of parts()
    // must check yours, bar, progress and note.
    if (m_result.isUnlocked) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addStretch(1);
        row->addWidget(new SymbolView(PimloxSymbols::Symbol::checkmarkSeal, 14, PimloxStyle::cyan(), panel));
        m_parts.yours
            = text(QStringLiteral("YOURS TO PLAY ANYTIME"), PimloxStyle::label(12), PimloxStyle::cyan(), panel);
        row->addWidget(m_parts.yours);
        row->addStretch(1);
        column->addLayout(row);
    } else {
        auto* box = new QVBoxLayout;
        box->setSpacing(10);
        // The bar follows the personal best, not this run's score: a best of 4000 towards 10000
        // fills 0.4 of it even after a run of 100.
        m_parts.bar = new UnlockBar(unlockFraction(m_result.bestScore, m_result.unlockScore), panel);
        box->addWidget(m_parts.bar, 0, Qt::AlignHCenter);
        m_parts.progress = text(scoreText(m_result.bestScore) + QStringLiteral(" / ") + scoreText(m_result.unlockScore)
                + QStringLiteral(" PTS TO UNLOCK"),
            PimloxStyle::label(11), PimloxStyle::white(0.7), panel);
        box->addWidget(m_parts.progress);
        m_parts.note = text(QStringLiteral("Your best is saved. Your next draw awaits."), PimloxStyle::font(12),
            PimloxStyle::white(0.5), panel);
        box->addWidget(m_parts.note);
        column->addLayout(box);
    }
    column->addSpacing(8);
    m_parts.done = new PimloxButton(QStringLiteral("BACK TO ARCADE"), true, panel);
    connect(m_parts.done, &QPushButton::clicked, this, [this] {
        // The copy keeps the function alive during the call, even if it destroys the card and
        // m_done with it. An empty function is skipped.
        if (auto done = m_done)
            done();
    });
    column->addWidget(m_parts.done, 0, Qt::AlignHCenter);

    // The panel owns the effect and m_scale only points to it. It has to exist before
    // setCelebrating, whose animation reaches it through setAmount. It stays disabled at rest, so
    // the panel then paints directly and not by way of a pixmap.
    auto* scale = new ScaleEffect(panel);
    scale->setEnabled(false);
    panel->setGraphicsEffect(scale);
    m_scale = scale;

    // Only a run that unlocked its game celebrates, and never when the desktop asks for less motion.
    if (m_result.newlyUnlocked && !ReduceMotion::enabled()) {
        // The 1.6 s count from here and include the 0.6 s spring: the card holds its full swell
        // for about a second, then takes another 0.3 s to ease out.
        setCelebrating(true);
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        // A coarse timer may be off by 5 %, here 80 ms.
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this] { setCelebrating(false); });
        timer->start(static_cast<int>(celebrationSeconds * 1000));
        m_celebration = timer;
    }
}

PimloxResultCard::~PimloxResultCard() = default;

void PimloxResultCard::setCelebrating(bool on)
{
    if (m_celebrating == on)
        return;
    m_celebrating = on;
    // Two running animations would both write m_amount. The stopped one deletes itself, and its
    // QPointer turns null with it.
    if (m_animation)
        m_animation->stop();
    // In with the spring, out with the ease-out, each from wherever the last one left the card.
    auto* animation = new QVariantAnimation(this);
    // Taken once, since setAmount changes m_amount at every step and the blend needs a fixed
    // starting point.
    const double from = m_amount;
    const double to = on ? 1.0 : 0.0;
    animation->setDuration(int((on ? springSeconds : easeOutSeconds) * 1000));
    // The animation itself runs evenly from 0 to 1; the handler bends that share with the curve
    // for its direction.
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, on, from, to](const QVariant& value) {
        const double p = value.toDouble();
        const double eased = on ? springIn(p * springSeconds) : easeOut(p);
        // The last step lands exactly on the target, because the spring is still slightly short of
        // 1 after 0.6 s. On the way out, from 0.8 with an eased share of 0.5 gives 0.4.
        setAmount(p >= 1.0 ? to : from + (to - from) * eased);
    });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The one place that changes m_amount, which keeps the panel's scale and the confetti's opacity in
// step: 0.5 means a scale of 1.0175 and half opacity. Back at 0 the effect is switched off again.
void PimloxResultCard::setAmount(double amount)
{
    m_amount = std::clamp(amount, 0.0, 1.0);
    auto* scale = static_cast<ScaleEffect*>(m_scale);
    scale->setScale(1.0 + (celebrationScale - 1.0) * m_amount);
    scale->setEnabled(m_amount > 0);
    // Repaints the card itself for the confetti; the effect asks for the panel's repaint on its
    // own.
    update();
}

void PimloxResultCard::placePanel()
{
    QWidget* panel = m_parts.panel;
    // The panel keeps its own size; the celebration only draws it larger.
    const QSize size(panelWidth, panel->layout()->sizeHint().height());
    panel->setFixedSize(size);
    // In a card 1000 wide the panel starts at 235. In a card smaller than the panel the position
    // turns negative and the panel hangs over both edges evenly.
    panel->move((width() - size.width()) / 2, (height() - size.height()) / 2);
}

void PimloxResultCard::resizeEvent(QResizeEvent*)
{
    // Qt sends a resize event before a widget is first shown, so the constructor need not place
    // the panel.
    placePanel();
}

void PimloxResultCard::paintEvent(QPaintEvent*)
{
    // The card paints nothing but confetti, and the panel, being a child, is drawn over it.
    if (m_amount <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring fades in and out with the celebration.
    painter.setOpacity(m_amount);
    const QPointF centre(width() / 2.0, height() / 2.0);
    for (int i = 0; i < confettiPieces; ++i) {
        painter.save();
        painter.translate(centre);
        // Sixteen steps of 22.5 degrees close the circle. Each piece is the same upright bar, 254
        // to 286 above the centre, turned into place: piece 4 stands at 90 degrees, to the right.
        // Save and restore keep the turns from adding up.
        painter.rotate(i * 22.5);
        painter.fillRect(
            QRectF(-3.5, -confettiRadius - 16, 7, 32), i % 2 == 0 ? PimloxStyle::yellow() : PimloxStyle::cyan());
        painter.restore();
    }
}
