// Rally: a red car on a winding three-lane road with traffic, tokens and a turbo; the settings and their rules.
#pragma once

#include "MiniGames/MiniGameCore.h"

#include <QColor>

#include <cstdint>
#include <string>

class MiniPixels;
class QPainter;

// An immutable settings record. The rules are const member functions over the MiniState handed to them, so they
// run and test without a window; definition() wraps them for the framework. The generator is drawn only when a
// wave is placed, so a restored state continues the saved run exactly.
struct RallyGame
{
    std::string id = "rally";
    std::string title = "RALLY";
    std::string tagline = "Find the gap. Hit the turbo.";
    std::string instructions = "Turn your AirPod left and right to steer the red car. TAP for a short turbo boost, "
                               "then let it recharge. Collect gold tokens and pass traffic for points. Stay on the "
                               "road: collisions and prolonged off-road driving cost a life. Reach the finish "
                               "after 90 seconds with a life left.";
    std::int64_t unlockScore = 250;
    std::string actionLabel = "TURBO";
    bool showsCrosshair = false;
    // Centre of the player's car on the screen; it never changes.
    double playerY = 145;
    // Half the width of the road's surface.
    double roadHalfWidth = 54;

    // Lane centres lie this far apart.
    static constexpr double laneSpacing = 31;
    // A frame pays at most this many distance steps one by one; any beyond (only a damaged restored distance gets
    // there) are paid at once.
    static constexpr int distanceStepsPerFrame = 64;

    // Always red; not a setting.
    [[nodiscard]] static const QColor& accent() { return MiniPalette::red(); }

    [[nodiscard]] MiniState makeState(std::uint64_t seed) const;
    void update(MiniState& state, double delta, const MiniInput& input) const;
    // The turbo; the tap's aim is not used.
    void action(MiniState& state, const MiniInput& input) const;
    void draw(QPainter& context, const MiniState& state, const MiniInput& input) const;

    [[nodiscard]] MiniGameDefinition definition() const;

    // Rule steps, public so that tests can set up the exact situations they check.
    // The x of the road's centre line on screen row y, for the state's current distance.
    [[nodiscard]] double roadCenter(double y, const MiniState& state) const;
    // Takes a life with the banner text; the last life finishes the run.
    void crash(MiniState& state, const std::string& message) const;
    // One car (sometimes two after 35 s) and a token above the top edge, always leaving a lane free.
    void spawnWave(MiniState& state) const;
    // Pays 3 points per 24 units of distance reached.
    void payDistance(MiniState& state) const;

    // Drawing layers, public so that tests can paint one piece alone.
    // The score bar at the top, the status bar at the bottom and the banner.
    void drawHUD(MiniPixels& canvas, const MiniState& state) const;
    // The same, the two bars copied from pictures of them kept while what they show and the device geometry stay.
    void drawHUDFromPictures(MiniPixels& canvas, const MiniState& state) const;
    // One car centred at (x, y); the player's has yellow lamps, a white stripe and a dark bumper bar.
    void car(MiniPixels& canvas, double x, double y, const QColor& color, bool player) const;
    // One tree whose crown starts at (x, y - 9) and trunk at (x + 5, y + 1); variant 0 is a pine, others round.
    void tree(MiniPixels& canvas, double x, double y, int variant) const;
    // The grass, the lake, its shore, the tufts and the road, shape by shape.
    void plainLandscape(MiniPixels& canvas, const MiniState& state) const;
    // The same pixels with each stretch of alike road rows and the grass beside it filled at once, in device pixels
    // and without painting what a later fill covers; false, drawing nothing, where the painter does not allow it.
    bool landscapeInPixels(MiniPixels& canvas, const MiniState& state) const;
};
