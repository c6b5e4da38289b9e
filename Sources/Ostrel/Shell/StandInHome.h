// A small home screen and duck hunt run host that stand where the console will be: the game's
// run with its checkpoint kept in memory, and the "CONTROLLER SETUP" sheet.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class ControllerModel;
class ControllerView;
class DuckGameSession;
class DuckGameView;
class QLabel;
class QPushButton;
class QStackedLayout;
class UserDefaults;

class StandInHome : public QWidget
{
    Q_OBJECT
public:
    // Sessions keep their best score in `defaults`.
    explicit StandInHome(ControllerModel& controller, QWidget* parent = nullptr);
    StandInHome(ControllerModel& controller, UserDefaults& defaults, QWidget* parent = nullptr);
    ~StandInHome() override;

    // What the screen shows now.
    enum class Showing { home, run, setup };
    [[nodiscard]] Showing showing() const { return m_showing; }

    void openDuckRun();
    void closeRun();
    void openSetup();
    void closeSetup();

    // The saved game the next run restores (the last checkpoint of an unfinished run).
    [[nodiscard]] const std::optional<std::vector<std::uint8_t>>& checkpoint() const { return m_checkpoint; }
    [[nodiscard]] std::optional<std::int64_t> lastScore() const { return m_lastScore; }
    [[nodiscard]] DuckGameSession* session() const;
    [[nodiscard]] DuckGameView* runView() const;
    [[nodiscard]] QPushButton* playButton() const { return m_play; }
    [[nodiscard]] QPushButton* setupButton() const { return m_setup; }
    [[nodiscard]] QPushButton* doneButton() const { return m_done; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHome();
    QWidget* buildSetupSheet();
    void showHome();
    void holdGameModeForHome();
    void refreshHome();

    ControllerModel& m_controller;
    UserDefaults& m_defaults;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_home = nullptr;
    QWidget* m_sheet = nullptr;
    QPushButton* m_play = nullptr;
    QPushButton* m_setup = nullptr;
    QPushButton* m_done = nullptr;
    QLabel* m_status = nullptr;
    QPointer<DuckGameSession> m_session;
    QPointer<DuckGameView> m_run;
    Showing m_showing = Showing::home;
    // Which run the callbacks belong to: a finished or closed run's late calls change nothing.
    std::uint64_t m_runID = 0;
    std::optional<std::vector<std::uint8_t>> m_checkpoint;
    std::optional<std::int64_t> m_lastScore;
};
