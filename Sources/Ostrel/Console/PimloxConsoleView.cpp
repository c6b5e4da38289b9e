// The console screen, the whole content of the window: the home or the run screen of the drawn
// game, the result card or a game card over the home, the "CONTROLLER SETUP" sheet, the draw
// animation, and the controller held in the console's input state while no game is attached.
#include "Console/PimloxConsoleView.h"

#include "Console/PimloxConsoleHome.h"
#include "Console/PimloxGameCard.h"
#include "Console/PimloxPlayButton.h"
#include "Console/PimloxResultCard.h"
#include "Console/PimloxRunHost.h"
#include "Console/PimloxSaveNotice.h"
#include "Console/PimloxStore.h"
#include "Console/PimloxStyle.h"
#include "Controller/ControllerModel.h"
#include "Platform/ReduceMotion.h"
#include "Platform/UserDefaults.h"
#include "Shell/ControllerView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A layer that fills its parent: the scrim with the overlay's content centred on it.
class OverlayLayer : public QWidget
{
public:
    using QWidget::QWidget;
    QPointer<QWidget> content;
    bool fillsLayer = false; // the result card centres its own panel

    void place()
    {
        if (!content)
            return;
        if (fillsLayer) {
            content->setGeometry(rect());
            return;
        }
        const QSize size = content->sizeHint().expandedTo(content->minimumSizeHint());
        content->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    }

protected:
    bool event(QEvent* event) override
    {
        // A card whose content came or went (the setup row, the note) asks for a new size: it is
        // as large as its content and stays centred.
        if (event->type() == QEvent::LayoutRequest)
            place();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        // Black at 0.56 over the whole window; a click on it does nothing.
        QPainter(this).fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.56f));
    }
    void resizeEvent(QResizeEvent*) override { place(); }
};

// Puts the shown layers over every other shown child of their parent, in the order given. A raise
// repaints all that the layer covers, so layers already stacked so are left where they are.
void stackOnTop(QWidget* parent, std::initializer_list<QWidget*> layers)
{
    QList<QWidget*> shown;
    for (QObject* child : parent->children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isHidden())
            shown.append(widget);
    QList<QWidget*> wanted;
    for (QWidget* layer : layers)
        if (layer && !layer->isHidden())
            wanted.append(layer);
    if (shown.size() >= wanted.size() && shown.mid(shown.size() - wanted.size()) == wanted)
        return;
    for (QWidget* layer : wanted)
        layer->raise();
}

// The window dimmed under the sheet.
class Scrim : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.56f)); }
};

class BlackPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
};

} // namespace

PimloxConsoleView::PimloxConsoleView(ControllerModel& controller, PimloxStore& store, QWidget* parent)
    : PimloxConsoleView(controller, store, UserDefaults::standard(), parent)
{ }

PimloxConsoleView::PimloxConsoleView(
    ControllerModel& controller, PimloxStore& store, UserDefaults& bestScores, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_store(store)
    , m_bestScores(bestScores)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (const auto& result = m_store.result())
        m_lastResultID = result->id;

    m_home = new PimloxConsoleHome(*this, this);
    m_overlay = new OverlayLayer(this);
    m_overlay->hide();
    buildSheet();

    m_playShortcut = new QShortcut(QKeySequence(Qt::Key_Return), this);
    m_playShortcut->setContext(Qt::WindowShortcut);
    connect(m_playShortcut, &QShortcut::activated, this, [this] {
        PimloxPlayButton* button = m_home->parts().play;
        if (m_home->isVisible() && m_home->isEnabled() && button->isVisible() && button->isEnabled())
            play();
    });
    m_calibrateShortcut = new QShortcut(QKeySequence(Qt::Key_C), this);
    m_calibrateShortcut->setContext(Qt::WindowShortcut);
    connect(m_calibrateShortcut, &QShortcut::activated, this, [this] {
        QAbstractButton* button = m_home->parts().calibrate;
        if (m_home->isVisible() && m_home->isEnabled() && button->isEnabled())
            calibrate();
    });

    connect(&m_store, &PimloxStore::changed, this, &PimloxConsoleView::storeChanged);
    connect(&m_store, &PimloxStore::saveFailed, this, &PimloxConsoleView::tellSaveFailure);
    connect(&m_store, &PimloxStore::saveRecovered, this, &PimloxConsoleView::tellSaveRecovery);
    if (m_store.savesFailing())
        tellSaveFailure();
    for (auto signal : { &ControllerModel::mouseModeChanged, &ControllerModel::motionStateChanged,
             &ControllerModel::readinessChanged, &ControllerModel::centeringChanged })
        connect(&m_controller, signal, this, &PimloxConsoleView::refresh);
    refresh();
}

PimloxConsoleView::~PimloxConsoleView()
{
    cancelDraw();
    // A run leaving now still hands its last checkpoint to the store, which must not reach back
    // into a screen that is going away.
    disconnect(&m_store, nullptr, this, nullptr);
    disconnect(&m_controller, nullptr, this, nullptr);
    if (m_runHost) {
        m_runHost->disappear();
        delete m_runHost.data();
    }
}

PimloxRunHost* PimloxConsoleView::runHost() const
{
    return m_runHost.data();
}

void PimloxConsoleView::buildSheet()
{
    m_sheetScrim = new Scrim(this);
    m_sheetScrim->hide();
    // The sheet is a layer of its own over the scrim, and paints all of itself: what changes on
    // it (the test range draws up to 60 frames a second) never repaints the dimmed screen below.
    auto* panel = new BlackPanel(this);
    panel->setAttribute(Qt::WA_OpaquePaintEvent);
    m_sheet = panel;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 12, 24, 12);
    header->addWidget(new PimloxLogo(120, 40, panel));
    auto* caption = new QLabel(QStringLiteral("CONTROLLER SETUP"), panel);
    caption->setFont(PimloxStyle::label(14));
    QPalette p = caption->palette();
    p.setColor(QPalette::WindowText, PimloxStyle::yellow());
    caption->setPalette(p);
    header->addWidget(caption);
    header->addStretch(1);
    auto* done = new PimloxButton(QStringLiteral("DONE"), false, panel);
    done->setObjectName(QStringLiteral("sheetDone"));
    connect(done, &QPushButton::clicked, this, [this] { setShowController(false); });
    header->addWidget(done);
    column->addLayout(header);
    panel->hide();
}

bool PimloxConsoleView::modalVisible() const
{
    return m_inspected.has_value() || m_briefing || m_store.result().has_value() || m_showController;
}

PimloxConsoleView::Overlay PimloxConsoleView::overlay() const
{
    if (m_store.result())
        return Overlay::result;
    if (m_briefing && m_store.pending())
        return m_store.game(m_store.pending()->gameID) ? Overlay::briefing : Overlay::unavailable;
    if (m_inspected)
        return Overlay::inspect;
    return Overlay::none;
}

void PimloxConsoleView::appear()
{
    m_appeared = true;
    clearGameInput();
    // A game drawn in an earlier launch greets the player with its briefing; a stored result wins.
    if (m_store.pending() && !m_store.result())
        m_briefing = true;
    refresh();
}

void PimloxConsoleView::disappear()
{
    m_appeared = false;
    cancelDraw();
    m_home->dismantle();
}

void PimloxConsoleView::clearGameInput()
{
    m_controller.setGameMode(true);
    m_controller.onGameShot = nullptr;
    m_controller.onGameReload = nullptr;
    m_controller.gameNeedsReload = nullptr;
    m_controller.settleInput();
}

void PimloxConsoleView::storeChanged()
{
    std::optional<PimloxUuid> resultID;
    if (const auto& result = m_store.result())
        resultID = result->id;
    const bool newResult = resultID && resultID != m_lastResultID;
    m_lastResultID = resultID;
    if (newResult) {
        // A run has just finished: its screen closes and the result shows over the home.
        m_briefing = false;
        m_inspected.reset();
        if (m_activeRun) {
            // The check on the next turn finds the input already cleared.
            setActiveRun(std::nullopt);
        }
        clearGameInput();
    }
    refresh();
}

void PimloxConsoleView::setActiveRun(std::optional<PimloxPending> run)
{
    const bool closing = m_activeRun && !run;
    if (m_runHost) {
        m_runHost->disappear();
        // The run's own handlers may be on the stack: it goes on a later turn.
        m_runHost->deleteLater();
        m_runHost = nullptr;
    }
    if (m_runScreen) {
        m_runScreen->hide();
        m_runScreen->deleteLater();
        m_runScreen = nullptr;
    }
    m_activeRun = std::move(run);
    if (m_activeRun) {
        if (auto game = m_store.game(m_activeRun->gameID)) {
            auto* screen = new BlackPanel(this);
            auto* column = new QVBoxLayout(screen);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            auto* header = new QHBoxLayout;
            header->setContentsMargins(24, 20, 24, 0);
            header->addWidget(new PimloxLogo(138, 48, screen));
            header->addStretch(1);
            auto* motto = new QLabel(QStringLiteral("ONE AIRPOD. A WHOLE ARCADE."), screen);
            motto->setFont(PimloxStyle::label(10, 1.2));
            QPalette p = motto->palette();
            p.setColor(QPalette::WindowText, PimloxStyle::cyan());
            motto->setPalette(p);
            header->addWidget(motto);
            column->addLayout(header);
            PimloxRunContext context;
            context.run = *m_activeRun;
            context.controller = &m_controller;
            context.store = &m_store;
            context.bestScores = &m_bestScores;
            context.settingsPresented = m_showController;
            context.configure = [this] { setShowController(true); };
            context.exit = [this] { setActiveRun(std::nullopt); };
            auto* host = new PimloxRunHost(*game, context, screen);
            column->addWidget(host, 1);
            m_runScreen = screen;
            m_runHost = host;
            layoutLayers();
            screen->show();
            m_home->hide();
            refresh();
            host->appear();
            emit stateChanged();
            return;
        }
    }
    m_home->show();
    if (closing) {
        // After the current update: the console takes the input back unless the sheet is open.
        QTimer::singleShot(0, this, [this] {
            if (!m_activeRun && !m_showController)
                clearGameInput();
        });
    }
    refresh();
    emit stateChanged();
}

void PimloxConsoleView::play()
{
    if (!m_store.pending()) {
        if (auto game = m_store.beginRandom())
            animateDraw(*game);
        return;
    }
    m_briefing = true;
    refresh();
    emit stateChanged();
}

void PimloxConsoleView::cancelDraw()
{
    ++m_drawGeneration;
    if (m_drawTimer) {
        m_drawTimer->stop();
        m_drawTimer->deleteLater();
    }
    m_drawTimer = nullptr;
}

void PimloxConsoleView::animateDraw(const PimloxGame& game)
{
    cancelDraw();
    m_inspected.reset();
    m_briefing = false;
    m_drawing = true;
    refresh();
    emit stateChanged();
    const int steps = ReduceMotion::enabled() ? 1 : drawSteps;
    const std::uint64_t generation = m_drawGeneration;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    m_drawTimer = timer;
    // The first step runs at once, on this turn.
    drawStep(generation, 0, game, steps);
}

void PimloxConsoleView::drawStep(std::uint64_t generation, int step, PimloxGame game, int steps)
{
    if (generation != m_drawGeneration || !m_drawTimer)
        return;
    if (step >= steps) {
        m_highlightedID.reset();
        m_drawing = false;
        m_briefing = true;
        m_drawTimer->deleteLater();
        m_drawTimer = nullptr;
        refresh();
        emit stateChanged();
        return;
    }
    const auto& catalog = m_store.catalog();
    std::string id = game.id;
    if (step != steps - 1 && !catalog.empty())
        id = catalog[static_cast<std::size_t>(step) % catalog.size()].id;
    m_highlightedID = id;
    m_focusID = id;
    ++m_focusToken;
    refresh();
    emit stateChanged();
    const int pause = (steps == 1 || step >= 8) ? longPauseMs : shortPauseMs;
    QTimer* timer = m_drawTimer;
    timer->disconnect();
    connect(timer, &QTimer::timeout, this,
        [this, generation, step, game, steps] { drawStep(generation, step + 1, game, steps); });
    timer->start(pause);
}

void PimloxConsoleView::launchPending()
{
    if (!m_controller.canAim() || m_controller.centering())
        return;
    if (!m_store.pending())
        return;
    m_store.markStarted();
    m_briefing = false;
    m_inspected.reset();
    setActiveRun(m_store.pending());
}

void PimloxConsoleView::skipPending()
{
    if (auto game = m_store.skipPending())
        animateDraw(*game);
}

void PimloxConsoleView::playThisGame(const PimloxGame& game)
{
    if (!m_store.beginDirect(game.id))
        return;
    m_inspected.reset();
    m_briefing = true;
    refresh();
    emit stateChanged();
}

void PimloxConsoleView::closeCard()
{
    m_briefing = false;
    m_inspected.reset();
    refresh();
    emit stateChanged();
}

void PimloxConsoleView::setInspected(std::optional<PimloxGame> game)
{
    m_inspected = std::move(game);
    refresh();
    emit stateChanged();
}

void PimloxConsoleView::setShowController(bool on)
{
    if (on == m_showController)
        return;
    m_showController = on;
    if (on) {
        // Shots and reloads now go to the setup screen's test range and magazine.
        m_controller.setGameMode(false);
        if (!m_setup) {
            auto* view = new ControllerView(m_controller, m_sheet);
            // The sheet is framed to the window, which may leave the screen less than its own
            // minimum height: its test panel and settings column scroll then, and the footer stays.
            view->setMinimumHeight(0);
            static_cast<QVBoxLayout*>(m_sheet->layout())->addWidget(view, 1);
            m_setup = view;
        }
        m_sheetScrim->show();
        m_sheet->show();
        stackOnTop(this, { m_sheetScrim, m_sheet, m_saveNotice });
    } else {
        m_sheet->hide();
        m_sheetScrim->hide();
        if (m_setup) {
            // A fresh setup screen each time the sheet opens, as the sheet's content is rebuilt.
            m_setup->hide();
            m_setup->deleteLater();
            m_setup = nullptr;
        }
    }
    if (m_runHost)
        m_runHost->setSettingsPresented(on);
    else if (!on && !m_activeRun)
        clearGameInput();
    if (!on && m_activeRun && !m_runHost)
        clearGameInput();
    layoutLayers();
    refresh();
    emit stateChanged();
}

void PimloxConsoleView::calibrate()
{
    if (!m_controller.mouseMode() && m_controller.motionState() == "streaming") {
        m_controller.center();
        return;
    }
    setShowController(true);
}

void PimloxConsoleView::useMouse()
{
    m_controller.setMouseMode(true);
}

void PimloxConsoleView::refresh()
{
    const bool modal = modalVisible();
    m_home->setEnabled(!modal);
    m_home->refresh();
    const bool homeShown = !m_runScreen;
    m_playShortcut->setEnabled(homeShown && !modal);
    m_calibrateShortcut->setEnabled(homeShown && !modal);
    refreshOverlay();
    layoutLayers();
}

void PimloxConsoleView::refreshOverlay()
{
    auto* layer = static_cast<OverlayLayer*>(m_overlay);
    QString key;
    const Overlay shown = overlay();
    switch (shown) {
    case Overlay::none:
        break;
    case Overlay::result:
        key = QStringLiteral("result:") + QString::fromStdString(m_store.result()->id.text());
        break;
    case Overlay::briefing: {
        const PimloxPending& pending = *m_store.pending();
        // The card follows the store and the controller itself; a new draw or stage is a new card.
        key = QStringLiteral("briefing:%1:%2")
                  .arg(QString::fromStdString(pending.id.text()))
                  .arg(static_cast<int>(pending.stage));
        break;
    }
    case Overlay::unavailable:
        key = QStringLiteral("unavailable");
        break;
    case Overlay::inspect:
        key = QStringLiteral("inspect:") + QString::fromStdString(m_inspected->id);
        break;
    }
    if (key == m_overlayKey && (shown == Overlay::none || layer->content))
        return;
    m_overlayKey = key;
    if (layer->content) {
        // A card's own button may be running this change: it goes on a later turn.
        layer->content->hide();
        layer->content->deleteLater();
        layer->content = nullptr;
    }
    m_overlayContent = nullptr;
    layer->fillsLayer = false;
    QWidget* content = nullptr;
    switch (shown) {
    case Overlay::none:
        break;
    case Overlay::result: {
        const PimloxResult result = *m_store.result();
        PimloxGame game = m_store.game(result.gameID).value_or(PimloxResultCard::savedGameEntry(result));
        content = new PimloxResultCard(
            game, result, [this] { m_store.dismissResult(); }, layer);
        layer->fillsLayer = true;
        break;
    }
    case Overlay::briefing:
    case Overlay::inspect: {
        std::optional<PimloxPending> pending;
        PimloxGame game;
        if (shown == Overlay::briefing) {
            pending = *m_store.pending();
            game = *m_store.game(pending->gameID);
        } else {
            game = *m_inspected;
        }
        auto* card = new PimloxGameCard(m_store, m_controller, game, pending, layer);
        card->onClose = [this] { closeCard(); };
        card->onRunStarted = [this](const PimloxPending& run) {
            m_briefing = false;
            m_inspected.reset();
            setActiveRun(run);
        };
        card->onSkipDrawn = [this](const PimloxGame& drawn) { animateDraw(drawn); };
        card->onDirectBegun = [this] {
            m_inspected.reset();
            m_briefing = true;
            refresh();
            emit stateChanged();
        };
        card->onSetupController = [this] { setShowController(true); };
        content = card;
        break;
    }
    case Overlay::unavailable: {
        auto* panel = new PimloxUnavailablePending(layer);
        panel->onBack = [this] {
            m_briefing = false;
            refresh();
            emit stateChanged();
        };
        content = panel;
        break;
    }
    }
    layer->content = content;
    m_overlayContent = content;
    if (content) {
        layer->place();
        content->show();
        layer->show();
        layer->raise();
    } else {
        layer->hide();
    }
    if (m_showController)
        stackOnTop(this, { m_sheetScrim, m_sheet, m_saveNotice });
    else if (m_saveNotice)
        stackOnTop(this, { m_saveNotice });
}

void PimloxConsoleView::layoutLayers()
{
    const QRect all = rect();
    m_home->setGeometry(all);
    if (m_runScreen)
        m_runScreen->setGeometry(all);
    m_overlay->setGeometry(all);
    static_cast<OverlayLayer*>(m_overlay)->place();
    m_sheetScrim->setGeometry(all);
    // The sheet at its own size, or the window's when that is smaller, centred.
    const int w = std::min(sheetWidth, width());
    const int h = std::min(sheetHeight, height());
    m_sheet->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    stackOnTop(this, { m_overlay, m_sheetScrim, m_sheet, m_saveNotice });
    if (m_saveNotice)
        m_saveNotice->place();
}

void PimloxConsoleView::tellSaveFailure()
{
    // A notice the player put away comes back: the failure is a new one, after saving worked again.
    if (!m_saveNotice)
        m_saveNotice = new PimloxSaveNotice(this);
    m_saveNotice->show();
    m_saveNotice->place();
}

void PimloxConsoleView::tellSaveRecovery()
{
    // Its word that nothing is kept is no longer true.
    if (m_saveNotice)
        m_saveNotice->hide();
}

void PimloxConsoleView::resizeEvent(QResizeEvent*)
{
    layoutLayers();
}

void PimloxConsoleView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::black);
}
