// A plain game card that stands where the console's own game card is not built yet: the briefing of
// the drawn game or the file of an inspected one, with the actions that fit, and the panel shown
// when a drawn game's catalog entry is gone.
#pragma once

#include "Console/PimloxStoreRecords.h"

#include <QWidget>

#include <functional>
#include <optional>

class PimloxButton;
class QLabel;
class QPushButton;

class PimloxGameCardStandIn : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> close;
        std::function<void()> launch; // "START GAME" / "RESUME GAME"
        std::function<void()> skip;
        std::function<void()> playThisGame;
        std::function<void()> setUp;
        std::function<void()> useMouse;
    };
    struct Situation
    {
        PimloxGame game;
        std::optional<PimloxPending> pending; // none when inspecting
        PimloxProgress progress;
        bool anyPending = false; // the store holds a pending game
        bool aimReady = false; // can aim and is not centring
    };

    PimloxGameCardStandIn(Situation situation, Actions actions, QWidget* parent = nullptr);

    [[nodiscard]] QString headerText() const;
    [[nodiscard]] PimloxButton* launchButton() const { return m_launch; }
    [[nodiscard]] PimloxButton* skipButton() const { return m_skip; }
    [[nodiscard]] PimloxButton* playThisGameButton() const { return m_direct; }
    [[nodiscard]] QPushButton* closeButton() const { return m_close; }
    [[nodiscard]] QPushButton* useMouseButton() const { return m_useMouse; }
    [[nodiscard]] QPushButton* setUpButton() const { return m_setUp; }

    // The panel for a drawn game whose catalog entry is missing; `back` closes the briefing.
    [[nodiscard]] static QWidget* unavailablePending(std::function<void()> back, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Situation m_situation;
    Actions m_actions;
    PimloxButton* m_launch = nullptr;
    PimloxButton* m_skip = nullptr;
    PimloxButton* m_direct = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_useMouse = nullptr;
    QPushButton* m_setUp = nullptr;
};
