// Controller shots: the aim rewind, the drop rules, the magazine and marks, reloads by key and
// gesture, game mode and its handlers, settling and the reload hint.
#include "ControllerModelFixture.h"

namespace {
using Phase = ReloadGestureDetector::Phase;
}

TEST_F(ControllerFixture, ATapIsAimedWhereTheCrosshairWas30msBefore)
{
    make();
    readyToAim();
    model->setSmoothing(0);
    // Sweep right by 1 degree per sample.
    const double t0 = now();
    for (int k = 0; k < 20; ++k)
        sample(t0 + k / 100.0, k);
    const double tap = t0 + 15 / 100.0;
    const AimPoint expected { 12 / 25.0, 0 }; // the sample at tap - 0.03 s turned 12 degrees
    model->fire(tap);
    ASSERT_EQ(model->shotMarks().size(), 1u);
    EXPECT_NEAR(model->shotMarks()[0].point.x, expected.x, 1e-9);
    EXPECT_NE(model->shotMarks()[0].point.x, model->aim().x);
    EXPECT_TRUE(model->shotMarks()[0].acoustic);
    EXPECT_TRUE(logged("Audio shot · peak -120 dBFS"));

    // Without enough history at the rewound time: no shot, one line.
    model->fire(t0 - 5);
    EXPECT_EQ(model->shotMarks().size(), 1u);
    EXPECT_TRUE(logged("Tap detected; not enough aiming history yet."));

    // In game mode the handler receives the rewound point and the tap time.
    model->setGameMode(true);
    std::vector<std::pair<AimPoint, double>> shots;
    model->onGameShot = [&](AimPoint p, double t) { shots.emplace_back(p, t); };
    const double later = now() + 0.3;
    model->fire(later);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NEAR(shots[0].first.x, 19 / 25.0, 1e-9);
    EXPECT_EQ(shots[0].second, later);
    EXPECT_EQ(model->shotMarks().size(), 1u); // nothing counted or marked in game mode
}

TEST_F(ControllerFixture, MouseModeShotsUseTheLiveAimButKeepTheTapTime)
{
    make();
    model->setMouseMode(true);
    model->setGameMode(true);
    std::vector<std::pair<AimPoint, double>> shots;
    model->onGameShot = [&](AimPoint p, double t) { shots.emplace_back(p, t); };
    wait(0.5); // past the quiet window that entering game mode opened
    model->mouseMoved(0.25, -0.5);
    model->fire(now() - 0.1);
    model->fire(std::nullopt);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].first, (AimPoint { 0.25, -0.5 }));
    EXPECT_EQ(shots[0].second, now() - 0.1);
    EXPECT_EQ(shots[1].second, now());
    EXPECT_TRUE(model->canFire());
}

TEST_F(ControllerFixture, DropRules)
{
    make();
    model->setMouseMode(true);
    ASSERT_TRUE(model->canFire());

    // Quiet window after a reload at t: a tap at t + 0.2 is dropped, t + 0.26 passes.
    model->fire(std::nullopt);
    const double t = now();
    model->reload(t, false);
    EXPECT_EQ(model->reloadCount(), 1);
    const auto shots = model->shotCount();
    model->fire(t + 0.2);
    EXPECT_EQ(model->shotCount(), shots);
    model->fire(t + 0.25); // exactly the cut-off
    EXPECT_EQ(model->shotCount(), shots);
    model->fire(t + 0.26);
    EXPECT_EQ(model->shotCount(), shots + 1);
    // Buttons are never held back by the quiet window.
    wait(0.01);
    model->reload(now(), false);
    model->fire(std::nullopt);
    EXPECT_EQ(model->shotCount(), shots + 2);

    // Empty magazine: one out-of-ammo line per 0.8 s.
    for (int i = 0; i < 6; ++i)
        model->fire(std::nullopt);
    ASSERT_EQ(model->magazine().remaining, 0);
    EXPECT_FALSE(model->canFire());
    const std::string empty = "Out of ammo. Rotate the AirPod and return, or press R to reload.";
    model->fire(std::nullopt);
    wait(0.2);
    model->fire(now());
    wait(0.2);
    model->fire(std::nullopt);
    EXPECT_EQ(count(empty), 1);
    wait(0.5); // 0.9 s after the logged one
    model->fire(std::nullopt);
    EXPECT_EQ(count(empty), 2);

    // Not ready: a tap logs, a button does not.
    model->setMouseMode(false);
    model->fire(std::nullopt);
    EXPECT_FALSE(logged("Tap detected; no shot because aiming is not ready."));
    model->fire(now() + 1);
    EXPECT_TRUE(logged("Tap detected; no shot because aiming is not ready."));
}

TEST_F(ControllerFixture, CentringAndAGestureUnderWayDropShots)
{
    make();
    readyToAim();
    model->fire(std::nullopt);
    model->center();
    const auto shots = model->shotCount();
    model->fire(std::nullopt);
    model->fire(now());
    EXPECT_EQ(model->shotCount(), shots);
    stream(now(), 2.05);
    ASSERT_FALSE(model->centering());

    // Rest, then turn: while the gesture is under way nothing fires.
    stream(now(), 0.3);
    ASSERT_EQ(model->reloadPhase(), Phase::armed);
    sample(now() + 0.01, 60);
    ASSERT_TRUE(model->isReloading());
    EXPECT_FALSE(model->canFire());
    model->fire(std::nullopt);
    EXPECT_EQ(model->shotCount(), shots);
}

TEST_F(ControllerFixture, GestureReloadRefillsTheTestMagazine)
{
    make();
    readyToAim();
    model->fire(std::nullopt);
    ASSERT_EQ(model->magazine().remaining, 5);
    stream(now(), 0.3);
    ASSERT_EQ(model->reloadPhase(), Phase::armed);
    const double start = now() + 0.01;
    for (int k = 0; k < 30; ++k)
        sample(start + k / 100.0, 90);
    EXPECT_EQ(model->reloadPhase(), Phase::returning);
    EXPECT_EQ(model->reloadHint(), "Now return to the starting position.");
    const double back = start + 30 / 100.0;
    sample(back, 0);
    EXPECT_EQ(model->magazine().remaining, 6);
    EXPECT_EQ(model->reloadCount(), 1);
    EXPECT_TRUE(logged("Gesture reload · 6 bullets."));
    EXPECT_EQ(model->reloadHint(), "Reload complete");
    // Taps up to 0.25 s after the last gesture sample are ignored.
    model->fire(back + 0.24);
    EXPECT_EQ(model->shotCount(), 1);

    // The feedback lasts 1.3 s; with a full magazine the progress drops to 0 with it.
    EXPECT_EQ(model->reloadProgress(), 1);
    const double reloadedAt = now();
    stream(now(), 1.2);
    EXPECT_EQ(model->reloadFeedback(), "Reload complete");
    stream(now(), reloadedAt + 1.6 - now());
    EXPECT_EQ(model->reloadFeedback(), "");
    EXPECT_EQ(model->reloadProgress(), 0);
    EXPECT_EQ(model->reloadHint(), "Magazine full · 6 bullets.");
}

TEST_F(ControllerFixture, MagazineMarksAndKeyReloads)
{
    make();
    model->setMouseMode(true);
    for (int i = 0; i < 31; ++i) {
        wait(0.01);
        if (model->magazine().remaining == 0)
            model->reload(now(), false);
        model->mouseMoved(i / 100.0, 0);
        model->fire(std::nullopt);
    }
    ASSERT_EQ(model->shotMarks().size(), 30u);
    EXPECT_EQ(model->shotMarks().front().point.x, 1 / 100.0);
    EXPECT_EQ(model->shotMarks().back().point.x, 30 / 100.0);
    EXPECT_EQ(model->shotCount(), 31);

    // Two reloads with the same time: the second does nothing.
    wait(1);
    const double t = now();
    model->reload(t, false);
    model->fire(std::nullopt);
    const auto reloads = model->reloadCount();
    model->reload(t, false);
    EXPECT_EQ(model->magazine().remaining, 5);
    EXPECT_EQ(model->reloadCount(), reloads);
    // A full magazine: nothing at all.
    wait(1);
    model->reload(now(), false);
    model->reload(now() + 1, false);
    EXPECT_EQ(model->reloadCount(), reloads + 1);

    // A tap that peaked before the last refill takes no bullet and leaves no mark.
    model->fire(std::nullopt);
    const auto marks = model->shotMarks().size();
    const double tapPeak = now();
    wait(0.1);
    model->reload(now(), false);
    wait(0.5);
    model->fire(tapPeak);
    EXPECT_EQ(model->shotMarks().size(), marks);
    EXPECT_EQ(model->magazine().remaining, 6);
}

TEST_F(ControllerFixture, ClearMarksResetsTheRange)
{
    make();
    model->setMouseMode(true);
    model->fire(std::nullopt);
    model->reload(now(), false);
    model->fire(std::nullopt);
    // The clock has not moved since the refill: the reset's own refill is refused, the counts reset.
    model->clearMarks();
    EXPECT_TRUE(logged("Test reset · 6 bullets loaded."));
    EXPECT_EQ(model->magazine().remaining, 5);
    EXPECT_EQ(model->shotCount(), 0);
    EXPECT_EQ(model->reloadCount(), 0);
    EXPECT_EQ(model->tapsDetected(), 0);
    EXPECT_FALSE(model->lastTapPeak());
    EXPECT_TRUE(model->shotMarks().empty());
    model->fire(now() + 0.25);
    EXPECT_EQ(model->shotCount(), 0);
    model->fire(now() + 0.26);
    EXPECT_EQ(model->shotCount(), 1);
    wait(1);
    model->clearMarks();
    EXPECT_EQ(model->magazine().remaining, 6);
}

TEST_F(ControllerFixture, GameModeRoutesShotsAndReloadsAndClearsHandlers)
{
    make();
    model->setMouseMode(true);
    model->setGameMode(true);
    int shots = 0;
    std::vector<double> reloads;
    bool needs = false;
    model->onGameShot = [&](AimPoint, double) { ++shots; };
    model->gameNeedsReload = [&] { return needs; };
    model->onGameReload = [&](double t) { reloads.push_back(t); };
    wait(0.3);

    model->fire(std::nullopt);
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(model->magazine().remaining, 6);
    EXPECT_EQ(model->reloadHint(), "Press R or Reload to simulate.");

    const double t = now();
    model->reload(t, false); // nothing needed
    EXPECT_TRUE(reloads.empty());
    model->fire(t + 0.1);
    EXPECT_EQ(shots, 2); // no quiet window was opened
    needs = true;
    model->reload(t, false);
    EXPECT_EQ(reloads, std::vector<double> { t });
    EXPECT_TRUE(logged("Game reloaded · keyboard / button."));
    model->fire(t + 0.2);
    EXPECT_EQ(shots, 2);

    // Turning it on again changes nothing; off clears every handler, off again clears them too.
    model->setGameMode(true);
    EXPECT_TRUE(model->onGameShot);
    model->setGameMode(false);
    EXPECT_FALSE(model->onGameShot);
    EXPECT_FALSE(model->gameNeedsReload);
    EXPECT_FALSE(model->onGameReload);
    model->onGameShot = [](AimPoint, double) {};
    model->setGameMode(false);
    EXPECT_FALSE(model->onGameShot);
    model->fire(std::nullopt);
    EXPECT_EQ(shots, 2);
    EXPECT_EQ(model->shotCount(), 1);
}

TEST_F(ControllerFixture, AHandlerMayClearItselfWhileCalled)
{
    make();
    model->setMouseMode(true);
    model->setGameMode(true);
    int shots = 0;
    // The lambda's captures live in the handler that is being cleared.
    auto counter = std::make_shared<int>(0);
    model->onGameShot = [this, &shots, counter](AimPoint, double) {
        model->setGameMode(false);
        ++*counter;
        ++shots;
    };
    model->fire(std::nullopt);
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(*counter, 1);
    EXPECT_FALSE(model->isGameMode());

    model->setGameMode(true);
    model->gameNeedsReload = [] { return true; };
    model->onGameReload = [this, counter](double) {
        model->onGameReload = nullptr;
        ++*counter;
    };
    model->reload(now(), false);
    EXPECT_EQ(*counter, 2);
    EXPECT_TRUE(logged("Game reloaded · keyboard / button."));
}

TEST_F(ControllerFixture, SettleInputOpensAQuietWindowAndKeepsALaterOne)
{
    make();
    model->setMouseMode(true);
    model->reload(now(), false); // full: nothing
    model->fire(std::nullopt);
    model->reload(now() + 1, false); // a refill time in the future: quiet until now + 1.25
    model->settleInput();
    EXPECT_EQ(model->reloadFeedback(), "");
    const auto shots = model->shotCount();
    model->fire(now() + 1.2);
    EXPECT_EQ(model->shotCount(), shots);
    model->fire(now() + 1.3);
    EXPECT_EQ(model->shotCount(), shots + 1);

    // On a fresh clock reading the window is now + 0.25.
    wait(3);
    model->settleInput();
    model->fire(now() + 0.25);
    EXPECT_EQ(model->shotCount(), shots + 1);
    model->fire(now() + 0.26);
    EXPECT_EQ(model->shotCount(), shots + 2);

    // Game mode changes settle as well.
    model->setGameMode(true);
    int game = 0;
    model->onGameShot = [&](AimPoint, double) { ++game; };
    model->fire(now() + 0.2);
    EXPECT_EQ(game, 0);
}

TEST_F(ControllerFixture, ReloadHintRules)
{
    make();
    EXPECT_EQ(model->reloadHint(), "Center the crosshair to enable the gesture.");
    model->setGestureReloadEnabled(false);
    EXPECT_EQ(model->reloadHint(), "Gesture disabled · press R to reload.");
    model->setGestureReloadEnabled(true);
    readyToAim();
    EXPECT_EQ(model->reloadHint(), "Magazine full · 6 bullets.");
    model->setGameMode(true);
    model->gameNeedsReload = [] { return false; };
    EXPECT_EQ(model->reloadHint(), "Revolver full.");
    model->gameNeedsReload = [] { return true; };
    stream(now(), 0.3);
    EXPECT_EQ(model->reloadHint(), "Rotate about 90° and return to the starting position.");
    sample(now() + 0.01, 60);
    EXPECT_EQ(model->reloadHint(), "Rotate a little further, to about 90°.");
    // Switching the gesture off mid-turn resets it and holds taps back for 0.25 s.
    model->setGestureReloadEnabled(false);
    EXPECT_EQ(model->reloadPhase(), Phase::settling);
    int game = 0;
    model->onGameShot = [&](AimPoint, double) { ++game; };
    model->fire(now() + 0.24);
    EXPECT_EQ(game, 0);
}
