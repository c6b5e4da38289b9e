// The card laid over the console home when a drawn game's run ends: headline, title, the run's score
// beside the personal best, the unlock state, and a short celebration of a newly unlocked game.
#pragma once

#include "Console/PimloxStoreRecords.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class PimloxButton;
class QLabel;
class QGraphicsEffect;
class QTimer;
class QVariantAnimation;

class PimloxResultCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 530;
    static constexpr double celebrationSeconds = 1.6;
    static constexpr double celebrationScale = 1.035;
    static constexpr int confettiPieces = 16;
    static constexpr double confettiRadius = 270;

    // Fills the space it is given and centres its panel in it; `done` runs on "BACK TO ARCADE".
    PimloxResultCard(PimloxGame game, PimloxResult result, std::function<void()> done, QWidget* parent = nullptr);
    ~PimloxResultCard() override;

    // A score as the card writes it: the locale's integer format, with grouping.
    [[nodiscard]] static QString scoreText(std::int64_t value);
    // The filled share of the unlock bar: min(best / max(unlock, 1), 1).
    [[nodiscard]] static double unlockFraction(std::int64_t bestScore, std::int64_t unlockScore);
    // The stand-by entry for a result whose game left the catalog.
    [[nodiscard]] static PimloxGame savedGameEntry(const PimloxResult& result);

    [[nodiscard]] bool celebrating() const { return m_celebrating; }
    // How far the celebration shows, 0 … 1: the confetti's opacity, and the panel's scale runs
    // from 1 to 1.035 with it. It springs in (response 0.35 s, no overshoot) and eases out in 0.3 s.
    [[nodiscard]] double celebrationAmount() const { return m_amount; }
    // The celebration's curves: a critically damped spring of response 0.35 s over `seconds`
    // since it began, and the ease-out over the share `progress` of its 0.3 s.
    [[nodiscard]] static double springIn(double seconds);
    [[nodiscard]] static double easeOut(double progress);
    [[nodiscard]] const PimloxResult& result() const { return m_result; }

    struct Parts
    {
        QWidget* panel;
        QLabel* headline;
        QLabel* title;
        QLabel* score;
        QLabel* best;
        QLabel* yours; // unlocked only
        QWidget* bar; // locked only
        QLabel* progress; // locked only
        QLabel* note; // locked only
        PimloxButton* done;
    };
    [[nodiscard]] const Parts& parts() const { return m_parts; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setCelebrating(bool on);
    void setAmount(double amount);
    void placePanel();

    PimloxGame m_game;
    PimloxResult m_result;
    std::function<void()> m_done;
    Parts m_parts {};
    bool m_celebrating = false;
    double m_amount = 0;
    QPointer<QTimer> m_celebration;
    QPointer<QVariantAnimation> m_animation;
    QGraphicsEffect* m_scale = nullptr;
};
