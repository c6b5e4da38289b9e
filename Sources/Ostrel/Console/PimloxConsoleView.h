// The console screen, the whole content of the window: the home or the run screen of the drawn
// game, the result card or a game card over the home, the "CONTROLLER SETUP" sheet, the draw
// animation, and the controller held in the console's input state while no game is attached.
#pragma once

#include "Console/PimloxStoreRecords.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class ControllerModel;
class PimloxConsoleHome;
class PimloxRunHost;
class PimloxSaveNotice;
class PimloxStore;
class QShortcut;
class QTimer;
class UserDefaults;

class PimloxConsoleView : public QWidget
{
    Q_OBJECT
public:
    // The draw animation's steps and pauses.
    static constexpr int drawSteps = 11;
    static constexpr int shortPauseMs = 110;
    static constexpr int longPauseMs = 230;
    // The sheet's own size; a smaller window shows it at the window's size.
    static constexpr int sheetWidth = 1000;
    static constexpr int sheetHeight = 760;

    // The store and the controller are owned elsewhere and outlive the screen. The shooting games
    // keep their best scores in `bestScores` (the standard defaults in the program).
    PimloxConsoleView(ControllerModel& controller, PimloxStore& store, QWidget* parent = nullptr);
    PimloxConsoleView(
        ControllerModel& controller, PimloxStore& store, UserDefaults& bestScores, QWidget* parent = nullptr);
    ~PimloxConsoleView() override;

    // Called by the host when it shows and removes the screen.
    void appear();
    void disappear();

    [[nodiscard]] ControllerModel& controller() const { return m_controller; }
    [[nodiscard]] PimloxStore& store() const { return m_store; }

    // View state.
    [[nodiscard]] const std::optional<PimloxGame>& inspected() const { return m_inspected; }
    [[nodiscard]] bool briefing() const { return m_briefing; }
    [[nodiscard]] bool drawing() const { return m_drawing; }
    [[nodiscard]] const std::optional<std::string>& highlightedID() const { return m_highlightedID; }
    [[nodiscard]] const std::optional<std::string>& focusID() const { return m_focusID; }
    [[nodiscard]] int focusToken() const { return m_focusToken; }
    [[nodiscard]] const std::optional<PimloxPending>& activeRun() const { return m_activeRun; }
    [[nodiscard]] bool showController() const { return m_showController; }
    // A game card, the briefing, a result or the setup sheet is shown.
    [[nodiscard]] bool modalVisible() const;

    // What the overlay shows now.
    enum class Overlay { none, result, briefing, unavailable, inspect };
    [[nodiscard]] Overlay overlay() const;

    // Actions of the home, the cards and the run screen.
    void play();
    void animateDraw(const PimloxGame& game);
    void launchPending();
    void skipPending();
    void playThisGame(const PimloxGame& game);
    void closeCard();
    void setInspected(std::optional<PimloxGame> game);
    void setShowController(bool on);
    void calibrate();
    void useMouse();

    // Parts, for the host and tests.
    [[nodiscard]] PimloxConsoleHome* home() const { return m_home; }
    [[nodiscard]] PimloxRunHost* runHost() const;
    [[nodiscard]] QWidget* runScreen() const { return m_runScreen; }
    [[nodiscard]] QWidget* overlayContent() const { return m_overlayContent; }
    [[nodiscard]] QWidget* sheet() const { return m_sheet; }
    [[nodiscard]] QWidget* controllerSetup() const { return m_setup; }
    // The word that progress is not being kept, once one write has failed; none before.
    [[nodiscard]] PimloxSaveNotice* saveNotice() const { return m_saveNotice; }

signals:
    // Any view-state value changed.
    void stateChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void clearGameInput();
    void setActiveRun(std::optional<PimloxPending> run);
    void storeChanged();
    void refresh();
    void refreshOverlay();
    void buildSheet();
    void layoutLayers();
    void cancelDraw();
    void drawStep(std::uint64_t generation, int step, PimloxGame game, int steps);

    ControllerModel& m_controller;
    PimloxStore& m_store;
    UserDefaults& m_bestScores;

    std::optional<PimloxGame> m_inspected;
    bool m_briefing = false;
    bool m_drawing = false;
    std::optional<std::string> m_highlightedID;
    std::optional<std::string> m_focusID;
    int m_focusToken = 0;
    std::optional<PimloxPending> m_activeRun;
    bool m_showController = false;
    // The running draw animation: its generation, and its pending step.
    std::uint64_t m_drawGeneration = 0;
    QPointer<QTimer> m_drawTimer;
    std::optional<PimloxUuid> m_lastResultID;

    PimloxConsoleHome* m_home = nullptr;
    QPointer<QWidget> m_runScreen;
    QPointer<PimloxRunHost> m_runHost;
    QWidget* m_overlay = nullptr;
    QPointer<QWidget> m_overlayContent;
    QString m_overlayKey;
    QWidget* m_sheetScrim = nullptr;
    QWidget* m_sheet = nullptr;
    QPointer<QWidget> m_setup;
    QShortcut* m_playShortcut = nullptr;
    QShortcut* m_calibrateShortcut = nullptr;
    bool m_appeared = false;
    // Shown when saving starts failing, put away when it works again; a failure while it already
    // fails stays quiet, so a notice the player put away stays away until saving worked in between.
    void tellSaveFailure();
    void tellSaveRecovery();
    PimloxSaveNotice* m_saveNotice = nullptr;
};
