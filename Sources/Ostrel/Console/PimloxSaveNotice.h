// The console's word that progress is not being kept: shown while writes of the settings fail.
#pragma once

#include <QWidget>

class QLabel;

// A small panel at the top of the console, over whatever shows, that does not stop play. A click
// puts it away.
class PimloxSaveNotice : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* headline = "PROGRESS CAN'T BE SAVED";
    static constexpr const char* detail
        = "The settings file can't be written. Play on: nothing is kept after you quit.";

    explicit PimloxSaveNotice(QWidget* parent = nullptr);

    // Places the notice centred at the top of its parent.
    void place();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
