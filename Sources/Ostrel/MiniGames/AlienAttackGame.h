// Alien attack: a ship under a city skyline against three marching waves; the settings record and its rules.
#pragma once

#include "MiniGames/MiniGameCore.h"

#include <QColor>

#include <cstdint>
#include <string>

class MiniPixels;
class QPainter;

// An immutable settings record. The rules are const member functions over the MiniState handed to them, so
// they run and test without a window; definition() wraps them for the framework.
struct AlienAttackGame
{
    std::string id = "alien-attack";
    std::string title = "ALIEN ATTACK";
    std::string tagline = "Hold the skyline. Break the formation.";
    std::string instructions = "Turn your AirPod left and right to move the ship. TAP to fire a laser. Dodge the "
                               "pink enemy bolts and stop the descending aliens: hits or a breached city cost a "
                               "life. Clear all 3 waves to win before 75 seconds; you have 3 lives.";
    std::int64_t unlockScore = 300;
    std::string actionLabel = "FIRE";
    bool showsCrosshair = false;
    // Playfield y of the ship's centre.
    double shipY = 154;

    // Always cyan; not a setting.
    [[nodiscard]] static const QColor& accent() { return MiniPalette::cyan(); }

    [[nodiscard]] MiniState makeState(std::uint64_t seed) const;
    void update(MiniState& state, double delta, const MiniInput& input) const;
    void action(MiniState& state, const MiniInput& input) const;
    void draw(QPainter& context, const MiniState& state, const MiniInput& input) const;

    [[nodiscard]] MiniGameDefinition definition() const;

    // Rule steps, public so that tests can set up the exact situations they check.
    void spawnFormation(MiniState& state) const;
    void moveFormation(MiniState& state, double delta) const;
    void moveProjectiles(MiniState& state, double delta) const;
    void damageShip(MiniState& state, const std::string& message) const;
    void enemyFire(MiniState& state, double delta) const;
    void ageBursts(MiniState& state, double delta) const;

private:
    // One alien at its position, legs in step with the time.
    void drawAlien(MiniPixels& pixels, const MiniEntity& entity, double time) const;
};
