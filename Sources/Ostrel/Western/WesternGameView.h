// The screen of one saloon shootout run: header, the saloon with its cards, the HUD and the
// controller strip, and the run's lifecycle hooks.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string>

class ControllerModel;
class GameInputBar;
class QLabel;
class QProgressBar;
class QPushButton;
class RevolverCylinder;
class SaloonHearts;
class WesternGameSession;
class WesternPlayfield;

namespace controls {
class ToggleSwitch;
}

class WesternGameView : public QWidget
{
    Q_OBJECT
public:
    // The host owns the controller and the session and outlives the screen. `configure` opens
    // the controller setup (the settings button); `backToGames` leaves the run.
    WesternGameView(ControllerModel& controller, WesternGameSession& session, std::function<void()> configure,
        std::function<void()> backToGames, QWidget* parent = nullptr);
    ~WesternGameView() override;

    // Called by the host when the screen is shown and when it goes away (not on minimising):
    // appear attaches the session and starts it when it has not started; disappear detaches it.
    // The outside hooks (aim source, readiness, microphone, focus) act only in between.
    void appear();
    void disappear();
    [[nodiscard]] bool isAppeared() const { return m_appeared; }

    // The game lets the player shoot: not paused, playing, rounds loaded and a life left.
    [[nodiscard]] bool canShoot() const;
    // The hint under the reload button.
    [[nodiscard]] QString reloadHelp() const;

    struct Parts
    {
        QPushButton* back;
        QLabel* title;
        controls::ToggleSwitch* sound;
        QPushButton* pause;
        WesternPlayfield* playfield;
        QWidget* overlay;
        QLabel* cardTitle;
        QLabel* cardSubtitle;
        QPushButton* cardButton;
        QWidget* revolverGroup;
        RevolverCylinder* cylinder;
        QLabel* ammo;
        QLabel* ammoOf;
        QPushButton* reload;
        QLabel* reloadHint;
        QProgressBar* reloadProgress;
        QWidget* livesGroup;
        SaloonHearts* hearts;
        QLabel* roundCaption;
        QLabel* roundProgress;
        QLabel* scoreCaption;
        QLabel* score;
        GameInputBar* inputBar;
    };
    [[nodiscard]] const Parts& parts() const { return m_parts; }

public slots:
    void refresh();

private:
    QWidget* makeHeader();
    QWidget* makeBoard();
    QWidget* makeHud(QWidget* parent);
    void controllerChanged();
    void applicationStateChanged(Qt::ApplicationState state);
    void cardAction();
    void rememberController();

    ControllerModel& m_controller;
    WesternGameSession& m_session;
    std::function<void()> m_configure;
    std::function<void()> m_backToGames;
    Parts m_parts {};
    bool m_appeared = false;
    // What the hooks last saw of the controller, to react to changes only.
    bool m_seenMouseMode = false;
    bool m_seenCanAim = false;
    std::string m_seenAudioState;
};
