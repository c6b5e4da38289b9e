// The console's game card and the panel for a drawn game without catalog entry.
#include "Console/PimloxGameCard.h"

#include "Console/PimloxCoverImage.h"
#include "Console/PimloxCoverStyle.h"
#include "Console/PimloxGlyphs.h"
#include "Console/PimloxStore.h"
#include "Console/PimloxStyle.h"
#include "Controller/ControllerModel.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace style = pimloxcover;
using pimloxglyphs::Glyph;

namespace {

// Draws a game's file or briefing and turns its buttons into store and controller calls plus
// callbacks to the owner. build() creates the widgets once; refresh() then reads the store and the
// controller to decide what is shown, enabled and written, and runs again on their change signals.
// Start, skip and direct play let the store act first and call the owner only if the store reports
// a game to go on with. build() must come before refresh(), which uses the built widgets without
// null checks. A second panel covers a drawn game whose entry is missing.
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent, bool wrap = false)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    // QLabel paints its text with the palette's WindowText role, so the colour goes into the
    // label's own copy of the palette and leaves the parent's untouched.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setWordWrap(wrap);
    // Without this QLabel guesses the format, and a title or tagline from the catalog that
    // contains tags would be rendered as rich text instead of shown literally.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A plain text button in one colour.
class TextButton : public QAbstractButton
{
public:
    TextButton(const QString& text, const QColor& colour, QWidget* parent)
        : QAbstractButton(parent)
        , m_colour(colour)
    {
        setText(text);
        setFont(style::black(10));
        // A click does not pull the keyboard focus away from the widget that holds it.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(text);
    }
    // Rounds the text size up and adds 2 points each way, so the centred text is not clipped: a
    // text 61.3 wide and 12.2 high gives 64 by 15.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        return { int(std::ceil(metrics.horizontalAdvance(text()))) + 2, int(std::ceil(metrics.height())) + 2 };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(isDown() ? style::withOpacity(m_colour, 0.6) : m_colour);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QColor m_colour;
};

// The card's close control: a bold cross with 5 points of room around it.
class CloseButton : public QAbstractButton
{
public:
    explicit CloseButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Back to arcade"));
        setAccessibleName(QStringLiteral("Back to arcade"));
        setFixedSize(25, 25);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The inset of 5 on each side leaves a 15 by 15 cross inside the 25 by 25 click area.
        pimloxglyphs::paint(painter, Glyph::xmark, QRectF(rect()).adjusted(5, 5, -5, -5),
            isDown() ? style::white(0.6) : QColor(Qt::white));
    }
};

// The unlock bar: a thin track with its filled share in yellow.
class UnlockBar : public QWidget
{
public:
    explicit UnlockBar(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(6);
        setAccessibleName(QStringLiteral("Unlock progress"));
    }
    // Keeps the stored share within 0 … 1, so paintEvent() can multiply it by the track width
    // without running past the end: 1.5 is stored as 1 and -0.2 as 0.
    void setValue(double value)
    {
        m_value = std::clamp(value, 0.0, 1.0);
        update();
    }
    double value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        const QRectF track = rect();
        painter.setBrush(style::white(0.16));
        painter.drawRoundedRect(track, 3, 3);
        // At zero only the bare track is drawn. Otherwise the fill is the same share of the width:
        // 0.25 on a track of 370 fills 92.5.
        if (m_value > 0) {
            painter.setBrush(style::yellow());
            painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * m_value, track.height()), 3, 3);
        }
    }

private:
    double m_value = 0;
};

// Body text with 4 extra points between lines, wrapped to the column.
class SpacedText : public QWidget
{
public:
    SpacedText(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
        : QWidget(parent)
        , m_text(text)
        , m_font(font)
        , m_colour(colour)
    {
        // Minimum lets the layout make the text taller than its hint but not shorter, so lines are
        // not cut off.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        setAccessibleName(text);
    }
    QString text() const { return m_text; }
    // Makes the layout ask heightForWidth() for the width it hands out, since the height depends
    // on where the lines wrap.
    bool hasHeightForWidth() const override { return true; }
    // Lays the text out at the given width and rounds its height up, so the last line keeps its
    // full height. It uses the same layoutFor() as paintEvent(), which keeps the measured and the
    // drawn text in step.
    int heightForWidth(int width) const override
    {
        auto document = layoutFor(width);
        return int(std::ceil(document->size().height()));
    }
    // Assumes the card's text column as the width, because a height can only be given once a width
    // is fixed.
    QSize sizeHint() const override { return { PimloxGameCard::columnWidth, heightForWidth(PimloxGameCard::columnWidth) }; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        auto document = layoutFor(width());
        QAbstractTextDocumentLayout::PaintContext context;
        // The document carries no colour of its own, so its text is drawn in the Text colour of
        // this paint context.
        context.palette.setColor(QPalette::Text, m_colour);
        document->documentLayout()->draw(&painter, context);
    }

private:
    // Builds a fresh document on each call, for measuring as well as for painting, so no cached
    // layout can go stale when the width changes. The caller owns the result.
    std::unique_ptr<QTextDocument> layoutFor(int width) const
    {
        auto document = std::make_unique<QTextDocument>();
        document->setDefaultFont(m_font);
        // A QTextDocument has a margin by default; zero lines the text up with the labels above
        // and below it.
        document->setDocumentMargin(0);
        document->setPlainText(m_text);
        document->setTextWidth(width);
        // Each line break in the text starts a new block, and the line spacing belongs to the
        // block format. The loop therefore visits all blocks; setting only the first would leave
        // later paragraphs at normal spacing.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            QTextCursor cursor(block);
            QTextBlockFormat format = block.blockFormat();
            // LineDistanceHeight adds to the font's own line height, so the 4 is extra room and
            // not the height of a line.
            format.setLineHeight(4, QTextBlockFormat::LineDistanceHeight);
            cursor.setBlockFormat(format);
        }
        return document;
    }

    QString m_text;
    QFont m_font;
    QColor m_colour;
};

// A symbol and a text side by side.
class GlyphLabel : public QWidget
{
public:
    GlyphLabel(Glyph glyph, const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
        : QWidget(parent)
        , m_glyph(glyph)
        , m_text(text)
        , m_font(font)
        , m_colour(colour)
    {
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QString text() const { return m_text; }
    // Adds up the symbol, which is as wide as the line is high, a gap of 6 and the text. With a
    // line height of 12.4 and a text width of 150.2 that is 168.6, rounded up to 169 and widened
    // to 170, by 13 high. paintEvent() uses the same parts, so both must change together.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(m_font);
        return { int(std::ceil(metrics.height() + 6 + metrics.horizontalAdvance(m_text))) + 1,
            int(std::ceil(metrics.height())) };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetricsF metrics(m_font);
        const double glyph = metrics.height();
        // The symbol is drawn 1 point inside its square on each side, so it stays clear of the
        // widget's edges.
        pimloxglyphs::paint(painter, m_glyph, QRectF(0, 0, glyph, glyph).adjusted(1, 1, -1, -1), m_colour);
        painter.setFont(m_font);
        painter.setPen(m_colour);
        painter.drawText(QRectF(glyph + 6, 0, width() - glyph - 6, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    Glyph m_glyph;
    QString m_text;
    QFont m_font;
    QColor m_colour;
};

} // namespace

// ---------------------------------------------------------------- the card

PimloxGameCard::PimloxGameCard(PimloxStore& store, ControllerModel& controller, const PimloxGame& game,
    std::optional<PimloxPending> pending, QWidget* parent, PimloxImageCache* cache)
    : QWidget(parent)
    , m_store(store)
    , m_controller(&controller)
    , m_game(game)
    , m_pending(std::move(pending))
    , m_cache(cache)
{
    // The signals are connected only after this, so a change can reach refresh() only when its
    // widgets exist.
    build();
    // A blur without offset spreads evenly, so the shadow looks like a dark halo around the card.
    // The card takes ownership of the effect.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(35);
    shadow->setOffset(0, 0);
    shadow->setColor(Qt::black);
    setGraphicsEffect(shadow);
    // The card is the receiver of both connections, so they end with it. The store is held by
    // reference and must outlive the card, while the controller is held by a QPointer that turns
    // null when it is destroyed.
    connect(&store, &PimloxStore::changed, this, &PimloxGameCard::refresh);
    connect(&controller, &ControllerModel::changed, this, &PimloxGameCard::refresh);
    // build() leaves the score and status texts empty; this first run fills them and hides the
    // actions that do not fit.
    refresh();
}

// No pending game means the card only inspects a game. Otherwise the stage decides between a run
// already begun and a game still waiting for its start.
QString PimloxGameCard::headerLabel(const std::optional<PimloxPending>& pending)
{
    if (!pending)
        return QStringLiteral("GAME FILE");
    return pending->stage == PimloxPending::Stage::playing ? QStringLiteral("PENDING GAME")
                                                           : QStringLiteral("YOUR NEXT GAME");
}

// Divides the best score by the unlock score: 300 of 1200 gives 0.25, and 1500 of 1200 is capped
// at 1.
double PimloxGameCard::unlockFraction(const PimloxGame& game, const PimloxProgress& progress)
{
    // An unlock score of zero or less counts as 1, which avoids a division by zero and a negative
    // share.
    const double fraction = double(progress.bestScore) / double(std::max<std::int64_t>(game.unlockScore, 1));
    return std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
}

// The choice rests on hasPlayed and not on the score, so a game played with a result of 0 shows
// that score and not the dash.
QString PimloxGameCard::personalBest(const PimloxProgress& progress)
{
    return progress.hasPlayed ? style::formatted(progress.bestScore) : QStringLiteral("\u2014");
}

// Without a parent the caller owns the label until a layout or another widget adopts it.
QLabel* PimloxGameCard::microLabel(const QString& text, QWidget* parent)
{
    return makeLabel(text, style::black(9, 1), style::white(0.5), parent);
}

// Sets up a fixed frame of cover and text column. The width comes to 705: margins of 30 on both
// sides, the cover's 245, the gap of 30 and the column's 370. Only the height varies, with the
// texts and the actions shown.
void PimloxGameCard::build()
{
    const bool mini = m_game.entryPoint == ArcadeGame::mini;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(30, 30, 30, 30);
    row->setSpacing(30);
    row->setAlignment(Qt::AlignVCenter);

    m_cover = new PimloxCoverImage(m_game, mini, this, m_cache);
    m_cover->setFixedSize(coverWidth, mini ? miniCoverHeight : tallCoverHeight);
    row->addWidget(m_cover, 0, Qt::AlignVCenter);

    auto* column = new QWidget(this);
    // The fixed width gives the wrapped labels and SpacedText a known width to break their lines
    // at; SpacedText::sizeHint() counts on the same constant.
    column->setFixedWidth(columnWidth);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(18);
    row->addWidget(column, 0, Qt::AlignVCenter);

    // Header row.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    m_header = makeLabel(headerLabel(m_pending), style::black(10, 1.5), style::cyan(), column);
    header->addWidget(m_header);
    header->addStretch(1);
    auto* close = new CloseButton(column);
    connect(close, &QAbstractButton::clicked, this, [this] {
        // Calls a local copy, which stays alive even if the callback replaces onClose or destroys
        // the card while it runs. The other callbacks of the card are called the same way.
        if (const auto call = onClose)
            call();
    });
    header->addWidget(close);
    stack->addLayout(header);

    stack->addWidget(makeLabel(QString::fromStdString(m_game.title), style::black(30, -1), Qt::white, column, true));
    stack->addWidget(makeLabel(QString::fromStdString(m_game.tagline), style::black(10), style::yellow(), column, true));
    stack->addWidget(new SpacedText(QString::fromStdString(m_game.instructions),
        style::font(13, QFont::Normal, false), style::white(0.7), column));

    // Statistics row.
    auto* stats = new QHBoxLayout;
    stats->setContentsMargins(0, 0, 0, 0);
    stats->setSpacing(28);
    // Puts a caption above its value and appends the pair to the row. The lambda captures local
    // variables by reference, so it may only be used within build().
    auto statColumn = [&](QLabel* caption, QLabel* value) {
        auto* box = new QVBoxLayout;
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(5);
        box->addWidget(caption);
        box->addWidget(value);
        stats->addLayout(box);
    };
    m_bestValue = makeLabel(QString(), style::black(23), Qt::white, column);
    statColumn(microLabel(QStringLiteral("PERSONAL BEST"), column), m_bestValue);
    // Caption and value are both kept as members, because refresh() changes the pair together when
    // the game becomes unlocked.
    m_statusCaption = microLabel(QString(), column);
    m_statusValue = makeLabel(QString(), style::black(17), style::yellow(), column);
    statColumn(m_statusCaption, m_statusValue);
    stats->addStretch(1);
    stack->addLayout(stats);

    // Unlock progress.
    m_progressBar = new UnlockBar(column);
    stack->addWidget(m_progressBar);
    m_hint = makeLabel(QString(), style::font(11, QFont::Normal, false), style::white(0.55), column, true);
    stack->addWidget(m_hint);

    // Action area: every form is built, refresh() shows the one that fits.
    m_setupRow = new QWidget(column);
    auto* setup = new QHBoxLayout(m_setupRow);
    setup->setContentsMargins(0, 0, 0, 0);
    auto* setUp = new TextButton(QStringLiteral("SET UP AIRPOD"), style::cyan(), m_setupRow);
    connect(setUp, &QAbstractButton::clicked, this, [this] {
        if (const auto call = onSetupController)
            call();
    });
    auto* useMouse = new TextButton(QStringLiteral("USE MOUSE"), style::yellow(), m_setupRow);
    connect(useMouse, &QAbstractButton::clicked, this, [this] {
        // The controller may be gone by the time of the click; the QPointer is then null and the
        // click does nothing.
        if (m_controller)
            m_controller->setMouseMode(true);
    });
    setup->addWidget(setUp);
    setup->addWidget(makeLabel(QStringLiteral("or"), style::black(10), QColor(142, 142, 147), m_setupRow));
    setup->addWidget(useMouse);
    setup->addStretch(1);
    stack->addWidget(m_setupRow);

    auto* launchRow = new QHBoxLayout;
    launchRow->setContentsMargins(0, 0, 0, 0);
    launchRow->setSpacing(12);
    // This is only the starting text. refresh() sets it again from the current stage, so both
    // places need the same wording.
    const bool playing = m_pending && m_pending->stage == PimloxPending::Stage::playing;
    m_launch = new PimloxButton(playing ? QStringLiteral("RESUME GAME") : QStringLiteral("START GAME"), true, column);
    connect(m_launch, &QAbstractButton::clicked, this, &PimloxGameCard::launchPending);
    m_skip = new PimloxButton(QStringLiteral("SKIP"), false, column);
    connect(m_skip, &QAbstractButton::clicked, this, &PimloxGameCard::skip);
    m_playDirect = new PimloxButton(QStringLiteral("PLAY THIS GAME"), true, column);
    connect(m_playDirect, &QAbstractButton::clicked, this, &PimloxGameCard::playDirect);
    launchRow->addWidget(m_launch);
    launchRow->addWidget(m_skip);
    launchRow->addWidget(m_playDirect);
    launchRow->addStretch(1);
    stack->addLayout(launchRow);

    m_pendingNote = makeLabel(QStringLiteral("Finish your pending game first."),
        style::font(11, QFont::Normal, false), style::white(0.6), column);
    stack->addWidget(m_pendingNote);
    m_lockLabel = new GlyphLabel(
        Glyph::lockFill, QStringLiteral("LOCKED \u00B7 DRAW IT WITH PLAY"), style::black(10), style::yellow(), column);
    stack->addWidget(m_lockLabel);
}

void PimloxGameCard::refresh()
{
    // In the briefing the stage follows the store (START becomes RESUME once the run began).
    if (m_pending && m_store.pending() && m_store.pending()->id == m_pending->id)
        m_pending = m_store.pending();

    // Progress is read anew on each run, so a new best score or an unlock shows up without
    // rebuilding the card.
    const PimloxProgress progress = m_store.progress(m_game.id);
    const bool unlocked = progress.isUnlocked;
    const bool briefing = m_pending.has_value();
    const bool playing = briefing && m_pending->stage == PimloxPending::Stage::playing;
    // A missing controller counts as not ready, and so does one that is still centering, even if
    // it can aim.
    const bool ready = m_controller && m_controller->canAim() && !m_controller->centering();
    // This asks about any drawn game in the store, not just this card's. An inspected game needs
    // it to know whether direct play is blocked.
    const bool anyPending = m_store.pending().has_value();

    // The frame turns yellow together with the unlock, in the same run that switches the status
    // texts below.
    m_cover->setFrameStyle(6, unlocked ? style::yellow() : style::white(0.3), 2);
    m_header->setText(headerLabel(m_pending));
    m_bestValue->setText(personalBest(progress));
    m_statusCaption->setText(unlocked ? QStringLiteral("STATUS") : QStringLiteral("UNLOCK AT"));
    m_statusValue->setText(
        unlocked ? QStringLiteral("UNLOCKED") : style::formatted(m_game.unlockScore) + QStringLiteral(" PTS"));

    m_progressBar->setVisible(!unlocked);
    // The member is declared as a plain QWidget because UnlockBar is known only in this source
    // file. The cast holds as long as build() assigns nothing but an UnlockBar to it.
    static_cast<UnlockBar*>(m_progressBar)->setValue(unlockFraction(m_game, progress));
    m_hint->setVisible(!unlocked);
    m_hint->setText(briefing ? QStringLiteral("Finish this game to draw again. Locked games cannot be skipped.")
                             : QStringLiteral("Discover this game through PLAY to unlock it."));

    // A briefing shows the launch button even when aiming is not ready, but disabled and with the
    // setup row above it.
    m_setupRow->setVisible(briefing && !ready);
    m_launch->setVisible(briefing);
    m_launch->setText(playing ? QStringLiteral("RESUME GAME") : QStringLiteral("START GAME"));
    m_launch->setAccessibleName(m_launch->text());
    m_launch->setEnabled(ready);
    m_launch->updateGeometry();
    // Skipping needs an unlocked game whose run has not begun. A locked game, or one in the
    // playing stage, offers only the launch button.
    m_skip->setVisible(briefing && unlocked && !playing);
    // Inspecting has three outcomes: a locked game shows the lock label, an unlocked one the play
    // button, and an unlocked one with a game pending the same button disabled, with the note that
    // explains why.
    m_playDirect->setVisible(!briefing && unlocked);
    m_playDirect->setEnabled(!anyPending);
    m_pendingNote->setVisible(!briefing && unlocked && anyPending);
    m_lockLabel->setVisible(!briefing && !unlocked);
    // Showing and hiding rows changes the wanted size. Activating the layout first makes
    // adjustSize() work with the new rows and not with the old arrangement.
    if (layout())
        layout()->activate();
    adjustSize();
    update();
}

// Can be called from outside as well as by the button, so it repeats the readiness checks instead
// of relying on the button being disabled. They come before markStarted(), so a run is not marked
// as started while aiming is impossible.
void PimloxGameCard::launchPending()
{
    if (!m_controller || !m_controller->canAim())
        return;
    if (m_controller->centering())
        return;
    if (!m_store.pending())
        return;
    m_store.markStarted();
    // Reads the drawn game again after markStarted(), so the callback gets the record as it stands
    // after the start. The local copy stays valid whatever the callback does to the card or the
    // store.
    const std::optional<PimloxPending> started = m_store.pending();
    if (!started)
        return;
    if (const auto call = onRunStarted)
        call(*started);
}

// The store decides whether the skip goes through. An empty answer means there is no new game, and
// the owner is not told.
void PimloxGameCard::skip()
{
    const std::optional<PimloxGame> drawn = m_store.skipPending();
    if (!drawn)
        return;
    if (const auto call = onSkipDrawn)
        call(*drawn);
}

// When the store refuses, the card stays as it is and the owner does not switch to the briefing.
void PimloxGameCard::playDirect()
{
    if (!m_store.beginDirect(m_game.id))
        return;
    if (const auto call = onDirectBegun)
        call();
}

void PimloxGameCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The pen is 2 wide and centred on the path, so an inset of 1 keeps the whole outline inside
    // the widget instead of cutting off its outer half.
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setBrush(style::panel());
    painter.setPen(QPen(style::yellow(), 2));
    painter.drawRoundedRect(frame, 12, 12);
}

// ---------------------------------------------------------------- the fallback panel

PimloxUnavailablePending::PimloxUnavailablePending(QWidget* parent)
    : QWidget(parent)
{
    // The texts and the button are fixed. The panel reads neither the store nor the controller, so
    // showing or closing it leaves the drawn game untouched.
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(40, 40, 40, 40);
    stack->setSpacing(20);
    stack->addWidget(makeLabel(QStringLiteral("GAME TEMPORARILY UNAVAILABLE"), style::black(20), style::yellow(), this),
        0, Qt::AlignHCenter);
    stack->addWidget(makeLabel(QStringLiteral("Your pending game is saved. Restore its catalog entry to continue."),
                         style::font(13, QFont::Normal, false), Qt::white, this),
        0, Qt::AlignHCenter);
    auto* back = new PimloxButton(QStringLiteral("BACK TO ARCADE"), false, this);
    connect(back, &QAbstractButton::clicked, this, [this] {
        // Without a callback the button does nothing; the panel does not close itself.
        if (const auto call = onBack)
            call();
    });
    stack->addWidget(back, 0, Qt::AlignHCenter);
}

void PimloxUnavailablePending::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // With no outline to make room for, the fill can use the full rectangle without an inset.
    painter.setPen(Qt::NoPen);
    painter.setBrush(style::panel());
    painter.drawRoundedRect(rect(), 12, 12);
}
