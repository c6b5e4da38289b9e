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
class QTimer;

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
    void placePanel();

    PimloxGame m_game;
    PimloxResult m_result;
    std::function<void()> m_done;
    Parts m_parts {};
    bool m_celebrating = false;
    QPointer<QTimer> m_celebration;
};
