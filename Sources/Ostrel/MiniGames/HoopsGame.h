// Hoops: a basketball shooting gallery with a swaying hoop; the settings record and its rules.
#pragma once

#include "MiniGames/MiniGameCore.h"

#include <QColor>

#include <cstddef>
#include <cstdint>
#include <string>

class MiniPixels;
class QPainter;

// An immutable settings record. The rules are const member functions over the MiniState handed to them, so
// they run and test without a window; definition() wraps them for the framework.
struct HoopsGame
{
    std::string id = "hoops";
    std::string title = "HOOPS";
    std::string tagline = "Find your arc. Make the crowd roar.";
    std::string instructions = "Turn left/right to aim and tilt up/down to change the arc. Follow the dotted path; "
                               "TAP to shoot. You have 12 balls and 60 seconds. Score 400 to unlock; sink 10 "
                               "baskets to win. The hoop moves after three baskets.";
    std::int64_t unlockScore = 400;
    QColor accent = MiniPalette::orange();
    std::string actionLabel = "SHOOT";
    bool showsCrosshair = false;
    // The ball at rest in the player's hands.
    double launchX = 58;
    double launchY = 130;
    // Units per second squared, downwards.
    double gravity = 170;
    double ballRadius = 4;
    // From the hoop centre to each rim point.
    double rimHalfWidth = 13;
    double floorY = 159;

    static constexpr std::size_t confettiLimit = 64;

    struct Velocity
    {
        double x = 0;
        double y = 0;
    };

    [[nodiscard]] MiniState makeState(std::uint64_t seed) const;
    void update(MiniState& state, double delta, const MiniInput& input) const;
    void action(MiniState& state, const MiniInput& input) const;
    void draw(QPainter& context, const MiniState& state, const MiniInput& input) const;

    [[nodiscard]] MiniGameDefinition definition() const;

    // The launch velocity for an aim; also what the dotted preview follows.
    [[nodiscard]] Velocity velocity(const MiniInput& input) const;
    // Seconds after which a ball thrown up at the reference speed falls back through 60 units above its start.
    [[nodiscard]] double flightTime() const;

    // Rule steps, public so that tests can set up the exact situations they check.
    void collideWithBackboard(MiniState& state, double previousX, double previousY) const;
    void collideWithRim(MiniState& state, double rimX) const;
    void scoreBasket(MiniState& state) const;
    void finishShot(MiniState& state) const;
    void updateConfetti(MiniState& state, double delta) const;

private:
    // The layers of draw() that have a name of their own. The arena is copied from a cache when the painter
    // only scales the playfield; `inPieces`, inside a clip, copies it one clipped band at a time.
    void drawArenaLayer(QPainter& context, const MiniState& state, bool inPieces = false) const;
    // The arena as the current pass of a frame needs it: a copy, one named shape or its shapes.
    void drawArenaPart(QPainter& context, const MiniState& state) const;
    // 0 or 1: which of the cheering crowd's two poses is shown.
    [[nodiscard]] static int crowdBeat(const MiniState& state);
    void drawArena(MiniPixels& pixels, const MiniState& state) const;
    void drawHoop(MiniPixels& pixels, const MiniState& state) const;
    void drawPlayer(MiniPixels& pixels, const MiniState& state) const;
    void drawPreview(MiniPixels& pixels, const MiniState& state, const MiniInput& input) const;
    void drawFlight(MiniPixels& pixels, const MiniState& state, const MiniInput& input) const;
    void drawBall(MiniPixels& pixels, double x, double y, double spin) const;
    void drawHUD(MiniPixels& pixels, const MiniState& state, const MiniInput& input) const;
};
