// The duck hunt screen: header (leave, title, pause), the board with the playfield, its cards
// and the heads-up display, and the control strip.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class ControllerModel;
class DuckGameSession;
class DuckPlayfield;
class QLabel;
class QPushButton;

namespace duckcontrols {
class SegmentedPicker;
class Switch;
}

class DuckGameView : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* inputChangedMessage = "Input changed. Resume when your aim is ready.";

    // The host owns the session and the controller; `configure` opens the controller setup,
    // `backToGames` closes the run.
    DuckGameView(ControllerModel& controller, DuckGameSession& session, std::function<void()> configure,
        std::function<void()> backToGames, QWidget* parent = nullptr);
    ~DuckGameView() override;

    // Called by the host when it shows and removes the screen.
    void appear();
    void disappear();

    // Texts the screen shows.
    [[nodiscard]] static std::int64_t roundTarget(std::int64_t round);
    [[nodiscard]] static QString roundText(std::int64_t round);
    [[nodiscard]] static QString scoreText(std::int64_t score);
    [[nodiscard]] static QString gameOverText(std::int64_t score, std::int64_t round);

    // The controls by role (tests and the host).
    struct Parts
    {
        QPushButton* leave;
        QPushButton* pause;
        DuckPlayfield* playfield;
        QWidget* card;
        QLabel* cardTitle;
        QLabel* cardSubtitle;
        QPushButton* cardButton;
        QWidget* shells;
        QWidget* hits;
        QLabel* target;
        QLabel* round;
        QLabel* score;
        duckcontrols::SegmentedPicker* aimSource;
        QPushButton* connect;
        QPushButton* centre;
        QPushButton* microphone;
        QPushButton* shoot;
        duckcontrols::Switch* sound;
        QPushButton* settings;
        QLabel* hint;
        QLabel* audioMessage;
    };
    [[nodiscard]] const Parts& parts() const { return m_parts; }

public slots:
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildBoard();
    QWidget* buildHud(QWidget* parent);
    QWidget* buildControlStrip();
    void placeHint();
    void readinessChanged();

    QPointer<ControllerModel> m_controller;
    QPointer<DuckGameSession> m_session;
    std::function<void()> m_configure;
    std::function<void()> m_backToGames;
    Parts m_parts {};
    QWidget* m_strip = nullptr;
    bool m_shown = false;
    bool m_canAim = false;
    bool m_mouseMode = false;
    bool m_cardIsPause = false;
};

// The name the screen is known by in the arcade's layout.
using GamesView = DuckGameView;
