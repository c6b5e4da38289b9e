// The console's panel for one catalog game: cover, title, texts, personal best and unlock status,
// and the actions that fit (start, resume or skip the drawn game, set up aiming, play directly,
// close). Also the panel shown instead when the drawn game has no catalog entry.
#pragma once

#include "Console/PimloxStoreRecords.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ControllerModel;
class PimloxCoverImage;
class PimloxImageCache;
class PimloxStore;
class QLabel;
class QAbstractButton;
class QVBoxLayout;

class PimloxGameCard : public QWidget
{
    Q_OBJECT

public:
    static constexpr int coverWidth = 245;
    static constexpr int miniCoverHeight = 165;
    static constexpr int tallCoverHeight = 370;
    static constexpr int columnWidth = 370;

    // `pending` is none to inspect `game`, or the store's drawn game for its briefing.
    PimloxGameCard(PimloxStore& store, ControllerModel& controller, const PimloxGame& game,
        std::optional<PimloxPending> pending, QWidget* parent = nullptr, PimloxImageCache* cache = nullptr);

    // What the console does with the card's actions (its own view state lives with it).
    // Close: briefing off, then no inspected game.
    std::function<void()> onClose;
    // After a run was started: briefing off, no inspected game, the run on screen is `pending`.
    std::function<void(const PimloxPending& pending)> onRunStarted;
    // SKIP drew `game`: the console runs its draw animation ending there.
    std::function<void(const PimloxGame& game)> onSkipDrawn;
    // PLAY THIS GAME made the game pending: no inspected game, briefing on.
    std::function<void()> onDirectBegun;
    // SET UP AIRPOD: the console opens its controller setup sheet.
    std::function<void()> onSetupController;

    // Starts or resumes the store's drawn game when aiming is ready.
    void launchPending();
    // Reads the store and the controller again (also run on their change signals).
    void refresh();

    const PimloxGame& game() const { return m_game; }
    const std::optional<PimloxPending>& pending() const { return m_pending; }
    PimloxCoverImage* cover() const { return m_cover; }

    // The header label for a situation.
    [[nodiscard]] static QString headerLabel(const std::optional<PimloxPending>& pending);
    // The fill of the unlock bar, 0 … 1.
    [[nodiscard]] static double unlockFraction(const PimloxGame& game, const PimloxProgress& progress);
    // The personal-best value: the best score when played, else an em dash.
    [[nodiscard]] static QString personalBest(const PimloxProgress& progress);
    // The small statistics caption.
    [[nodiscard]] static QLabel* microLabel(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    void skip();
    void playDirect();

    PimloxStore& m_store;
    QPointer<ControllerModel> m_controller;
    PimloxGame m_game;
    std::optional<PimloxPending> m_pending;
    PimloxImageCache* m_cache;

    PimloxCoverImage* m_cover = nullptr;
    QLabel* m_header = nullptr;
    QLabel* m_bestValue = nullptr;
    QLabel* m_statusCaption = nullptr;
    QLabel* m_statusValue = nullptr;
    QWidget* m_progressBar = nullptr;
    QLabel* m_hint = nullptr;
    QWidget* m_setupRow = nullptr;
    QAbstractButton* m_launch = nullptr;
    QAbstractButton* m_skip = nullptr;
    QAbstractButton* m_playDirect = nullptr;
    QLabel* m_pendingNote = nullptr;
    QWidget* m_lockLabel = nullptr;
};

// Shown in the briefing's place when the drawn game's catalog entry is missing; the drawn game
// stays saved.
class PimloxUnavailablePending : public QWidget
{
    Q_OBJECT

public:
    explicit PimloxUnavailablePending(QWidget* parent = nullptr);

    // BACK TO ARCADE: the console closes the briefing, nothing else.
    std::function<void()> onBack;

protected:
    void paintEvent(QPaintEvent* event) override;
};
