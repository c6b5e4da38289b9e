// A small home screen and duck hunt run host that stand where the console will be: the game's
// run with its checkpoint kept in memory, and the "CONTROLLER SETUP" sheet.
#include "Shell/StandInHome.h"

#include "Controller/ControllerModel.h"
#include "DuckHunt/DuckGameSession.h"
#include "DuckHunt/GamesView.h"
#include "Platform/UserDefaults.h"
#include "Shell/ControllerView.h"
#include "Shell/Fonts.h"
#include "Shell/ShellControls.h"
#include "Shell/Theme.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

StandInHome::StandInHome(ControllerModel& controller, QWidget* parent)
    : StandInHome(controller, UserDefaults::standard(), parent)
{ }

StandInHome::StandInHome(ControllerModel& controller, UserDefaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_defaults(defaults)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_home = buildHome();
    m_sheet = buildSetupSheet();
    m_stack->addWidget(m_home);
    m_stack->addWidget(m_sheet);
    // At quit a running game pauses, which hands over its last checkpoint.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_session)
            m_session->pause(DuckGameSession::pausedMessage);
    });
    showHome();
}

StandInHome::~StandInHome()
{
    if (m_session)
        m_session->detach();
}

DuckGameSession* StandInHome::session() const
{
    return m_session.data();
}

DuckGameView* StandInHome::runView() const
{
    return m_run.data();
}

QWidget* StandInHome::buildHome()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(48, 48, 48, 48);
    column->setSpacing(18);
    column->addStretch(2);

    auto* title = new QLabel(QStringLiteral("PIMLOX"), page);
    QFont titleFont = Fonts::mono(44, Fonts::Weight::bold, 4);
    titleFont.setWeight(QFont::Black);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::lime().name()));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    auto* tagline = new QLabel(QStringLiteral("One earbud. Aim with your head, tap to shoot."), page);
    tagline->setFont(Fonts::font(14));
    tagline->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::muted().name()));
    tagline->setAlignment(Qt::AlignCenter);
    column->addWidget(tagline);
    column->addSpacing(18);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(14);
    buttons->addStretch(1);
    m_play = controls::prominentButton(QStringLiteral("DUCK HUNT"), Theme::lime(), page);
    // Both buttons exactly 40 high, so they line up in the row.
    m_play->setMinimumWidth(220);
    m_play->setFixedHeight(40);
    m_play->setFont(Fonts::font(14, Fonts::Weight::semibold));
    connect(m_play, &QPushButton::clicked, this, &StandInHome::openDuckRun);
    buttons->addWidget(m_play);
    m_setup = controls::borderedButton(QStringLiteral("CONTROLLER SETUP"), controls::ControlSize::large, page);
    m_setup->setMinimumWidth(220);
    m_setup->setFixedHeight(40);
    m_setup->setFont(Fonts::font(14, Fonts::Weight::semibold));
    connect(m_setup, &QPushButton::clicked, this, &StandInHome::openSetup);
    buttons->addWidget(m_setup);
    buttons->addStretch(1);
    column->addLayout(buttons);

    m_status = new QLabel(page);
    m_status->setFont(Fonts::mono(12));
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::muted().name()));
    m_status->setAlignment(Qt::AlignCenter);
    column->addWidget(m_status);
    column->addStretch(3);
    return page;
}

QWidget* StandInHome::buildSetupSheet()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(24, 12, 24, 0);
    auto* caption = new QLabel(QStringLiteral("CONTROLLER SETUP"), page);
    caption->setFont(Fonts::mono(12, Fonts::Weight::bold, 1));
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::muted().name()));
    bar->addWidget(caption);
    bar->addStretch(1);
    m_done = controls::prominentButton(QStringLiteral("Done"), Theme::lime(), page);
    connect(m_done, &QPushButton::clicked, this, &StandInHome::closeSetup);
    bar->addWidget(m_done);
    column->addLayout(bar);
    column->addWidget(new ControllerView(m_controller, page), 1);
    return page;
}

void StandInHome::holdGameModeForHome()
{
    // Taps on the home screen fire nothing: game mode on, every handler cleared.
    m_controller.setGameMode(true);
    m_controller.onGameShot = nullptr;
    m_controller.gameNeedsReload = nullptr;
    m_controller.onGameReload = nullptr;
}

void StandInHome::showHome()
{
    m_showing = Showing::home;
    m_stack->setCurrentWidget(m_home);
    holdGameModeForHome();
    refreshHome();
}

void StandInHome::refreshHome()
{
    QString text;
    if (m_lastScore)
        text = QStringLiteral("Last game: %1 points").arg(*m_lastScore);
    if (m_checkpoint)
        text = QStringLiteral("A duck hunt is saved: it continues where you left it.");
    m_status->setText(text);
    m_play->setText(m_checkpoint ? QStringLiteral("CONTINUE DUCK HUNT") : QStringLiteral("DUCK HUNT"));
}

void StandInHome::openDuckRun()
{
    if (m_run)
        return;
    const std::uint64_t runID = ++m_runID;
    auto* session = new DuckGameSession(m_defaults, this);
    if (m_checkpoint)
        (void)session->restoreCheckpoint(*m_checkpoint);
    session->onCheckpoint = [this, runID](const std::vector<std::uint8_t>& data) {
        if (runID == m_runID)
            m_checkpoint = data;
    };
    session->onFinish = [this, runID](std::int64_t score) {
        if (runID != m_runID)
            return;
        m_checkpoint.reset();
        m_lastScore = score;
    };
    m_session = session;
    auto* view = new DuckGameView(
        m_controller, *session, [this] { openSetup(); },
        [this] {
            // Leaving may run inside the view's own click: close on the next turn.
            QTimer::singleShot(0, this, &StandInHome::closeRun);
        },
        this);
    m_run = view;
    m_stack->addWidget(view);
    m_stack->setCurrentWidget(view);
    m_showing = Showing::run;
    view->appear();
    // The host resumes a paused (restored) game once the screen is up, if the controller lets it.
    QPointer<DuckGameSession> guard(session);
    QTimer::singleShot(0, this, [guard] {
        if (guard && guard->paused())
            guard->resume();
    });
}

void StandInHome::closeRun()
{
    if (!m_run)
        return;
    ++m_runID; // late calls of the closed run change nothing
    m_run->disappear();
    m_stack->removeWidget(m_run);
    // The session's handlers may still be on the stack: destroy both later.
    m_run->deleteLater();
    if (m_session)
        m_session->deleteLater();
    m_run = nullptr;
    m_session = nullptr;
    showHome();
}

void StandInHome::openSetup()
{
    // From a run the session lets go of the controller first; the test range then takes shots.
    if (m_session)
        m_session->detach();
    m_controller.setGameMode(false);
    m_showing = Showing::setup;
    m_stack->setCurrentWidget(m_sheet);
}

void StandInHome::closeSetup()
{
    if (m_run && m_session) {
        // Back to the run, attached again but still paused.
        m_stack->setCurrentWidget(m_run);
        m_showing = Showing::run;
        m_session->attach(m_controller);
        return;
    }
    showHome();
}

void StandInHome::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Theme::background());
}
