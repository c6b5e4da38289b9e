// A plain game screen that stands where a game's own screen is not built yet: its title, score and
// pause message, "SAVE & EXIT", the controller settings and "RESUME", with the screen's appearance
// and leaving handlers supplied by its host.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

class PimloxGameScreenStandIn : public QWidget
{
    Q_OBJECT
public:
    struct Hooks
    {
        QString title;
        std::function<QString()> status; // score and pause message, read on every refresh
        std::function<void()> saveAndExit; // the host detaches, then leaves
        std::function<void()> settings;
        std::function<void()> resume;
    };

    explicit PimloxGameScreenStandIn(Hooks hooks, QWidget* parent = nullptr);

    [[nodiscard]] QPushButton* leaveButton() const { return m_leave; }
    [[nodiscard]] QPushButton* settingsButton() const { return m_settings; }
    [[nodiscard]] QPushButton* resumeButton() const { return m_resume; }
    [[nodiscard]] QLabel* statusLabel() const { return m_status; }

public slots:
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Hooks m_hooks;
    QPushButton* m_leave = nullptr;
    QPushButton* m_settings = nullptr;
    QPushButton* m_resume = nullptr;
    QLabel* m_status = nullptr;
};
