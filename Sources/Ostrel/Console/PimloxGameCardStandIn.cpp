// A plain game card that stands where the console's own game card is not built yet: the briefing of
// the drawn game or the file of an inspected one, with the actions that fit, and the panel shown
// when a drawn game's catalog entry is gone.
#include "Console/PimloxGameCardStandIn.h"

#include "Console/PimloxResultCard.h"
#include "Console/PimloxStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Builds a simple game card from a snapshot of a game's state and passes its clicks on to the
// caller's actions. The constructor does all the work: it reads the situation once, creates only
// the widgets that fit it and connects each button to its action. Nothing is updated later, so a
// changed situation needs a new card. Buttons that do not fit are not created, and their accessors
// then return null. A static function makes the separate panel for a drawn game without a catalog
// entry.
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    // The changed palette belongs to this label alone, so the parent and its other children keep
    // their text colour.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}

// Makes a push button look like bare text. The colour is set in the style sheet, so a later change
// of the palette would not show.
QPushButton* plainButton(const QString& text, const QColor& colour, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(PimloxStyle::label(10));
    // QColor::name() yields the form #rrggbb without opacity, so white becomes #ffffff and a
    // translucent colour would come out solid.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 2px; }")
                              .arg(colour.name()));
    return button;
}

// A rounded block that is always filled and gets its outline only on request.
class Panel : public QWidget
{
public:
    explicit Panel(bool outlined, QWidget* parent)
        : QWidget(parent)
        , m_outlined(outlined)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The inset of 1 leaves room for half of the 2 wide outline and applies without an outline
        // too, so both looks have the same shape. A block of 245 by 165 is filled over 243 by 163.
        shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        painter.fillPath(shape, PimloxStyle::panel());
        if (m_outlined) {
            painter.setPen(QPen(PimloxStyle::yellow(), 2));
            painter.drawPath(shape);
        }
    }

private:
    bool m_outlined;
};

} // namespace

// Takes both arguments by value and moves them into members, so the card depends on no object of
// the caller's except what the actions themselves refer to.
PimloxGameCardStandIn::PimloxGameCardStandIn(Situation situation, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_situation(std::move(situation))
    , m_actions(std::move(actions))
{
    // These references must point into the member: the parameter of the same content has been
    // moved from by now.
    const PimloxGame& game = m_situation.game;
    const PimloxProgress& progress = m_situation.progress;
    const bool unlocked = progress.isUnlocked;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(30, 30, 30, 30);
    row->setSpacing(30);
    // The cover picture comes with the cover images; a framed block holds its place.
    auto* cover = new Panel(false, this);
    // Mini games get the low cover size and the others the tall one, so the card already has the
    // proportions it would have with a picture.
    cover->setFixedSize(245, game.entryPoint == ArcadeGame::mini ? 165 : 370);
    row->addWidget(cover, 0, Qt::AlignVCenter);

    auto* columnBox = new QWidget(this);
    columnBox->setFixedWidth(370);
    auto* column = new QVBoxLayout(columnBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    auto* header = new QHBoxLayout;
    // headerText() reads m_situation, which is already set because members are initialised before
    // the constructor's body runs.
    header->addWidget(makeLabel(headerText(), PimloxStyle::label(10, 1.5), PimloxStyle::cyan(), columnBox));
    header->addStretch(1);
    m_close = plainButton(QStringLiteral("✕"), Qt::white, columnBox);
    // Replaces the small label font that plainButton() has set, so this line has to come after
    // that call.
    m_close->setFont(PimloxStyle::font(15, PimloxStyle::Weight::bold));
    m_close->setToolTip(QStringLiteral("Back to arcade"));
    // The button's text is only a cross sign, so screen readers need a spoken name.
    m_close->setAccessibleName(QStringLiteral("Back to arcade"));
    connect(m_close, &QPushButton::clicked, this, [this] {
        // Copies the action before calling it, so the callable survives even if the action
        // destroys the card. An action left empty makes the click do nothing. The other buttons
        // follow the same pattern.
        if (auto f = m_actions.close)
            f();
    });
    header->addWidget(m_close);
    column->addLayout(header);
    auto* title = makeLabel(QString::fromStdString(game.title), PimloxStyle::label(30, -1), Qt::white, columnBox);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(makeLabel(QString::fromStdString(game.tagline), PimloxStyle::label(10), PimloxStyle::yellow(), columnBox));
    auto* instructions
        = makeLabel(QString::fromStdString(game.instructions), PimloxStyle::font(13), PimloxStyle::white(0.7), columnBox);
    instructions->setWordWrap(true);
    column->addWidget(instructions);
    auto* stats = new QHBoxLayout;
    stats->setSpacing(28);
    // Appends one caption and value pair to the row. It captures local variables by reference,
    // which is fine only because it is used within the constructor.
    const auto stat = [&](const QString& caption, const QString& value, const QFont& font, const QColor& colour) {
        auto* box = new QVBoxLayout;
        box->setSpacing(5);
        box->addWidget(makeLabel(caption, PimloxStyle::label(9, 1), PimloxStyle::white(0.5), columnBox));
        box->addWidget(makeLabel(value, font, colour, columnBox));
        stats->addLayout(box);
    };
    // A game that was never played shows a dash, which keeps it apart from one played with a score
    // of 0.
    stat(QStringLiteral("PERSONAL BEST"),
        progress.hasPlayed ? PimloxResultCard::scoreText(progress.bestScore) : QStringLiteral("—"), PimloxStyle::label(23),
        Qt::white);
    stat(unlocked ? QStringLiteral("STATUS") : QStringLiteral("UNLOCK AT"),
        unlocked ? QStringLiteral("UNLOCKED") : PimloxResultCard::scoreText(game.unlockScore) + QStringLiteral(" PTS"),
        PimloxStyle::label(17), PimloxStyle::yellow());
    stats->addStretch(1);
    column->addLayout(stats);
    // The hint exists only for locked games. Its wording depends on whether this card shows the
    // drawn game, which has to be finished, or an inspected one, which has to be drawn first.
    if (!unlocked)
        column->addWidget(makeLabel(m_situation.pending
                ? QStringLiteral("Finish this game to draw again. Locked games cannot be skipped.")
                : QStringLiteral("Discover this game through PLAY to unlock it."),
            PimloxStyle::font(11), PimloxStyle::white(0.55), columnBox));

    // Exactly one of three action areas is built: launching for a drawn game, direct play for an
    // inspected unlocked one, or the lock text for an inspected locked one.
    if (m_situation.pending) {
        // The setup row appears only while aiming is not ready; otherwise m_setUp and m_useMouse
        // stay null.
        if (!m_situation.aimReady) {
            auto* setup = new QHBoxLayout;
            m_setUp = plainButton(QStringLiteral("SET UP AIRPOD"), PimloxStyle::cyan(), columnBox);
            connect(m_setUp, &QPushButton::clicked, this, [this] {
                if (auto f = m_actions.setUp)
                    f();
            });
            setup->addWidget(m_setUp);
            setup->addWidget(makeLabel(QStringLiteral("or"), PimloxStyle::label(10), Qt::gray, columnBox));
            m_useMouse = plainButton(QStringLiteral("USE MOUSE"), PimloxStyle::yellow(), columnBox);
            connect(m_useMouse, &QPushButton::clicked, this, [this] {
                if (auto f = m_actions.useMouse)
                    f();
            });
            setup->addWidget(m_useMouse);
            setup->addStretch(1);
            column->addLayout(setup);
        }
        auto* launch = new QHBoxLayout;
        launch->setSpacing(12);
        const bool playing = m_situation.pending->stage == PimloxPending::Stage::playing;
        m_launch = new PimloxButton(playing ? QStringLiteral("RESUME GAME") : QStringLiteral("START GAME"), true, columnBox);
        // The button stays visible but disabled while aiming is not ready, next to the setup row
        // that offers the ways out.
        m_launch->setEnabled(m_situation.aimReady);
        connect(m_launch, &QPushButton::clicked, this, [this] {
            if (auto f = m_actions.launch)
                f();
        });
        launch->addWidget(m_launch);
        // Only an unlocked game whose run has not begun can be skipped. For a locked game or one
        // in the playing stage m_skip stays null.
        if (unlocked && !playing) {
            m_skip = new PimloxButton(QStringLiteral("SKIP"), false, columnBox);
            connect(m_skip, &QPushButton::clicked, this, [this] {
                if (auto f = m_actions.skip)
                    f();
            });
            launch->addWidget(m_skip);
        }
        launch->addStretch(1);
        column->addLayout(launch);
    } else if (unlocked) {
        m_direct = new PimloxButton(QStringLiteral("PLAY THIS GAME"), true, columnBox);
        // A game already waiting in the store blocks direct play. The button is still shown, and
        // the note below it gives the reason.
        m_direct->setEnabled(!m_situation.anyPending);
        connect(m_direct, &QPushButton::clicked, this, [this] {
            if (auto f = m_actions.playThisGame)
                f();
        });
        // The alignment keeps the button at its own width; without it the layout would stretch it
        // across the column.
        column->addWidget(m_direct, 0, Qt::AlignLeft);
        if (m_situation.anyPending)
            column->addWidget(makeLabel(QStringLiteral("Finish your pending game first."), PimloxStyle::font(11),
                PimloxStyle::white(0.6), columnBox));
    } else {
        column->addWidget(makeLabel(QStringLiteral("LOCKED · DRAW IT WITH PLAY"), PimloxStyle::label(10), PimloxStyle::yellow(), columnBox));
    }
    row->addWidget(columnBox, 0, Qt::AlignVCenter);
}

// An inspected game has no pending record and counts as a file. For a drawn game the stage tells a
// run already begun from one still to start.
QString PimloxGameCardStandIn::headerText() const
{
    if (!m_situation.pending)
        return QStringLiteral("GAME FILE");
    return m_situation.pending->stage == PimloxPending::Stage::playing ? QStringLiteral("PENDING GAME")
                                                                       : QStringLiteral("YOUR NEXT GAME");
}

// Fills the shape first and then draws the outline over it, so the fill does not cover the inner
// half of the line.
void PimloxGameCardStandIn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    painter.fillPath(shape, PimloxStyle::panel());
    painter.setPen(QPen(PimloxStyle::yellow(), 2));
    painter.drawPath(shape);
}

// Returns a panel that belongs to the given parent; with a null parent the caller owns it.
QWidget* PimloxGameCardStandIn::unavailablePending(std::function<void()> back, QWidget* parent)
{
    auto* panel = new Panel(false, parent);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(20);
    auto* title = makeLabel(QStringLiteral("GAME TEMPORARILY UNAVAILABLE"), PimloxStyle::label(20), PimloxStyle::yellow(), panel);
    // The label spans the full width of the column, so the text has to be centred inside the
    // label.
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* note = makeLabel(QStringLiteral("Your pending game is saved. Restore its catalog entry to continue."),
        PimloxStyle::font(13), Qt::white, panel);
    note->setAlignment(Qt::AlignCenter);
    column->addWidget(note);
    auto* button = new PimloxButton(QStringLiteral("BACK TO ARCADE"), false, panel);
    // The callback is copied into the connection, since a plain Panel has no member to keep it.
    // The panel is the context object, so the connection ends with it.
    QObject::connect(button, &QPushButton::clicked, panel, [back] {
        if (back)
            back();
    });
    column->addWidget(button, 0, Qt::AlignHCenter);
    return panel;
}
