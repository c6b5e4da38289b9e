// Alien attack rules: fresh state, steering, lasers, hits, gunners and bolts, breaches, waves, the end, checkpoints.
#include "MiniGames/AlienAttackGame.h"

#include "Common/GameRandom.h"
#include "MiniGames/MiniRuleHelpers.h"
#include "MiniRulesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The game and its definition are constant and shared by all tests, since everything that changes
// during a run lives in the `MiniState` passed in. Tests call single rules on `game` and whole
// frames through `definition.step`.
const AlienAttackGame game;
const MiniGameDefinition definition = game.definition();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// For aliens `vx` holds the column and `value` the row, so `vx` must not be read as a speed here.
// The row sets the points: 40 for row 0 at the top, 30 for row 1 and 20 for row 2.
MiniEntity alien(double x, double y, double column, double row)
{
    MiniEntity e = minirules::entity("alien", x, y, 14, 11);
    e.vx = column;
    e.value = row;
    return e;
}

MiniEntity laser(double x, double y)
{
    MiniEntity e = minirules::entity("laser", x, y, 3, 7);
    // Y grows downwards, so a laser climbs with a negative speed, while the bolt below falls with
    // a positive one.
    e.vy = -235;
    return e;
}

MiniEntity bolt(double x, double y)
{
    MiniEntity e = minirules::entity("enemyBolt", x, y, 4, 7);
    e.vy = 56;
    return e;
}

// A fresh run past its opening, with its entities replaced by the given ones (ids from the state).
MiniState with(std::vector<MiniEntity> entities)
{
    MiniState s = game.makeState(1);
    s.elapsed = 10;
    s.entities.clear();
    // Restarting the ids gives the entities 1, 2, 3 and so on in the order listed, and the tests
    // use those numbers to name a gunner or a survivor. The other values, such as ship position
    // and wave, stay as in a fresh run.
    s.nextID = 1;
    for (MiniEntity& e : entities)
        s.spawn(e);
    return s;
}

TEST(AlienAttackRules, FreshStateHoldsTheFirstFormation)
{
    for (std::uint64_t seed : { 0ULL, 1ULL, 77ULL }) {
        const MiniState s = game.makeState(seed);
        // A seed of 0 is replaced by 1, so both seeds give the same run.
        EXPECT_EQ(s.rng, seed == 0 ? 1 : seed);
        ASSERT_EQ(s.entities.size(), 18u);
        EXPECT_EQ(s.nextID, 19);
        // Aliens are stored row by row, six to a row. Index 8, for example, is id 9 in column 2 of
        // row 1, at x 142 and y 50.
        for (int i = 0; i < 18; ++i) {
            const MiniEntity& a = s.entities[i];
            EXPECT_EQ(a.id, i + 1);
            EXPECT_EQ(a.kind, "alien");
            EXPECT_EQ(a.x, 70 + 36 * (i % 6));
            EXPECT_EQ(a.y, 31 + 19 * (i / 6));
            EXPECT_EQ(a.vx, i % 6);
            EXPECT_EQ(a.value, i / 6);
            EXPECT_EQ(a.w, 14);
            EXPECT_EQ(a.h, 11);
        }
        EXPECT_EQ(s["shipX"], 160);
        EXPECT_EQ(s["wave"], 1);
        EXPECT_EQ(s["formationDirection"], 1);
        EXPECT_EQ(s["enemyFire"], 1.7);
        EXPECT_EQ(s["gunner"], 0);
        EXPECT_EQ(s.values.count("shotCooldown"), 0u);
        EXPECT_EQ(s.duration, 75);
        EXPECT_EQ(s.lives, 3);
        EXPECT_EQ(s.message, "DEFEND THE CITY · TAP TO FIRE");
        EXPECT_EQ(s.messageUntil, 2.5);
    }
    EXPECT_EQ(game.makeState(0), game.makeState(1));
    EXPECT_EQ(definition.id, "alien-attack");
    EXPECT_EQ(definition.unlockScore, 300);
    EXPECT_EQ(definition.actionLabel, "FIRE");
}

TEST(AlienAttackRules, TheShipSteersTowardsTheAimAtItsTopSpeed)
{
    MiniState s = game.makeState(1);
    // Eleven steps make 0.44 s, and at 300 units a second the ship gets from 160 to 292. The
    // twelfth step takes it to 304, the right limit, which an aim beyond the edge cannot move.
    for (int i = 0; i < 11; ++i)
        definition.step(s, 0.04, MiniInput { 1.0, 0.5 });
    EXPECT_EQ(s["shipX"], 292);
    definition.step(s, 0.04, MiniInput { 1.0, 0.5 }); // 0.48 s
    EXPECT_EQ(s["shipX"], 304);
    definition.step(s, 0.04, MiniInput { 1.7, 0.5 });
    EXPECT_EQ(s["shipX"], 304);

    for (const double x : { -0.3, kNaN }) {
        MiniState t = game.makeState(1);
        // Starting 4 units from the left limit lets one step, worth up to 15 units, reach it. An
        // aim that is not a number is treated like the left edge, so NaN cannot get into the
        // ship's position.
        t.values["shipX"] = 20;
        definition.step(t, 0.05, MiniInput { x, 0.5 });
        EXPECT_EQ(t["shipX"], 16) << x;
    }
}

TEST(AlienAttackRules, LasersLeaveFromTheShipAtMostEveryCooldown)
{
    MiniState s = game.makeState(1);
    s.values["shipX"] = 200;
    // The tap is far to the left of the ship, which shows that its position plays no part: the
    // laser starts at the ship's own x.
    game.action(s, MiniInput { 0.1, 0.1 });
    ASSERT_EQ(minitest::count(s, "laser"), 1);
    const MiniEntity& l = s.entities.back();
    EXPECT_EQ(l.x, 200);
    EXPECT_EQ(l.y, 143);
    EXPECT_EQ(l.vy, -235);
    EXPECT_EQ(l.w, 3);
    EXPECT_EQ(l.h, 7);
    EXPECT_EQ(s["shotCooldown"], 0.21);
    EXPECT_EQ(s["muzzle"], 0.08);
    EXPECT_EQ(s["shots"], 1);

    // Two steps use up 0.10 s of the 0.21 s cooldown, so the next tap must change nothing at all.
    // Three more bring it to 0.25 s and the gun is ready again.
    definition.step(s, 0.05, MiniInput { 200 / 320.0, 0.5 });
    definition.step(s, 0.05, MiniInput { 200 / 320.0, 0.5 });
    const MiniState early = s;
    game.action(s, MiniInput {});
    EXPECT_EQ(s, early);
    for (int i = 0; i < 3; ++i)
        definition.step(s, 0.05, MiniInput { 200 / 320.0, 0.5 });
    game.action(s, MiniInput {});
    EXPECT_EQ(minitest::count(s, "laser"), 2);
    EXPECT_EQ(s["shots"], 2);

    // A pending next wave and a finished run are the two states in which a tap is refused although
    // the gun is ready.
    MiniState pause = game.makeState(1);
    pause.values["nextWave"] = 0.5;
    MiniState over = game.makeState(1);
    over.finished = true;
    for (MiniState* t : { &pause, &over }) {
        const MiniState before = *t;
        game.action(*t, MiniInput {});
        EXPECT_EQ(*t, before);
    }
}

TEST(AlienAttackRules, ALaserDestroysTheLowestAlienItTouches)
{
    // Both aliens overlap the laser; the lower one (larger y) is hit.
    MiniState s = with({ alien(100, 50, 0, 0), alien(102, 58, 1, 2), laser(100, 54), alien(300, 30, 5, 0) });
    // With a time step of 0 nothing moves, so the overlaps are judged at exactly the positions
    // given. The lower alien has id 2 and is in row 2, hence the 20 points; its burst takes over
    // its row as `value` and gets the next free id, 5.
    game.moveProjectiles(s, 0);
    ASSERT_EQ(s.entities.size(), 3u);
    EXPECT_EQ(s.entities[0].id, 1);
    EXPECT_EQ(s.entities[1].id, 4);
    EXPECT_EQ(s.entities[2].kind, "burst");
    EXPECT_EQ(s.entities[2].x, 102);
    EXPECT_EQ(s.entities[2].y, 58);
    EXPECT_EQ(s.entities[2].value, 2);
    EXPECT_EQ(s.entities[2].id, 5);
    EXPECT_EQ(s.score, 20);
    EXPECT_EQ(s.message, "+20");
    EXPECT_EQ(s["kills"], 1);

    // Equal heights: the first in the list. Two lasers on one alien: the first destroys it, the second flies on.
    MiniState t = with({ alien(100, 50, 0, 1), alien(104, 50, 1, 0), laser(102, 54), laser(95, 52) });
    // The second laser spans 93.5 to 96.5 in x. It would have touched the first alien, which is
    // already gone, and it falls short of the other one, whose left edge is at 97.
    game.moveProjectiles(t, 0);
    ASSERT_EQ(t.entities.size(), 3u);
    EXPECT_EQ(t.entities[0].id, 2);
    EXPECT_EQ(t.entities[1].id, 4);
    EXPECT_EQ(t.entities[2].kind, "burst");
    EXPECT_EQ(t.score, 30);

    MiniState u = with({ alien(100, 50, 0, 0), laser(100, 52), laser(100, 53) });
    game.moveProjectiles(u, 0);
    EXPECT_EQ(minitest::count(u, "laser"), 1);
    EXPECT_EQ(u.entities[0].id, 3);
    EXPECT_EQ(u.score, 40);

    // Rectangles that only share an edge do not touch: laser top edge 57.5 against alien bottom edge 55.5 + 2.
    MiniState edge = with({ alien(100, 50, 0, 0), laser(100, 59) });
    // The laser's top is 59 - 3.5 = 55.5, exactly the alien's bottom at 50 + 5.5, and an overlap
    // needs more than equality.
    game.moveProjectiles(edge, 0);
    EXPECT_EQ(edge.entities.size(), 2u);
}

TEST(AlienAttackRules, ProjectilesLeaveTheBoundsAndBurstsFade)
{
    MiniEntity oldBurst = minirules::entity("burst", 50, 50, 8, 8);
    oldBurst.age = 0.37;
    MiniState s = with({ laser(100, -11), bolt(200, 186), oldBurst, alien(10, 300, 0, 0), bolt(-7.5, 100) });
    // In 0.02 s the laser climbs 4.7 to -15.7, the bolt falls 1.12 to 187.12 and the burst reaches
    // an age of 0.39. The other bolt is partly past the left side but still within bounds, so it
    // stays.
    game.moveProjectiles(s, 0.02);
    // The laser passes -12, the bolt 187 and the burst its life; the alien stays however low.
    ASSERT_EQ(s.entities.size(), 2u);
    EXPECT_EQ(s.entities[0].kind, "alien");
    EXPECT_EQ(s.entities[1].kind, "enemyBolt");
    EXPECT_DOUBLE_EQ(s.entities[1].y, 100 + 56 * 0.02);
}

TEST(AlienAttackRules, BoltsOnTheShipCostOneLifeUnlessItIsProtected)
{
    MiniState s = with({ alien(100, 40, 0, 0), bolt(160, 150), bolt(165, 152), bolt(158, 149), bolt(20, 60) });
    game.moveProjectiles(s, 0);
    // Three bolts touch the ship in the same frame and cost a single life. The hit also sweeps
    // away the distant fourth bolt, so the ship does not run straight into the next one.
    EXPECT_EQ(s.lives, 2);
    EXPECT_EQ(s.message, "SHIP HIT! -1 LIFE");
    EXPECT_EQ(s.messageUntil, 11);
    EXPECT_EQ(s["invulnerable"], 1.6);
    EXPECT_EQ(minitest::count(s, "enemyBolt"), 0);
    ASSERT_EQ(minitest::count(s, "burst"), 1);
    EXPECT_EQ(s.entities.back().x, 160);
    EXPECT_EQ(s.entities.back().y, 154);
    // Alien rows end at 2, so a burst value of 3 marks the ship's own explosion, and no points are
    // given for it.
    EXPECT_EQ(s.entities.back().value, 3);
    EXPECT_EQ(s.score, 0);

    MiniState safe = with({ alien(100, 40, 0, 0), bolt(160, 150), bolt(20, 60) });
    safe.values["invulnerable"] = 0.5;
    game.moveProjectiles(safe, 0);
    EXPECT_EQ(safe.lives, 3);
    // While protected, the ship still absorbs the bolt that touches it, but the rest of the field
    // is not cleared.
    EXPECT_EQ(minitest::count(safe, "enemyBolt"), 1);

    MiniState last = with({ alien(100, 40, 0, 0), bolt(160, 150) });
    last.lives = 1;
    definition.step(last, 0.01, MiniInput { 0.5, 0.5 });
    EXPECT_EQ(last.lives, 0);
    EXPECT_TRUE(last.finished);
}

TEST(AlienAttackRules, ABreachCostsALifeEvenWhileProtectedAndLiftsTheFormation)
{
    MiniState s = with({ alien(100, 136, 0, 2), alien(136, 136, 1, 2), alien(172, 40, 2, 0) });
    s.values["invulnerable"] = 1;
    s.values["gunner"] = 1;
    s.values["enemyFire"] = 0.9;
    const std::uint64_t rng = s.rng;
    definition.step(s, 0.01, MiniInput { 0.5, 0.5 });
    EXPECT_EQ(s.lives, 2);
    EXPECT_EQ(s.message, "CITY BREACHED! -1 LIFE");
    // The formation first sinks by 0.3 units a second, 0.003 in this frame, and is then lifted by
    // 66 as a whole. Two aliens got through together and still cost one life.
    EXPECT_NEAR(s.entities[0].y, 136 + 0.003 - 66, 1e-9);
    EXPECT_NEAR(s.entities[2].y, 40 + 0.003 - 66, 1e-9);
    // The breach resets the countdown to 1.6 and enemy fire then runs in the same frame, which
    // takes off the 0.01. The chosen gunner is dropped without drawing a random number.
    EXPECT_NEAR(s["enemyFire"], 1.6 - 0.01, 1e-12);
    EXPECT_EQ(s["gunner"], 0);
    EXPECT_EQ(s.rng, rng);

    MiniState last = with({ alien(100, 136, 0, 2) });
    last.lives = 1;
    last.values["enemyFire"] = 0.01;
    definition.step(last, 0.01, MiniInput { 0.5, 0.5 });
    EXPECT_TRUE(last.finished);
    // Losing the last life ends the frame right after the breach: the countdown is still the full
    // 1.6 and the generator untouched.
    EXPECT_EQ(last["enemyFire"], 1.6);
    EXPECT_EQ(last.rng, 1u);
}

TEST(AlienAttackRules, FormationTurnsAtTheEdgesAndSpeedsUpAsItThins)
{
    MiniState s = with({ alien(22, 40, 0, 0), alien(58, 40, 1, 0) });
    s.values["formationDirection"] = -1;
    // 16 aliens gone in wave 1: 17 + 16 * 1.05 = 33.8 units/s.
    game.moveFormation(s, 0.1);
    // Moving 3.38 units would put the left edge at 11.62, so the formation is held at 14, turns
    // around and drops by 8, plus the slow sinking of 0.03.
    EXPECT_NEAR(s.entities[0].x - s.entities[0].w / 2, 14, 1e-12);
    EXPECT_NEAR(s.entities[0].y, 48.03, 1e-12);
    EXPECT_EQ(s["formationDirection"], 1);
    EXPECT_EQ(s["descents"], 1);

    MiniState one = with({ alien(200, 40, 0, 0) });
    game.moveFormation(one, 0.1);
    // With 17 aliens gone the speed is 17 + 17 * 1.05 = 34.85, or 3.485 in 0.1 s.
    EXPECT_NEAR(one.entities[0].x, 203.485, 1e-12);
    EXPECT_NEAR(one.entities[0].age, 0.1, 1e-12);

    MiniState right = with({ alien(296, 40, 0, 0) });
    right.values["wave"] = 3;
    game.moveFormation(right, 0.1);
    EXPECT_NEAR(right.entities[0].x + 7, 306, 1e-12);
    EXPECT_EQ(right["formationDirection"], -1);
}

TEST(AlienAttackRules, EnemyFireChoosesALowestAlienThenFiresTowardsTheShip)
{
    MiniState s = game.makeState(5);
    s.values["enemyFire"] = 0.45;
    // The copy replays the draws the rule is expected to make, so both the choice and the number
    // of draws can be checked.
    MiniState draws = s;
    game.enemyFire(s, 0.1);
    const double u = draws.nextRandom();
    // Ids 13 to 18 are the bottom row. A draw of 0.5, for example, picks 13 + 3 = 16. The
    // countdown is then at 0.35, so a gunner is chosen but does not fire yet.
    EXPECT_EQ(s["gunner"], 13 + std::floor(u * 6));
    EXPECT_EQ(s.rng, draws.rng);
    EXPECT_EQ(minitest::count(s, "enemyBolt"), 0);

    // Fired from 100 units left of the ship: drifts right at the 14 cap.
    MiniState f = with({ alien(60, 80, 0, 2) });
    f.values["gunner"] = 1;
    f.values["enemyFire"] = 0.01;
    MiniState next = f;
    game.enemyFire(f, 0.02);
    ASSERT_EQ(minitest::count(f, "enemyBolt"), 1);
    const MiniEntity& b = f.entities.back();
    EXPECT_EQ(b.x, 60);
    EXPECT_EQ(b.y, 89);
    EXPECT_EQ(b.vx, 14);
    EXPECT_EQ(b.vy, 56);
    EXPECT_EQ(b.w, 4);
    EXPECT_EQ(f["gunner"], 0);
    EXPECT_NEAR(f["enemyFire"], 1.19 + 0.25 * next.nextRandom(), 1e-12);

    // A gunner destroyed just before: no bolt, but the next interval is still drawn.
    MiniState gone = with({ alien(60, 80, 0, 2) });
    gone.values["gunner"] = 7;
    gone.values["enemyFire"] = 0.01;
    game.enemyFire(gone, 0.02);
    EXPECT_EQ(minitest::count(gone, "enemyBolt"), 0);
    // Drawing even without a shot keeps the rhythm of enemy fire going after the gunner is lost.
    EXPECT_NE(gone.rng, 1u);
}

TEST(AlienAttackRules, ChoosingAndFiringInOneFrameDrawsTheGunnerFirst)
{
    MiniState s = game.makeState(9);
    s.values["enemyFire"] = 0.41;
    MiniState draws = s;
    // A step of 0.5 s passes both the moment of choosing and the moment of firing, so two numbers
    // are drawn. Their order matters: swapped, the same seed would give another gunner and another
    // interval.
    game.enemyFire(s, 0.5);
    const double pick = draws.nextRandom();
    const double interval = draws.nextRandom();
    const std::int64_t gunnerID = 13 + std::int64_t(std::floor(pick * 6));
    ASSERT_EQ(minitest::count(s, "enemyBolt"), 1);
    EXPECT_EQ(s.entities.back().x, s.entities[std::size_t(gunnerID - 1)].x);
    EXPECT_EQ(s.entities.back().y, s.entities[std::size_t(gunnerID - 1)].y + 9);
    EXPECT_NEAR(s["enemyFire"], 1.19 + 0.25 * interval, 1e-12);
    EXPECT_EQ(s["gunner"], 0);
    EXPECT_EQ(s.rng, draws.rng);
}

TEST(AlienAttackRules, DestroyingTheGunnerPicksANewOneInTheSameFrame)
{
    MiniState s = with({ alien(100, 60, 0, 2), alien(136, 60, 1, 2), laser(100, 60) });
    s.values["gunner"] = 1;
    s.values["enemyFire"] = 0.3;
    // Projectiles are handled before enemy fire, so the gunner is already gone when the rule looks
    // for it. At 0.3 s the choice is due again and the one survivor gets it.
    definition.step(s, 0.001, MiniInput { 0.5, 0.5 });
    EXPECT_EQ(s["kills"], 1);
    EXPECT_EQ(s["gunner"], 2);
}

TEST(AlienAttackRules, ClearingAWavePausesThenBringsTheNextFormation)
{
    MiniState s = with({ alien(100, 60, 0, 0), laser(100, 60), laser(200, 100), bolt(50, 80) });
    definition.step(s, 0.01, MiniInput { 0.5, 0.5 });
    // The top row alien gives 40 and the cleared wave 100. Shots from both sides are removed,
    // while the burst is left to finish.
    EXPECT_EQ(s.score, 140);
    EXPECT_EQ(s.message, "WAVE CLEAR +100");
    EXPECT_EQ(s["nextWave"], 1.1);
    EXPECT_EQ(minitest::count(s, "laser"), 0);
    EXPECT_EQ(minitest::count(s, "enemyBolt"), 0);
    EXPECT_EQ(minitest::count(s, "burst"), 1);

    // The pause: taps are ignored, bursts play out, the ship still steers.
    const MiniState paused = s;
    game.action(s, MiniInput {});
    EXPECT_EQ(s, paused);
    int frames = 0;
    while (s["wave"] == 1 && frames < 100) {
        definition.step(s, 0.05, MiniInput { 1, 0.5 });
        ++frames;
    }
    // The pause of 1.1 s takes 22 steps of 0.05 s, with one more allowed for rounding.
    EXPECT_LE(frames, 23);
    EXPECT_EQ(s["wave"], 2);
    EXPECT_EQ(s["formationDirection"], -1);
    EXPECT_EQ(s["nextWave"], 0);
    EXPECT_EQ(s.message, "WAVE 2 · INCOMING!");
    EXPECT_EQ(s.messageUntil, s.elapsed + 1.2);
    ASSERT_EQ(s.entities.size(), 18u);
    EXPECT_EQ(s.entities[0].x, 70);
    EXPECT_EQ(s.entities[0].y, 31);
    EXPECT_GT(s["shipX"], 160);
}

TEST(AlienAttackRules, ClearingTheThirdWaveSavesTheCity)
{
    MiniState s = with({ alien(100, 60, 0, 1), laser(100, 60) });
    s.values["wave"] = 3;
    definition.step(s, 0.01, MiniInput { 0.5, 0.5 });
    EXPECT_EQ(s.score, 30 + 100 + 300);
    EXPECT_EQ(s["victory"], 1);
    EXPECT_TRUE(s.finished);
    EXPECT_EQ(s.message, "CITY SAVED! +300");
}

TEST(AlienAttackRules, TimeUpWhileAWaveIsFought)
{
    MiniState s = game.makeState(1);
    s.elapsed = 74.99;
    definition.step(s, 0.05, MiniInput { 0.5, 0.5 });
    EXPECT_TRUE(s.finished);
    EXPECT_EQ(s.message, "TIME UP · THE CITY NEEDS YOU");
    EXPECT_EQ(s.messageUntil, s.elapsed + 2);

    MiniState pause = game.makeState(1);
    pause.elapsed = 74.99;
    // During the pause between waves time still ends the run, but the message of the cleared wave
    // is kept, since nobody was defeated.
    pause.values["nextWave"] = 1;
    pause.message = "WAVE CLEAR +100";
    definition.step(pause, 0.05, MiniInput { 0.5, 0.5 });
    EXPECT_TRUE(pause.finished);
    EXPECT_EQ(pause.message, "WAVE CLEAR +100");
}

// A gunner who slides under the formation's lowest alien nearest the ship and fires at every chance.
minitest::Script gunner()
{
    return minitest::Script { [](int, const MiniState& s) {
                                 // Lead the target by the formation's drift while the laser climbs.
                                 const double lead = 12 * s["formationDirection"];
                                 // Without any alien the target stays the ship's own position, so
                                 // the ship rests during the pause between waves.
                                 double best = s["shipX"];
                                 double bestDistance = 1e9;
                                 for (const MiniEntity& e : s.entities) {
                                     if (e.kind == "alien" && std::abs(e.x + lead - s["shipX"]) < bestDistance) {
                                         bestDistance = std::abs(e.x + lead - s["shipX"]);
                                         best = e.x + lead;
                                     }
                                 }
                                 // Turns a position in the ship's range of 16 to 304 into an aim
                                 // from 0 to 1; the centre, 160, becomes 0.5.
                                 return MiniInput { (best - 16) / 288, 0.5 };
                             },
        [](int frameIndex, const MiniState&) { return frameIndex % 3 == 0; } };
}

TEST(AlienAttackRules, APerfectRunClearsThreeWavesForTheFullScore)
{
    MiniState s = game.makeState(1);
    minitest::play(definition, s, gunner(), 0, 75 * 60);
    EXPECT_TRUE(s.finished);
    EXPECT_LT(s.elapsed, 75);
    EXPECT_EQ(s["kills"], 54);
    EXPECT_EQ(s["victory"], 1);
    // Each wave gives 240 + 180 + 120 for its rows and 100 for clearing it, 640 in all. Three of
    // them and the final 300 make 2220.
    EXPECT_EQ(s.score, 3 * (6 * 40 + 6 * 30 + 6 * 20 + 100) + 300);
    EXPECT_EQ(s.message, "CITY SAVED! +300");
}

TEST(AlienAttackRules, ARestoredCheckpointContinuesTheSameRun)
{
    const MiniState end = minitest::expectCheckpointContinues(definition, 424242, gunner(), 610, 1800);
    // Eighteen kills are as many as a full formation holds, so the compared run is long enough to
    // involve hits and scoring as well as movement.
    EXPECT_GE(end["kills"], 18);
    EXPECT_GT(end.score, 400);
}

} // namespace
