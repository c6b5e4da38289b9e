// Saloon screen: header and HUD texts and enabled rules, the cards by state, keys acting only
// while their control is enabled, the lifecycle hooks, the playfield's mouse mapping, banners,
// hit flash and fuse bars, drawing leaving the session alone, and missing pictures.
#include "Controller/ControllerModelFixture.h"
#include "Western/WesternGameView.h"
#include "Western/WesternGameViewParts.h"

#include "Platform/PictureMemo.h"
#include "Platform/UserDefaults.h"
#include "Shell/GameInputBar.h"
#include "Shell/ShellControls.h"
#include "Shell/Theme.h"
#include "Shell/WesternArt.h"
#include "ShownPixels.h"
#include "Western/WesternGameSession.h"

#include <QBackingStore>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

using Phase = WesternEngine::Phase;
using Kind = WesternEngine::Kind;
using Outcome = WesternEngine::Outcome;
using Encounter = WesternEngine::Encounter;
using Bytes = std::vector<std::uint8_t>;

// A running engine whose round neither spawns nor ends on its own, for hand-placed characters.
// A game at engine time 10 whose round has spawned all its twelve characters, so none comes
// unasked; its latest resolution was just now, so the round goes on for a while.
WesternEngine idleEngine()
{
    WesternEngine e;
    e.start();
    e.phase = Phase::playing;
    e.elapsedTime = 10;
    e.phaseTime = 5;
    e.spawnedInRound = 12;
    e.resolvedInRound = 12;
    e.nextSpawnTime = 10;
    e.lastResolutionTime = 10;
    e.nextTargetID = 20;
    return e;
}

// Lists the characters that are left of the round; the others of its twelve count as resolved.
void place(WesternEngine& e, std::vector<Encounter> listed)
{
    e.resolvedInRound = e.spawnedInRound;
    for (const Encounter& c : listed)
        if (!c.resolvedAt)
            --e.resolvedInRound;
    e.encounters = std::move(listed);
}

// A character spawned so that it has stood for `stood` seconds at engine time 10 (negative:
// still rising), with `standing` seconds until its deadline.
Encounter character(std::int64_t id, std::int64_t window, Kind kind, double stood, double standing = 2.0)
{
    Encounter c;
    c.id = id;
    c.windowIndex = window;
    c.kind = kind;
    c.activeAt = 10 - stood;
    c.spawnedAt = c.activeAt - 0.2;
    c.deadline = c.activeAt + standing;
    return c;
}

Encounter resolved(Encounter c, Outcome outcome, double ago)
{
    c.resolvedAt = 10 - ago;
    c.outcome = outcome;
    return c;
}

QColor pixel(const QImage& image, QPointF at)
{
    return image.pixelColor(int(at.x()), int(at.y()));
}

// A left click at an exact point (QTest takes the point (0, 0) for "the centre").
void clickAt(QWidget* widget, QPointF at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(widget, &release);
}

bool near(const QColor& a, const QColor& b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class WesternViewTest : public ControllerFixture
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<WesternGameSession> session;
    std::unique_ptr<QWidget> host;
    WesternGameView* view = nullptr;
    int configured = 0;
    int left = 0;
    bool detachedWhenLeft = false;
    int sessionChanges = 0;
    std::vector<Bytes> checkpoints;

    void SetUp() override
    {
        ControllerFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<UserDefaults>(dir.filePath("defaults.ini"));
        make();
        session = std::make_unique<WesternGameSession>(*defaults);
        session->onCheckpoint = [this](const Bytes& b) { checkpoints.push_back(b); };
        QObject::connect(session.get(), &WesternGameSession::changed, [this] { ++sessionChanges; });
    }

    void TearDown() override
    {
        host.reset();
        session.reset();
        ControllerFixture::TearDown();
    }

    // The screen in a window of the host's background colour, shown and active.
    WesternGameView& open(QSize size = { 1280, 760 })
    {
        host = std::make_unique<QWidget>();
        host->setAutoFillBackground(true);
        QPalette palette = host->palette();
        palette.setColor(QPalette::Window, Theme::background());
        host->setPalette(palette);
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new WesternGameView(
            *model, *session, [this] { ++configured; },
            [this] {
                ++left;
                detachedWhenLeft = session->controller() == nullptr;
            },
            host.get());
        layout->addWidget(view);
        host->resize(size);
        host->show();
        QApplication::setActiveWindow(host.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
        return *view;
    }

    // The session restored from `engine` (paused, as a restored run is), then the screen shown
    // in mouse mode and the run resumed as its host does.
    WesternGameView& openRunning(const WesternEngine& engine, bool resume = true)
    {
        model->setMouseMode(true);
        const std::string text
            = nlohmann::json { { "version", 1 }, { "engine", engine.toJson() }, { "soundEnabled", false } }.dump();
        EXPECT_TRUE(session->restoreCheckpoint(Bytes(text.begin(), text.end())));
        auto& v = open();
        v.appear();
        if (resume)
            session->resume();
        return v;
    }

    const WesternGameView::Parts& parts() const { return view->parts(); }
    void press(Qt::Key key) { QTest::keyClick(host.get(), key); }

    QImage render()
    {
        // Layouts settle as the event loop would let them, without running the frame timer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        host->repaint();
        return host->grab().toImage();
    }
    void save(const QImage& image, const char* name)
    {
        QDir().mkpath("/tmp/wscreen");
        image.save(QStringLiteral("/tmp/wscreen/%1.png").arg(name));
    }
    // The playfield alone, drawn at its own size.
    QImage playfieldImage() { return parts().playfield->grab().toImage().convertToFormat(QImage::Format_ARGB32); }
    QPointF inPlayfield(double ux, double uy)
    {
        const QSize s = parts().playfield->size();
        return { ux * s.width(), uy * s.height() };
    }

    // The aim on the centre of a window.
    static std::pair<double, double> windowCentre(std::int64_t window)
    {
        const auto& r = WesternEngine::windows()[std::size_t(window)];
        return { r.x + r.width / 2, r.y + r.height / 2 };
    }
};

TEST_F(WesternViewTest, BeforeTheStartTheFreshGameShowsAndChoosingMouseStartsIt)
{
    auto& v = open();
    v.appear();
    EXPECT_EQ(session->controller(), model.get());
    EXPECT_TRUE(model->isGameMode());
    EXPECT_FALSE(session->hasStarted()); // the earbud cannot aim yet
    const auto& p = parts();
    EXPECT_EQ(p.title->text(), "SALOON SHOOTOUT");
    EXPECT_EQ(p.back->text(), "SAVE && EXIT"); // "&&" shows one ampersand
    EXPECT_EQ(p.pause->text(), "Pause");
    EXPECT_FALSE(p.pause->isEnabled());
    // The header row's 11-point regular font reaches its button, switch and way back.
    for (const QWidget* w : { static_cast<const QWidget*>(p.back), static_cast<const QWidget*>(p.sound),
             static_cast<const QWidget*>(p.pause) }) {
        EXPECT_EQ(w->font().pixelSize(), 11) << w->metaObject()->className();
        EXPECT_EQ(w->font().weight(), QFont::Normal);
    }
    EXPECT_EQ(p.ammo->text(), "6");
    EXPECT_EQ(p.ammoOf->text(), "/ 6");
    EXPECT_EQ(p.hearts->lives(), 3);
    EXPECT_EQ(p.roundCaption->text(), "ROUND 1");
    EXPECT_EQ(p.roundProgress->text(), "0 / 12");
    EXPECT_EQ(p.scoreCaption->text(), "SCORE");
    EXPECT_EQ(p.score->text(), "000000");
    EXPECT_EQ(p.reloadHint->text(), "Twist 90° and return to reload");
    EXPECT_FALSE(p.reload->isEnabled());
    EXPECT_TRUE(p.reloadProgress->isHidden());
    EXPECT_TRUE(p.overlay->isHidden());
    EXPECT_EQ(p.revolverGroup->accessibleName(), "Revolver: 6 of 6 rounds");
    EXPECT_EQ(p.inputBar->parts().action->text(), "Fire · Space");
    EXPECT_FALSE(p.inputBar->parts().action->isEnabled());
    press(Qt::Key_P);
    EXPECT_FALSE(session->paused());

    // Choosing Mouse both changes the aim source and makes aiming ready: the game starts and
    // is not paused by the change of source.
    model->setMouseMode(true);
    EXPECT_TRUE(session->hasStarted());
    EXPECT_FALSE(session->paused());
    EXPECT_EQ(session->engine().phase, Phase::roundIntro);
    EXPECT_TRUE(p.pause->isEnabled());
    EXPECT_EQ(p.reloadHint->text(), "Press R to reload");
    EXPECT_EQ(p.playfield->banner(), (WesternPlayfield::Banner { "ROUND 1", "Bandits wear red · spare civilians" }));
    save(render(), "intro");

    model->setGestureReloadEnabled(false);
    model->setMouseMode(false);
    EXPECT_EQ(p.reloadHint->text(), "Gesture off · press R");
}

TEST_F(WesternViewTest, PauseKeyCardAndTheHooksThatPause)
{
    auto& v = open();
    model->setMouseMode(true);
    v.appear();
    ASSERT_TRUE(session->hasStarted());
    const auto& p = parts();

    press(Qt::Key_P);
    ASSERT_TRUE(session->paused());
    EXPECT_EQ(session->pauseMessage(), "Game paused");
    EXPECT_EQ(p.pause->text(), "Resume");
    EXPECT_FALSE(p.overlay->isHidden());
    EXPECT_EQ(p.cardTitle->text(), "PAUSED");
    EXPECT_EQ(p.cardSubtitle->text(), "Game paused");
    EXPECT_EQ(p.cardButton->text(), "Resume");
    EXPECT_TRUE(p.cardButton->isEnabled());
    EXPECT_FALSE(p.playfield->showsCrosshair());
    save(render(), "paused");
    p.cardButton->click();
    EXPECT_FALSE(session->paused());
    EXPECT_TRUE(p.overlay->isHidden());

    // A change of aim source pauses in both directions.
    model->setMouseMode(false);
    EXPECT_TRUE(session->paused());
    EXPECT_EQ(p.cardSubtitle->text(), "Input changed. Resume when your aim is ready.");
    EXPECT_FALSE(p.cardButton->isEnabled()); // the earbud cannot aim
    EXPECT_FALSE(p.pause->isEnabled());
    press(Qt::Key_P);
    EXPECT_TRUE(session->paused());
    model->setMouseMode(true);
    session->resume();
    ASSERT_FALSE(session->paused());
    model->setMouseMode(true); // the same value again is no change of source
    EXPECT_FALSE(session->paused());

    // Losing focus pauses with "Game paused".
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(session->paused());
    EXPECT_EQ(session->pauseMessage(), "Game paused");

    // Once the screen has gone, the hooks are quiet and the session is detached.
    v.disappear();
    EXPECT_EQ(session->controller(), nullptr);
    EXPECT_FALSE(model->isGameMode());
    session->resume(); // needs a controller: stays paused
    const auto before = checkpoints.size();
    model->setMouseMode(false);
    EXPECT_EQ(checkpoints.size(), before);
}

TEST_F(WesternViewTest, SoundSwitchHidesWhileTheMicrophoneIsBusy)
{
    auto& v = open();
    v.appear();
    const auto& p = parts();
    EXPECT_FALSE(p.sound->isHidden());
    p.sound->click();
    EXPECT_TRUE(session->soundEnabled());
    model->toggleMicrophone();
    scheduler->runPosted();
    ASSERT_TRUE(model->isRequestingMic());
    EXPECT_TRUE(p.sound->isHidden());
    capture->onMeter(-40, -50, 10, 2);
    scheduler->runPosted();
    ASSERT_EQ(model->audioState(), "listening");
    EXPECT_TRUE(p.sound->isHidden());
    model->toggleMicrophone();
    scheduler->runPosted();
    ASSERT_EQ(model->audioState(), "off");
    EXPECT_FALSE(p.sound->isHidden());
    EXPECT_TRUE(p.sound->isChecked());
    EXPECT_TRUE(session->soundEnabled());
}

TEST_F(WesternViewTest, HudTextsFollowTheEngine)
{
    struct Case
    {
        std::int64_t combo, resolved, score, round, ammo, lives;
        const char *caption, *progress, *scoreText;
    };
    const Case cases[] = {
        { 1, 0, 0, 1, 6, 3, "SCORE", "0 / 12", "000000" },
        { 2, 5, 2400, 3, 4, 2, "COMBO ×2", "5 / 12", "002400" },
        { 7, 12, 1234567, 14, 0, 1, "COMBO ×5", "12 / 12", "1234567" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        host.reset();
        session = std::make_unique<WesternGameSession>(*defaults);
        WesternEngine e = idleEngine();
        e.combo = c.combo;
        // Every character spawned so far is resolved and gone.
        e.spawnedInRound = c.resolved;
        e.resolvedInRound = c.resolved;
        e.score = c.score;
        e.round = c.round;
        e.remainingAmmo = c.ammo;
        e.lives = c.lives;
        openRunning(e);
        const auto& p = parts();
        EXPECT_EQ(p.scoreCaption->text(), c.caption);
        EXPECT_EQ(p.roundProgress->text(), c.progress);
        EXPECT_EQ(p.score->text(), c.scoreText);
        EXPECT_EQ(p.roundCaption->text(), QStringLiteral("ROUND %1").arg(c.round));
        EXPECT_EQ(p.ammo->text(), QString::number(c.ammo));
        EXPECT_EQ(p.cylinder->remainingAmmo(), c.ammo);
        EXPECT_EQ(p.hearts->lives(), c.lives);
        EXPECT_EQ(p.hearts->accessibleName(), QStringLiteral("Lives: %1 of 3").arg(c.lives));
        EXPECT_EQ(p.reload->isEnabled(), c.ammo < 6);
        EXPECT_EQ(p.inputBar->parts().action->isEnabled(), c.ammo >= 1);
    }
}

TEST_F(WesternViewTest, ReloadKeyActsOnlyWhileTheButtonIsEnabled)
{
    WesternEngine e = idleEngine();
    openRunning(e);
    const auto& p = parts();
    EXPECT_FALSE(p.reload->isEnabled()); // full revolver
    press(Qt::Key_R);
    EXPECT_EQ(model->reloadProgress(), 0);

    // Space fires through the input bar; then R reloads.
    wait(0.3);
    session->tick();
    press(Qt::Key_Space);
    ASSERT_EQ(session->engine().remainingAmmo, 5);
    EXPECT_EQ(p.ammo->text(), "5");
    ASSERT_TRUE(p.reload->isEnabled());
    wait(0.01);
    press(Qt::Key_R);
    EXPECT_EQ(session->engine().remainingAmmo, 6);
    EXPECT_EQ(session->feedback(), "Revolver ready · 6 rounds");
    EXPECT_EQ(p.playfield->feedbackLine(now()), QString("Revolver ready · 6 rounds"));
    EXPECT_FALSE(p.reload->isEnabled());

    // While paused neither key does anything.
    press(Qt::Key_Space);
    ASSERT_EQ(session->engine().remainingAmmo, 5);
    session->pause("Game paused");
    EXPECT_FALSE(p.reload->isEnabled());
    EXPECT_FALSE(p.inputBar->parts().action->isEnabled());
    press(Qt::Key_R);
    press(Qt::Key_Space);
    EXPECT_EQ(session->engine().remainingAmmo, 5);
    EXPECT_FALSE(p.playfield->feedbackLine(now()));
}

TEST_F(WesternViewTest, AReloadGestureShowsItsProgressAndLocksTheButton)
{
    model->retryMotion();
    stream(now(), 0.5);
    model->center();
    stream(now(), 2.05);
    ASSERT_TRUE(model->canAim());
    WesternEngine e = idleEngine();
    e.remainingAmmo = 0;
    // The gesture takes longer than a finished round waits: here the round's last character is still
    // to come, as late as a gap allows.
    e.spawnedInRound = 11;
    e.resolvedInRound = 11;
    e.nextSpawnTime = 11.3;
    const std::string text
        = nlohmann::json { { "version", 1 }, { "engine", e.toJson() }, { "soundEnabled", false } }.dump();
    ASSERT_TRUE(session->restoreCheckpoint(Bytes(text.begin(), text.end())));
    auto& v = open();
    v.appear();
    session->resume();
    ASSERT_FALSE(session->paused());
    const auto& p = parts();
    EXPECT_EQ(p.playfield->banner(), (WesternPlayfield::Banner { "EMPTY", "Twist 90° and return, or press R" }));

    // Frames keep coming with every motion sample.
    auto framesAt = [&](double yaw, int n) {
        const double start = now() + 0.01;
        for (int k = 0; k < n; ++k) {
            sample(start + k / 100.0, yaw);
            session->tick();
        }
    };
    framesAt(0, 30);
    ASSERT_EQ(model->reloadPhase(), ReloadGestureDetector::Phase::armed);
    framesAt(60, 1);
    ASSERT_TRUE(model->isReloading());
    EXPECT_EQ(p.reload->text(), "Reloading…");
    EXPECT_FALSE(p.reload->isEnabled());
    EXPECT_EQ(p.reloadHint->text(), "Twist to about 90°");
    EXPECT_FALSE(p.reloadProgress->isHidden());
    EXPECT_EQ(p.playfield->banner(), (WesternPlayfield::Banner { "RELOADING", "Return to the starting position" }));
    press(Qt::Key_R);
    EXPECT_TRUE(model->isReloading());
    framesAt(90, 30);
    ASSERT_EQ(model->reloadPhase(), ReloadGestureDetector::Phase::returning);
    EXPECT_EQ(p.reloadHint->text(), "Return to the starting position");
    save(render(), "reloading");
    framesAt(0, 1);
    EXPECT_FALSE(model->isReloading());
    EXPECT_EQ(session->engine().remainingAmmo, 6);
    EXPECT_EQ(p.reload->text(), "Reload · R");
    EXPECT_TRUE(p.reloadProgress->isHidden());
    EXPECT_EQ(p.playfield->banner(), std::nullopt);
}

TEST_F(WesternViewTest, GameOverCardLeavesThroughTheHostOnly)
{
    WesternEngine e = idleEngine();
    e.lives = 1;
    e.score = 2400;
    e.hits = 17;
    e.round = 3;
    place(e, { character(3, 1, Kind::woman, 0.5) });
    openRunning(e);
    const auto& p = parts();
    const auto [ux, uy] = windowCentre(1);
    QTest::mouseClick(p.playfield, Qt::LeftButton, {}, inPlayfield(ux, uy).toPoint());
    ASSERT_EQ(session->engine().phase, Phase::gameOver);
    EXPECT_TRUE(session->didFinish());
    EXPECT_FALSE(p.overlay->isHidden());
    EXPECT_EQ(p.cardTitle->text(), "GAME OVER");
    EXPECT_EQ(p.cardSubtitle->text(), "2400 points · 17 bandits · Round 3");
    EXPECT_EQ(p.cardButton->text(), "BACK TO CONSOLE");
    EXPECT_FALSE(p.pause->isEnabled());
    EXPECT_FALSE(p.playfield->showsCrosshair());
    EXPECT_EQ(p.playfield->banner(), std::nullopt);
    save(render(), "gameover");

    model->setMouseMode(false); // cannot aim: the card button is disabled
    EXPECT_FALSE(p.cardButton->isEnabled());
    EXPECT_EQ(p.cardTitle->text(), "GAME OVER"); // never the PAUSED card
    model->setMouseMode(true);
    ASSERT_TRUE(p.cardButton->isEnabled());
    p.cardButton->click();
    EXPECT_EQ(left, 1);
    EXPECT_EQ(session->controller(), model.get()); // leaving the view detaches, not the button
}

TEST_F(WesternViewTest, SaveAndExitDetachesFirstAndSettingsConfigure)
{
    auto& v = open();
    model->setMouseMode(true);
    v.appear();
    ASSERT_TRUE(session->hasStarted());
    parts().inputBar->parts().settings->click();
    EXPECT_EQ(configured, 1);
    EXPECT_EQ(left, 0);
    const auto handed = checkpoints.size();
    parts().back->click();
    EXPECT_EQ(left, 1);
    EXPECT_TRUE(detachedWhenLeft); // the host is told only after the session let go
    EXPECT_TRUE(session->paused());
    EXPECT_EQ(session->pauseMessage(), "Game paused");
    EXPECT_EQ(checkpoints.size(), handed + 1);
    EXPECT_FALSE(model->isGameMode());
}

TEST_F(WesternViewTest, CharactersFuseBarsHitFlashAndDamageWash)
{
    WesternEngine e = idleEngine();
    e.remainingAmmo = 3;
    e.combo = 3;
    place(e,
        {
            character(1, 0, Kind::bandit, 1.25), // progress 0.625: orange
            character(2, 1, Kind::barkeep, 0.5),
            character(3, 2, Kind::bandit, 1.4), // progress 0.7: red
            character(4, 3, Kind::woman, 0.8),
            character(5, 4, Kind::bandit, -0.1), // halfway up
            resolved(character(6, 5, Kind::bandit, 2.1), Outcome::banditFired, 0.1),
        });
    openRunning(e);
    const auto& p = parts();
    model->mouseMoved(0.1, 0.35);
    EXPECT_EQ(p.playfield->accessibilityLabel(), "Saloon. Round 1. 2 bandits and 2 civilians visible.");
    EXPECT_EQ(p.playfield->accessibleName(), p.playfield->accessibilityLabel());
    save(render(), "characters");

    QImage image = playfieldImage();
    const QSizeF size(p.playfield->size());
    const QRectF clip0 = WesternPlayfield::windowClip(0, size);
    const QRectF clip2 = WesternPlayfield::windowClip(2, size);
    const QRectF clip4 = WesternPlayfield::windowClip(4, size);
    const QRectF clip5 = WesternPlayfield::windowClip(5, size);
    const double barY = clip0.bottom() + 2 + 1;
    EXPECT_TRUE(near(pixel(image, { clip0.x() + 2, barY }), Theme::orange()));
    EXPECT_TRUE(near(pixel(image, { clip2.x() + 2, barY }), QColor(255, 59, 48)));
    // An emerging bandit has an empty track (dark), a fired one none at all.
    const QColor track = pixel(image, { clip4.x() + 2, clip4.bottom() + 3 });
    EXPECT_LT(track.red() + track.green() + track.blue(), 120);
    EXPECT_FALSE(near(pixel(image, { clip5.x() + 2, clip5.bottom() + 3 }), track, 8));
    EXPECT_EQ(WesternPlayfield::fuseColour(0.65), Theme::orange());
    EXPECT_EQ(WesternPlayfield::fuseColour(std::nextafter(0.65, 1.0)).rgb(), QColor(255, 59, 48).rgb());
    EXPECT_NEAR(WesternPlayfield::slideOffset(e.targets()[4], 100), 50, 1e-9);

    // A hit: the mark is lime at the shot point for 0.22 s, the feedback shows the points.
    wait(0.05);
    const auto [ux, uy] = windowCentre(0);
    QTest::mouseClick(p.playfield, Qt::LeftButton, {}, inPlayfield(ux, uy).toPoint());
    ASSERT_TRUE(session->lastShotHit());
    ASSERT_TRUE(session->feedback().starts_with("+"));
    EXPECT_EQ(p.scoreCaption->text(), "COMBO ×4");
    image = playfieldImage();
    const QPointF mark(size.width() * session->lastShot()->x(), size.height() * session->lastShot()->y());
    EXPECT_TRUE(near(pixel(image, mark), Theme::lime(), 40));
    save(render(), "hit");
    wait(0.25);
    image = playfieldImage();
    EXPECT_FALSE(near(pixel(image, mark), Theme::lime(), 40));

    // Shooting a civilian: the red wash over the whole picture for 0.35 s.
    const QColor cornerBefore = pixel(image, { 3, 3 });
    const auto [bx, by] = windowCentre(1);
    QTest::mouseClick(p.playfield, Qt::LeftButton, {}, inPlayfield(bx, by).toPoint());
    ASSERT_EQ(session->feedback(), "That was a civilian! −1 life");
    const QColor cornerHit = pixel(playfieldImage(), { 3, 3 });
    EXPECT_GT(cornerHit.red() - cornerHit.blue(), cornerBefore.red() - cornerBefore.blue());
    save(render(), "civilian");
    wait(0.4);
    EXPECT_EQ(pixel(playfieldImage(), { 3, 3 }), cornerBefore);
}

TEST_F(WesternViewTest, BannersByPhaseAndPause)
{
    struct Case
    {
        Phase phase;
        bool paused;
        std::int64_t ammo;
        std::optional<WesternPlayfield::Banner> banner;
    };
    const Case cases[] = {
        { Phase::roundIntro, false, 6, WesternPlayfield::Banner { "ROUND 4", "Bandits wear red · spare civilians" } },
        { Phase::roundIntro, true, 6, WesternPlayfield::Banner { "ROUND 4", "Bandits wear red · spare civilians" } },
        { Phase::roundComplete, true, 6, WesternPlayfield::Banner { "STREET CLEAR", "Get ready for the next round" } },
        { Phase::playing, false, 0, WesternPlayfield::Banner { "EMPTY", "Press R to reload" } },
        { Phase::playing, true, 0, std::nullopt },
        { Phase::playing, false, 2, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.phase) * 10 + (c.paused ? 1 : 0));
        host.reset();
        session = std::make_unique<WesternGameSession>(*defaults);
        WesternEngine e = idleEngine();
        e.phase = c.phase;
        e.phaseTime = 0;
        e.round = 4;
        e.remainingAmmo = c.ammo;
        openRunning(e, !c.paused);
        EXPECT_EQ(parts().playfield->banner(), c.banner);
        EXPECT_EQ(parts().playfield->showsCrosshair(), !c.paused);
    }
}

TEST_F(WesternViewTest, PointerMovesRepaintThePictureAtMostOncePerDisplayFrameAndShotsTakeTheLatestAim)
{
    openRunning(idleEngine());
    WesternPlayfield* field = parts().playfield;
    for (const bool paused : { false, true }) {
        if (paused) {
            press(Qt::Key_P);
            ASSERT_TRUE(session->paused());
        }
        const testsupport::Sweep sweep = testsupport::sweepPointer(field, field, 200);
        EXPECT_LE(sweep.paints, sweep.frames * 1.05 + 2) << (paused ? "paused" : "running");
        EXPECT_NEAR(model->aim().x, 2 * (0.1 + 0.8 * 199 / 200) - 1, 0.01);
    }
    press(Qt::Key_P);
    ASSERT_FALSE(session->paused());

    // A shot straight after a move, before any paint, goes where the pointer is.
    wait(0.05);
    const QPointF point(field->width() * 0.3, field->height() * 0.2);
    QMouseEvent move(QEvent::MouseMove, point, field->mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &move);
    press(Qt::Key_Space);
    ASSERT_TRUE(session->lastShot());
    EXPECT_NEAR(session->lastShot()->x(), 0.3, 0.01);
    EXPECT_NEAR(session->lastShot()->y(), 0.2, 0.01);
}

TEST_F(WesternViewTest, PointerMapsOntoTheAimAndClicksFireOnlyInMouseMode)
{
    WesternEngine e = idleEngine();
    openRunning(e);
    WesternPlayfield* field = parts().playfield;
    const QSize s = field->size();
    ASSERT_GT(s.width(), 100);
    QTest::mouseMove(field, QPoint(s.width() / 2, s.height() / 4));
    EXPECT_NEAR(model->aim().x, 2.0 * (s.width() / 2) / s.width() - 1, 1e-9);
    EXPECT_NEAR(model->aim().y, 2.0 * (s.height() / 4) / s.height() - 1, 1e-9);

    // A click at the top-left corner aims at (-1, -1) and fires there.
    wait(0.05);
    clickAt(field, QPointF(0, 0));
    EXPECT_EQ(session->engine().shots, 1);
    ASSERT_TRUE(session->lastShot());
    EXPECT_EQ(*session->lastShot(), QPointF(0, 0));
    EXPECT_EQ(model->aim().x, -1);
    EXPECT_EQ(model->aim().y, -1);

    // With the earbud aiming, the pointer neither aims nor fires.
    model->setMouseMode(false);
    session->resume();
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(s.width() - 1, s.height() - 1));
    EXPECT_EQ(session->engine().shots, 1);
    EXPECT_EQ(model->aim().x, 0);

    // A playfield of no size divides by 1.
    const auto [x, y] = WesternPlayfield::aimFor(QPointF(0.5, 0.25), QSizeF(0, 0));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, -0.5);
}

TEST_F(WesternViewTest, DrawingLeavesTheSessionAlone)
{
    WesternEngine e = idleEngine();
    place(e, { character(1, 0, Kind::bandit, 0.5), character(2, 4, Kind::woman, 0.3) });
    openRunning(e);
    const WesternEngine before = session->engine();
    const auto changes = sessionChanges;
    const auto handed = checkpoints.size();
    for (int i = 0; i < 3; ++i) {
        (void)render();
        QImage image(640, 360, QImage::Format_ARGB32);
        QPainter painter(&image);
        parts().playfield->draw(painter, QSizeF(640, 360), now());
    }
    EXPECT_EQ(session->engine(), before);
    EXPECT_EQ(sessionChanges, changes);
    EXPECT_EQ(checkpoints.size(), handed);
    EXPECT_FALSE(session->paused());
}

TEST_F(WesternViewTest, MissingPicturesDrawAsNothing)
{
    EXPECT_EQ(WesternArt::image("no-such-picture").size(), QSize(1, 1));
    for (const char* name : { "saloon", "bandit-ready", "bandit-fire", "bandit-hit", "civilian-barkeep",
             "civilian-woman", "civilian-startled" })
        EXPECT_GT(WesternArt::image(name).width(), 1) << name;

    WesternEngine e = idleEngine();
    place(e, { character(1, 0, Kind::bandit, 0.5), character(2, 1, Kind::barkeep, 0.3) });
    openRunning(e);
    WesternPlayfield* field = parts().playfield;
    const QImage full = playfieldImage();
    field->setPictureSource([](const QString& name) {
        return name == "saloon" || name == "bandit-ready" ? PictureMemo::emptyImage() : WesternArt::image(name);
    });
    const QImage missing = playfieldImage();
    save(missing, "missing");
    const QSizeF size(field->size());
    // No backdrop: the board shows through; the barkeep still stands in window 1.
    EXPECT_NE(pixel(missing, { 5, size.height() * 0.5 }), pixel(full, { 5, size.height() * 0.5 }));
    const QRectF clip1 = WesternPlayfield::windowClip(1, size);
    EXPECT_EQ(pixel(missing, clip1.center()), pixel(full, clip1.center()));
    // The bandit's fuse bar still draws though its picture is missing.
    const QRectF clip0 = WesternPlayfield::windowClip(0, size);
    EXPECT_EQ(
        pixel(missing, { clip0.x() + 1, clip0.bottom() + 3 }), pixel(full, { clip0.x() + 1, clip0.bottom() + 3 }));
}

TEST(RevolverCylinderTest, LoadedChambersAreTheLastRounds)
{
    const std::vector<std::pair<std::int64_t, std::vector<int>>> cases
        = { { 6, { 0, 1, 2, 3, 4, 5 } }, { 5, { 1, 2, 3, 4, 5 } }, { 1, { 5 } }, { 0, {} } };
    for (const auto& [ammo, loaded] : cases)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(RevolverCylinder::isLoaded(i, ammo), std::find(loaded.begin(), loaded.end(), i) != loaded.end())
                << ammo << " rounds, chamber " << i;
    // Chamber 0 on top, then clockwise on the screen.
    EXPECT_NEAR(RevolverCylinder::chamberOffset(0, 76).y(), -22.8, 1e-9);
    EXPECT_GT(RevolverCylinder::chamberOffset(1, 76).x(), 0);
    EXPECT_LT(RevolverCylinder::chamberOffset(1, 76).y(), 0);
    EXPECT_NEAR(RevolverCylinder::chamberOffset(3, 76).y(), 22.8, 1e-9);
    EXPECT_LT(RevolverCylinder::chamberOffset(5, 76).x(), 0);

    testsupport::app();
    QImage image(76, 76, QImage::Format_ARGB32);
    for (const std::int64_t ammo : { 0, 6 }) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        RevolverCylinder::paint(painter, QRectF(0, 0, 76, 76), ammo);
        painter.end();
        // The top chamber's centre: brass primer when loaded, the dark hole when empty.
        const QColor top = image.pixelColor(38, 38 - 23);
        if (ammo == 6)
            EXPECT_GT(top.red(), 200);
        else
            EXPECT_LT(top.red(), 40);
    }
}

// Collects the regions a widget is asked to paint.
class PaintedRegion : public QObject
{
public:
    explicit PaintedRegion(QWidget* widget) { widget->installEventFilter(this); }
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// The playfield marks itself opaque only while its backdrop covers it, so that a frame of the picture repaints the
// picture alone: not the board and its outline beneath and around it, nor the console behind the screen.
TEST_F(WesternViewTest, ThePlayfieldIsOpaqueWhileItsBackdropCoversItAndAFrameRepaintsItAlone)
{
    WesternEngine e = idleEngine();
    place(e, { character(1, 0, Kind::bandit, 0.5), character(2, 4, Kind::woman, 0.3) });
    openRunning(e);
    model->mouseMoved(-0.97, -0.95); // the crosshair in the picture's corner
    WesternPlayfield* field = parts().playfield;
    auto* board = qobject_cast<SaloonBoard*>(field->parentWidget()->parentWidget());
    ASSERT_TRUE(board);
    auto* outline = board->findChild<SaloonBoardOutline*>();
    ASSERT_TRUE(outline);

    // What the playfield paints over two different grounds: the same picture when it paints every pixel.
    const auto paintedOver = [&](QColor ground) {
        QImage image(field->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(ground);
        field->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    };
    struct Case
    {
        const char* name;
        QSize window;
        bool missingBackdrop;
        bool opaque;
    };
    const Case cases[] = {
        { "wide window", { 1280, 760 }, false, true },
        { "large window", { 2560, 1440 }, false, true },
        { "the board's corners reach the picture", { 1280, 953 }, false, false },
        { "just clear of the corners", { 1280, 930 }, false, true },
        { "no backdrop", { 1280, 760 }, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->setPictureSource([&](const QString& name) {
            return c.missingBackdrop && name == "saloon" ? PictureMemo::emptyImage() : WesternArt::image(name);
        });
        host->resize(c.window);
        (void)render();
        EXPECT_EQ(field->coversItself(), c.opaque);
        EXPECT_EQ(field->testAttribute(Qt::WA_OpaquePaintEvent), c.opaque);
        if (c.opaque) {
            EXPECT_TRUE(paintedOver(Qt::magenta) == paintedOver(QColor(0, 255, 0, 0)));
            testsupport::PaintCounter boardPaints(board), fieldPaints(field);
            PaintedRegion outlinePainted(outline);
            field->repaint();
            EXPECT_EQ(fieldPaints.paints, 1);
            EXPECT_EQ(boardPaints.paints, 0);
            // The outline's line runs over the picture's edge where the picture meets the board's; only that band
            // is painted again.
            EXPECT_TRUE(outlinePainted.region.subtracted(SaloonBoardOutline::band(outline->rect())).isEmpty());
            EXPECT_LT(outlinePainted.region.boundingRect().height() * outlinePainted.region.boundingRect().width(),
                board->width() * 3);
        } else {
            // Where the backdrop leaves a gap the board shows: the top-left pixel is not the picture's own.
            EXPECT_FALSE(paintedOver(Qt::magenta) == paintedOver(QColor(0, 255, 0, 0)));
        }
    }
}

namespace {

using testsupport::PaintRegions;
using testsupport::pixelsOf;
using testsupport::shownPixels;

// The pixels of two pictures at pixel ratio `ratio` that differ, leaving out those that touch `skipped` (logical).
int differingPixels(const QImage& a, const QImage& b, qreal ratio, const QRegion& skipped)
{
    if (a.size() != b.size())
        return a.width() * a.height() + b.width() * b.height();
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QPoint first(int(std::floor(x / ratio)), int(std::floor(y / ratio)));
            const QPoint last(int(std::floor((x + 1) / ratio - 1e-9)), int(std::floor((y + 1) / ratio - 1e-9)));
            if (a.pixel(x, y) != b.pixel(x, y) && !skipped.intersects(QRect(first, last)))
                ++differing;
        }
    return differing;
}

} // namespace

// A frame of play repaints only where characters, marks, banners and the feedback line were and are; what the screen
// then shows, after frames of play with shots, hits, the crosshair crossing the title and a new size, is pixel for
// pixel the frame drawn whole and in place.
TEST_F(WesternViewTest, PlayRepaintsOnlyWhatMovesAndShowsTheFrameDrawnInPlace)
{
    model->setMouseMode(true);
    open();
    view->appear();
    ASSERT_TRUE(session->hasStarted());
    // The frames come from the test's own ticks on the test's clock.
    for (QTimer* timer : session->findChildren<QTimer*>())
        timer->stop();
    WesternPlayfield* field = parts().playfield;
    // The same picture drawn by a playfield that draws everything in place, off screen, at the screen's offset
    // within its device pixel.
    WesternPlayfield reference(*model, *session);
    reference.setDrawsInPlace(true);
    const auto drawnInPlace = [&] {
        const qreal ratio = field->devicePixelRatioF();
        const QPointF at = QPointF(field->mapTo(field->window(), QPoint(0, 0))) * ratio;
        const QPointF phase(at.x() - std::floor(at.x()), at.y() - std::floor(at.y()));
        const QSizeF size(field->size());
        QImage image(QSize(int(std::ceil(phase.x() + size.width() * ratio - 1e-9)),
                         int(std::ceil(phase.y() + size.height() * ratio - 1e-9))),
            QImage::Format_RGB32);
        image.fill(Qt::magenta);
        image.setDevicePixelRatio(ratio);
        QPainter painter(&image);
        painter.translate(phase / ratio);
        reference.draw(painter, size, now());
        painter.end();
        image.setDevicePixelRatio(1);
        return image.copy(0, 0, int(std::lround(size.width() * ratio)), int(std::lround(size.height() * ratio)));
    };
    const auto settle = [] {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    };
    // The board's outline runs over the picture's edge.
    auto* outline = view->findChild<SaloonBoardOutline*>();
    ASSERT_TRUE(outline);
    // At a fractional ratio the picture's edge falls part way into device pixels it shares with the board.
    const auto outlined = [&] {
        const QRegion band = SaloonBoardOutline::band(outline->rect())
                                 .translated(field->mapFromGlobal(outline->mapToGlobal(QPoint(0, 0))));
        const QRegion edge = QRegion(field->rect()) - QRegion(field->rect().adjusted(1, 1, -1, -1));
        const qreal ratio = field->devicePixelRatioF();
        return ratio == std::floor(ratio) ? band : band | edge;
    };
    settle();
    PaintRegions paints(field);
    int small = 0, frames = 0, extraPaints = 0, mostDiffering = 0;
    bool crossedTitle = false, washed = false, banner = false, feedback = false;
    for (int f = 0; f < 900; ++f) {
        // The aim sweeps the picture, up into the title and down to the feedback line.
        model->mouseMoved(0.9 * std::sin(f * 0.021), -0.98 + 1.9 * (0.5 + 0.5 * std::sin(f * 0.013)));
        if (f % 40 == 20 && (f < 150 || f > 450)) {
            // At a bandit where one stands, so that the game goes on; for a while the bandits are left to fire.
            for (const WesternEngine::Target& t : session->engine().targets())
                if (t.kind == Kind::bandit && t.state == WesternEngine::TargetState::active) {
                    const auto [x, y] = windowCentre(t.windowIndex);
                    model->mouseMoved(2 * x - 1, 2 * y - 1);
                    break;
                }
            model->fire(std::nullopt);
        }
        if (f % 150 == 149 && session->canReload())
            model->reload(now(), false);
        if (f == 300)
            host->resize(1200, 720);
        clock->advance(1.0 / 60);
        paints.regions.clear();
        session->tick();
        settle();
        ASSERT_NE(session->engine().phase, Phase::gameOver) << "frame " << f;
        ASSERT_FALSE(paints.regions.empty()) << "frame " << f;
        extraPaints += int(paints.regions.size()) - 1;
        QRegion painted;
        for (const QRegion& region : paints.regions)
            painted |= region;
        ++frames;
        if (pixelsOf(painted) * 2 < std::int64_t(field->width()) * field->height())
            ++small;
        crossedTitle |= model->aim().y < -0.75;
        washed |= now() < session->damageUntil();
        banner |= field->banner().has_value();
        feedback |= field->feedbackLine(now()).has_value();
        if (f % 3 == 0 || f == 300) {
            const int differing
                = differingPixels(shownPixels(*field), drawnInPlace(), field->devicePixelRatioF(), outlined());
            mostDiffering = std::max(mostDiffering, differing);
            const qreal ratio = field->devicePixelRatioF();
            if (ratio == std::floor(ratio)) {
                ASSERT_EQ(differing, 0) << "frame " << f;
            }
        }
    }
    // At a fractional ratio the picture is to look the same; how many pixels differ is reported.
    RecordProperty("most_differing_pixels", mostDiffering);
    std::printf("most differing pixels at ratio %g: %d\n", field->devicePixelRatioF(), mostDiffering);
    EXPECT_TRUE(crossedTitle && washed && banner && feedback) << crossedTitle << washed << banner << feedback;
    EXPECT_GT(small, frames * 3 / 4) << "most frames repaint less than half the picture";
    EXPECT_LE(extraPaints, 3) << "a frame asks at once for all it changes";
}
