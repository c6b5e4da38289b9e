// The screen of one running mini-game: header, the 16:9 playfield with its GET READY / PAUSED card, the HUD,
// the instructions and the controller strip; it also drives the run's attach, start, pauses and detach.
#pragma once

#include "MiniGames/MiniState.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class ControllerModel;
class GameInputBar;
class MiniGameCanvas;
class MiniGameSession;
class QAbstractButton;
class QLabel;
class QPushButton;

namespace minigameview {
class Playfield;
class PlayfieldBlock;
class CardOverlay;
class ClampedText;
} // namespace minigameview

class MiniGameView : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char* readyTitle = "GET READY";
    static constexpr const char* pausedTitle = "PAUSED";
    static constexpr const char* readyText = "Connect your AirPod or select Mouse below.";
    static constexpr int maxLivesShown = 8;

    // `configure` opens the controller settings and `exit` leaves the run; both come from the host, and the
    // screen detaches the session before calling either.
    MiniGameView(ControllerModel& controller, MiniGameSession& session, std::function<void()> configure,
        std::function<void()> exit, QWidget* parent = nullptr);
    ~MiniGameView() override;

    // Called by the host when it shows the screen: attaches the session and starts a run that has not started
    // (the host resumes a paused run itself, on the next turn of the event loop).
    void appear();
    // Called by the host when the screen leaves: detaches the session, which pauses the run.
    void disappear();
    [[nodiscard]] bool isAppeared() const { return m_appeared; }

    // The HUD's texts.
    [[nodiscard]] static QString scoreText(std::int64_t score);
    [[nodiscard]] static QString livesText(std::int64_t lives);
    [[nodiscard]] static QString timeText(const MiniState& state);

    // The screen's controls, for the host and for tests.
    struct Parts
    {
        QAbstractButton* saveAndExit = nullptr;
        QLabel* title = nullptr;
        QPushButton* pause = nullptr;
        minigameview::PlayfieldBlock* block = nullptr;
        minigameview::Playfield* playfield = nullptr;
        MiniGameCanvas* canvas = nullptr;
        minigameview::CardOverlay* overlay = nullptr;
        QPushButton* resume = nullptr;
        QWidget* hud = nullptr;
        QLabel* score = nullptr;
        QLabel* lives = nullptr;
        QLabel* message = nullptr;
        QLabel* time = nullptr;
        minigameview::ClampedText* instructions = nullptr;
        GameInputBar* inputBar = nullptr;
    };
    [[nodiscard]] const Parts& parts() const { return m_parts; }
    // What the card over the playfield says, when it shows.
    [[nodiscard]] bool cardShown() const;
    [[nodiscard]] QString cardTitle() const;
    [[nodiscard]] QString cardText() const;

public slots:
    void refresh();
    // The program is about to quit: the run pauses (handing over a last checkpoint).
    void applicationWillTerminate();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void controllerChanged();
    void applicationStateChanged(Qt::ApplicationState state);
    void pointerMoved(QPointF point, QSizeF size);
    void pointerClicked(QPointF point, QSizeF size);

    ControllerModel& m_controller;
    QPointer<MiniGameSession> m_session;
    std::function<void()> m_configure;
    std::function<void()> m_exit;
    Parts m_parts;
    bool m_appeared = false;
    bool m_lastMouseMode = false;
    bool m_lastCanAim = false;
    Qt::ApplicationState m_lastApplicationState;

    friend class minigameview::Playfield;
};
