// Tennis: a baseline rally against a computer opponent with a buffered swing; the settings and their rules.
#pragma once

#include "MiniGames/MiniGameCore.h"

#include <QColor>

#include <cstdint>
#include <string>

class MiniPixels;
class QPainter;

// An immutable settings record. The rules are const member functions over the MiniState handed to them (named
// numbers only, no entities), so they run and test without a window; definition() wraps them for the framework.
struct TennisGame
{
    std::string id = "tennis";
    std::string title = "TENNIS";
    std::string tagline = "Read the bounce. Find the corner.";
    std::string instructions = "Hold one AirPod in your hand. Turn it left and right to move your tennis player "
                               "along the baseline. TAP when the ball reaches the glowing hit zone after its "
                               "bounce. A slightly early TAP is buffered. Your position and racket impact steer "
                               "the return: send your opponent into the corners. Returns build a combo; beat the "
                               "opponent or land five returns in a rally to win a point. Survive 60 seconds. "
                               "Three missed balls end the match.";
    std::int64_t unlockScore = 200;
    std::string actionLabel = "SWING";
    bool showsCrosshair = false;

    // Always green; not a setting.
    [[nodiscard]] static const QColor& accent() { return MiniPalette::green(); }

    [[nodiscard]] MiniState makeState(std::uint64_t seed) const;
    void update(MiniState& state, double delta, const MiniInput& input) const;
    // The swing: only in flight to the player and outside the cooldown; a slightly early one is buffered.
    void action(MiniState& state, const MiniInput& input) const;
    void draw(QPainter& context, const MiniState& state, const MiniInput& input) const;

    [[nodiscard]] MiniGameDefinition definition() const;

    // Shared by the rules and the drawing.
    // Share of the current flight flown; not limited to 1.
    [[nodiscard]] static double progress(const MiniState& state);
    // The ball's height above its ground position: up to 17 before the bounce, up to 7 after it.
    [[nodiscard]] static double ballHeight(const MiniState& state);
    // Returns the ball when it is in the hit window and within reach; true when it did.
    bool returnBall(MiniState& state) const;
    void serve(MiniState& state) const;
    void miss(MiniState& state) const;
    void winPoint(MiniState& state) const;
    void opponentReturn(MiniState& state) const;

    // Drawing layers, public so that tests can paint one piece alone.
    // Stands with the crowd, the wall, the bushes on the left and the side chair on the right.
    void drawCrowd(MiniPixels& canvas, const MiniState& state) const;
    // The net across the middle; it depends on nothing in the state.
    void drawNet(MiniPixels& canvas) const;
    // The ball above its shadow, with a short trail behind its flight.
    void drawBall(MiniPixels& canvas, const MiniState& state) const;
    // One figure standing on its feet point (x, y), racket on the side of `facing` (+1 right, -1 left).
    void player(
        MiniPixels& canvas, double x, double y, const QColor& shirt, bool swinging, double facing, double scale) const;
    // The top and bottom bars and the banner.
    void drawHUD(MiniPixels& canvas, const MiniState& state) const;
};
