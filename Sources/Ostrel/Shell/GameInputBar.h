// The controller strip under the saloon shootout and the mini-games: aim source, connect, centre,
// microphone, the game's action (Space) and the settings button.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class ControllerModel;
class QLabel;
class QPushButton;

namespace controls {
class SegmentedPicker;
}

class GameInputBar : public QWidget
{
    Q_OBJECT
public:
    // `configure` runs when the settings button is pressed (the host opens the controller setup).
    GameInputBar(ControllerModel& controller, std::function<void()> configure, QWidget* parent = nullptr);

    // The game's part, set by the host whenever it changes: whether the game runs (shows the
    // action button), whether the game lets the player act now, and its name for the action.
    void setGame(bool isPlaying, bool canShoot, const QString& actionLabel);

    struct Parts
    {
        controls::SegmentedPicker* aimSource;
        QPushButton* connect;
        QPushButton* centre;
        QPushButton* microphone;
        QPushButton* action;
        QPushButton* settings;
        QLabel* message;
    };
    [[nodiscard]] const Parts& parts() const { return m_parts; }

public slots:
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ControllerModel& m_controller;
    std::function<void()> m_configure;
    bool m_isPlaying = false;
    bool m_canShoot = false;
    QString m_actionLabel;
    Parts m_parts {};
};
