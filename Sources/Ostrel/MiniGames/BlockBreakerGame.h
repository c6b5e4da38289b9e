// Block breaker: a paddle, a ball and two walls of bricks; the settings record and its rules over MiniState.
#pragma once

#include "MiniGames/MiniGameCore.h"

#include <QColor>

#include <cstddef>
#include <cstdint>
#include <string>

class QPainter;

// An immutable settings record. The rules are const member functions over the MiniState handed to them, so
// they run and test without a window; definition() wraps them for the framework.
struct BlockBreakerGame
{
    std::string id = "block-breaker";
    std::string title = "BLOCK BREAKER";
    std::string tagline = "Find the angle. Break the spectrum.";
    std::string instructions = "Turn left and right to move the paddle. TAP to launch the ball. Hit with the "
                               "paddle's edges to change its angle. Clear both sectors in 90 seconds; three "
                               "missed balls end the run.";
    std::int64_t unlockScore = 160;
    QColor accent = MiniPalette::cyan();
    std::string actionLabel = "LAUNCH";
    bool showsCrosshair = false;
    // Vertical centre line of the paddle.
    double paddleY = 158;
    double ballRadius = 3;
    // Inner edges of the side walls.
    double leftWall = 14;
    double rightWall = 306;

    // Most entities a destroyed brick may grow the list to with its sparks.
    static constexpr std::size_t sparkEntityLimit = 100;

    [[nodiscard]] MiniState makeState(std::uint64_t seed) const;
    void update(MiniState& state, double delta, const MiniInput& input) const;
    void action(MiniState& state, const MiniInput& input) const;
    void draw(QPainter& context, const MiniState& state, const MiniInput& input) const;

    // The record as the framework holds it; the operations capture a copy of this record.
    [[nodiscard]] MiniGameDefinition definition() const;

    // Rule steps, public so that tests can set up the exact situations they check.
    void populateBricks(MiniState& state) const;
    void dockBall(MiniState& state) const;
    void movePaddle(MiniState& state, const MiniInput& input) const;
    void hitBrick(MiniState& state, std::size_t index, double previousX, double previousY) const;
    void completeSector(MiniState& state) const;
    // The colour of a brick of the row (clamped to 0 ... 3) in the sector.
    [[nodiscard]] static QColor brickColor(int row, int sector);
};
