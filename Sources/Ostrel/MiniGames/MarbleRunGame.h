// Marble run: a tilt maze of three boards with holes, gems and a cup; the settings record and its rules.
#pragma once

#include "MiniGames/MiniGameCore.h"

#include <QColor>

#include <cstdint>
#include <string>

class MiniPixels;
class QPainter;

// An immutable settings record. The rules are const member functions over the MiniState handed to them, so
// they run and test without a window; definition() wraps them for the framework.
struct MarbleRunGame
{
    std::string id = "marble-run";
    std::string title = "MARBLE RUN";
    std::string tagline = "Small tilts. Big nerves.";
    std::string instructions = "Tilt your AirPods left/right and forward/back to roll the marble. TAP for a short "
                               "brake. Collect all 4 gems, then reach the checkered cup. Gems save your position. "
                               "Clear 3 boards in 90 seconds; holes cost a life.";
    std::int64_t unlockScore = 200;
    std::string actionLabel = "BRAKE";
    bool showsCrosshair = false;
    double marbleRadius = 4;
    QColor wood = QColor::fromRgbF(0.75f, 0.43f, 0.19f);
    QColor woodLight = QColor::fromRgbF(0.89f, 0.63f, 0.32f);
    QColor woodDark = QColor::fromRgbF(0.33f, 0.14f, 0.1f);
    QColor railTop = QColor::fromRgbF(0.97f, 0.75f, 0.38f);

    // Always cyan; not a setting.
    [[nodiscard]] static const QColor& accent() { return MiniPalette::cyan(); }

    [[nodiscard]] MiniState makeState(std::uint64_t seed) const;
    void update(MiniState& state, double delta, const MiniInput& input) const;
    void action(MiniState& state, const MiniInput& input) const;
    void draw(QPainter& context, const MiniState& state, const MiniInput& input) const;

    [[nodiscard]] MiniGameDefinition definition() const;

    // Rule steps, public so that tests can set up the exact situations they check.
    void setUpBoard(MiniState& state) const;
    // One aim coordinate (0.5 at the centre) as a tilt in -1 ... 1 with a small dead zone; NaN is no tilt.
    [[nodiscard]] static double tilt(double v);
    void moveMarble(MiniState& state, double delta) const;
    // Holes, gems and the cup; true when the frame's remaining sub-steps must be dropped.
    bool collectOrFall(MiniState& state) const;
    void addSparks(MiniState& state, double x, double y) const;
    void ageSparks(MiniState& state, double delta) const;

private:
    // The layers of draw() that have a name of their own.
    void drawRouteHints(MiniPixels& pixels) const;
    void drawCup(MiniPixels& pixels, const MiniEntity& entity, bool open, double time) const;
    void drawGem(MiniPixels& pixels, double x, double y, double time) const;
    void drawMarble(MiniPixels& pixels, const MiniState& state) const;
    void drawDashboard(MiniPixels& pixels, const MiniState& state, const MiniInput& input) const;
};
