// Cover card and game card: texts and looks by state, actions, and drawing without pictures.
// With PIMLOX_LOOKS_DIR set, the widgets are also written there as PNGs for a visual check.
#include "Console/PimloxCoverCard.h"
#include "Console/PimloxCoverImage.h"
#include "Console/PimloxGameCard.h"
#include "Console/PimloxMosaic.h"
#include "Console/PimloxStore.h"
#include "Console/PimloxStyle.h"
#include "Controller/ControllerModel.h"
#include "Platform/ReduceMotion.h"
#include "Platform/UserDefaults.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The id, title and default threshold of 1500 reappear in the expected texts below, so changing
// them here breaks those strings. Tests vary the threshold to reach the zero and negative cases.
PimloxGame mini(std::int64_t unlock = 1500)
{
    PimloxGame g;
    g.id = "rally";
    g.title = "RALLY";
    g.coverName = "rally-cover";
    g.unlockScore = unlock;
    g.entryPoint = ArcadeGame::mini;
    g.tagline = "Find the gap.";
    g.instructions = "Steer.";
    return g;
}

// The three values are independent: nothing here derives the unlocked flag from the score, so a
// test can describe a locked game whose best is far past its threshold.
PimloxProgress progress(bool played, std::int64_t best, bool unlocked)
{
    PimloxProgress p;
    p.hasPlayed = played;
    p.bestScore = best;
    p.isUnlocked = unlocked;
    return p;
}

void snapshot(QWidget& widget, const QString& name)
{
    // Does nothing unless the variable is set, so ordinary runs write no files. The directory must
    // already exist, because saving a pixmap does not create it.
    const QByteArray dir = qgetenv("PIMLOX_LOOKS_DIR");
    if (dir.isEmpty())
        return;
    widget.grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

class CardsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt needs its application object before any widget is constructed, so this comes before
        // everything else in the fixture.
        testsupport::app();
        // The expected footers group digits with commas, as in "1,500". Fixing the locale keeps
        // them independent of the machine's settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

// Gathers label texts, then button texts, then the accessible names of other widgets, so text that
// a custom widget paints itself can be found if it is named. Visibility is asked relative to the
// root because the tests never show their widgets; isVisible() would be false for all of them.
QStringList visibleTexts(QWidget& root)
{
    QStringList texts;
    for (QLabel* label : root.findChildren<QLabel*>())
        if (label->isVisibleTo(&root))
            texts << label->text();
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&root) && !button->text().isEmpty())
            texts << button->text();
    for (QWidget* w : root.findChildren<QWidget*>())
        if (w->isVisibleTo(&root) && !w->accessibleName().isEmpty() && !qobject_cast<QLabel*>(w)
            && !qobject_cast<QAbstractButton*>(w))
            texts << w->accessibleName();
    return texts;
}

// Matches the exact text and returns null for a button that is absent or hidden, which the tests
// read as "not offered". A disabled button is still returned, so its enabled state needs its own
// check.
QAbstractButton* button(QWidget& root, const QString& text)
{
    for (QAbstractButton* b : root.findChildren<QAbstractButton*>())
        if (b->text() == text && b->isVisibleTo(&root))
            return b;
    return nullptr;
}

} // namespace

TEST_F(CardsTest, CoverCardFooterBorderAndLabelsByState)
{
    const PimloxGame game = mini();
    struct Case
    {
        PimloxProgress progress;
        bool highlighted;
        QString footer;
        QColor border;
        double width;
        QString accessibility;
        QString help;
    };
    // The rows cover a game never played, played but locked, unlocked, and unlocked while
    // highlighted. The last two differ only in the border: highlighting turns yellow at width 3
    // into white at width 4 and leaves the texts alone. Footers group their digits, while the
    // accessibility labels keep plain numbers such as 1500.
    const Case cases[] = {
        { progress(false, 0, false), false, "1,500 PTS TO UNLOCK", QColor::fromRgbF(0.38f, 0.38f, 0.38f), 2,
            "RALLY, locked, 0 of 1500 points", "Inspect RALLY. Discover it with PLAY." },
        { progress(true, 750, false), false, "BEST 750 / 1,500", QColor::fromRgbF(0.38f, 0.38f, 0.38f), 2,
            "RALLY, locked, 750 of 1500 points", "Inspect RALLY. Discover it with PLAY." },
        { progress(true, 3400, true), false, "UNLOCKED | BEST 3,400", PimloxStyle::yellow(), 3,
            "RALLY, unlocked, best 3400", "Play RALLY" },
        { progress(true, 3400, true), true, "UNLOCKED | BEST 3,400", Qt::white, 4, "RALLY, unlocked, best 3400",
            "Play RALLY" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PimloxCoverCard::footerText(game, c.progress), c.footer);
        const auto border = PimloxCoverCard::border(c.progress, c.highlighted);
        EXPECT_EQ(border.colour, c.border) << c.footer.toStdString();
        EXPECT_EQ(border.width, c.width);
        EXPECT_EQ(PimloxCoverCard::accessibilityLabel(game, c.progress), c.accessibility);
        EXPECT_EQ(PimloxCoverCard::helpText(game, c.progress), c.help);
    }
    // 750 of 1500 is one half, so a 48-unit bar is filled to 24.
    EXPECT_DOUBLE_EQ(PimloxCoverCard::progressFraction(game, progress(true, 750, false)) * 48, 24);
    // With a threshold of zero or below there is no meaningful ratio. The fraction must still be a
    // plain 0 or 1: 1 for a best of 1, and 0 for a best of 0 on the next line.
    EXPECT_DOUBLE_EQ(PimloxCoverCard::progressFraction(mini(0), progress(true, 1, false)), 1);
    EXPECT_DOUBLE_EQ(PimloxCoverCard::progressFraction(mini(-5), progress(true, 0, false)), 0);
    // 99999 / 1500 is about 66.7, which has to be capped at a full bar.
    EXPECT_DOUBLE_EQ(PimloxCoverCard::progressFraction(game, progress(true, 99999, false)), 1);
    EXPECT_EQ(PimloxCoverCard::coverHeight(150), 108);
    // 150 gives 108, which is 42 less, but the same subtraction from 80 would give 38. The
    // expected 44 shows that the height is not just a fixed deduction.
    EXPECT_EQ(PimloxCoverCard::coverHeight(80), 44);
    EXPECT_EQ(PimloxCoverCard::stripHeight, 41);
}

TEST_F(CardsTest, CoverCardDrawsItsBorderHoverRingAndClicks)
{
    // The loader finds no picture, so the pixels tested below depend only on what the card paints
    // itself. The cache is declared before the card that receives its address, and is therefore
    // destroyed after it.
    PimloxImageCache none([](const QString&) { return std::nullopt; });
    int clicks = 0;
    PimloxCoverCard card(mini(), progress(true, 3400, true), false, [&] { ++clicks; }, nullptr, &none);
    card.resize(190, 154);
    QImage shot = card.grab().toImage();
    // x = 95 is the middle of the 190-wide card, away from the corners. Row 2 is the innermost row
    // of the 3-wide yellow border, which covers rows 0 to 2.
    EXPECT_EQ(shot.pixel(95, 2), PimloxStyle::yellow().rgb());
    card.setHovered(true);
    shot = card.grab().toImage();
    EXPECT_EQ(shot.pixel(95, 1), PimloxStyle::cyan().rgb());
    EXPECT_EQ(shot.pixel(95, 2), PimloxStyle::yellow().rgb()) << "the ring lies inside the state border";
    // Highlighted: white border, and the hover ring gives way.
    card.setCard(mini(), progress(true, 3400, true), true);
    EXPECT_TRUE(card.hovered()) << "same game, same card";
    shot = card.grab().toImage();
    EXPECT_EQ(shot.pixel(95, 1), QColor(Qt::white).rgb()) << "no hover ring on a highlighted card";
    // Row 3 belongs to the border only at width 4, so this tells the highlighted border from the
    // 3-wide one.
    EXPECT_EQ(shot.pixel(95, 3), QColor(Qt::white).rgb());
    EXPECT_EQ(shot.pixel(10, 6), PimloxStyle::yellow().rgb()) << "the PICKING badge";
    snapshot(card, "cover-card-picking");
    // Another game is a new card: hover starts over.
    PimloxGame other = mini();
    // Only the id changes, which is enough for the card to count as a different game and drop its
    // hover state.
    other.id = "tennis";
    card.setCard(other, progress(false, 0, false), false);
    EXPECT_FALSE(card.hovered());
    // The callback given to the constructor must survive both setCard calls, and a locked card
    // must still react to a click.
    card.click();
    EXPECT_EQ(clicks, 1);
}

TEST_F(CardsTest, CardsDrawWithMissingPicturesInEveryState)
{
    PimloxImageCache none([](const QString&) { return std::nullopt; });
    int n = 0;
    for (const PimloxGame& game : PimloxGame::catalog())
        for (const auto& p : { progress(false, 0, false), progress(true, 10, false), progress(true, 99, true) }) {
            // Highlighting every fifth card against three progress states makes it wander through
            // them: card 0 has the first state, card 5 the third and card 10 the second.
            PimloxCoverCard card(game, p, n % 5 == 0, {}, nullptr, &none);
            // The small and empty sizes leave no room for the normal layout, so painting has to
            // cope with rectangles that shrink to nothing.
            for (QSize size : { QSize(190, 154), QSize(40, 30), QSize(0, 0) }) {
                card.resize(size);
                card.grab();
            }
            ++n;
        }
    // No pixel is compared; the test passes if every grab returns without crashing.
    SUCCEED();
}

namespace {

// Runs the game card against a real store whose settings live in a temporary directory, so each
// test starts with no progress and no pending game. Tests move the store through its own calls,
// then build or refresh a card and read its visible texts.
class GameCardTest : public CardsTest
{
protected:
    void SetUp() override
    {
        CardsTest::SetUp();
        // The store is constructed from *defaults, so the settings object has to exist first.
        defaults = std::make_unique<UserDefaults>(dir.filePath("defaults.ini"));
        store = std::make_unique<PimloxStore>(*defaults, PimloxGame::catalog());
    }
    std::unique_ptr<PimloxGameCard> card(const std::string& id, bool briefing)
    {
        const auto game = store->game(id);
        EXPECT_TRUE(game.has_value());
        // The optional pending game selects the card's mode: with one it is a briefing, with
        // nullopt an inspection of the game.
        return std::make_unique<PimloxGameCard>(
            *store, controller, *game, briefing ? store->pending() : std::nullopt, nullptr, &none);
    }
    // Plays a drawn game to a score so its progress is known.
    void record(const std::string& id, std::int64_t score)
    {
        ASSERT_TRUE(store->game(id));
        // Unlock by direct play needs an unlocked game; use the draw loop instead.
        for (int i = 0; i < 200 && (!store->pending() || store->pending()->gameID != id); ++i) {
            // Another game that was drawn is played through with 0 points, and the next turn draws
            // again. One draw and its disposal take two turns, so 200 turns allow about 100 draws.
            // The games passed on the way are finished too, so they do not stay untouched in the
            // store.
            if (store->pending()) {
                store->markStarted();
                store->finish(0);
                store->dismissResult();
            } else
                store->beginRandom();
        }
        ASSERT_TRUE(store->pending());
        store->markStarted();
        store->finish(score);
        store->dismissResult();
    }

    // Members are destroyed in reverse order: the store goes before the settings it was built on,
    // and the directory is removed last. Keep this order when adding members.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<PimloxStore> store;
    ControllerModel controller;
    PimloxImageCache none { [](const QString&) { return std::nullopt; } };
};

} // namespace

TEST_F(GameCardTest, InspectLockedAndUnlockedGames)
{
    auto locked = card("rally", false);
    QStringList texts = visibleTexts(*locked);
    EXPECT_TRUE(texts.contains("GAME FILE"));
    EXPECT_TRUE(texts.contains("\u2014")) << "never played";
    EXPECT_TRUE(texts.contains("UNLOCK AT"));
    EXPECT_TRUE(texts.contains("250 PTS"));
    EXPECT_TRUE(texts.contains("Discover this game through PLAY to unlock it."));
    EXPECT_TRUE(texts.contains("LOCKED \u00B7 DRAW IT WITH PLAY"));
    EXPECT_EQ(button(*locked, "PLAY THIS GAME"), nullptr);
    // The cover's shape depends on the game: this one is wide, while the ducks cover on the next
    // line has the same width but is 370 tall.
    EXPECT_EQ(locked->cover()->size(), QSize(245, 165));
    EXPECT_EQ(card("ducks", false)->cover()->size(), QSize(245, 370));

    // 300 is above the 250 points shown on the locked card, so this run unlocks the game.
    record("rally", 300);
    auto unlocked = card("rally", false);
    texts = visibleTexts(*unlocked);
    EXPECT_TRUE(texts.contains("300"));
    EXPECT_TRUE(texts.contains("STATUS"));
    EXPECT_TRUE(texts.contains("UNLOCKED"));
    EXPECT_FALSE(texts.contains("Finish your pending game first."));
    ASSERT_NE(button(*unlocked, "PLAY THIS GAME"), nullptr);
    EXPECT_TRUE(button(*unlocked, "PLAY THIS GAME")->isEnabled());
    snapshot(*unlocked, "game-card-inspect-unlocked");

    // While another game is pending: disabled, with the note; a locked game shows no note.
    ASSERT_TRUE(store->beginRandom());
    // The store changed after the card was built, so the test asks the card to read it again
    // before checking the button.
    unlocked->refresh();
    EXPECT_FALSE(button(*unlocked, "PLAY THIS GAME")->isEnabled());
    EXPECT_TRUE(visibleTexts(*unlocked).contains("Finish your pending game first."));
    auto lockedNow = card("hoops", false);
    EXPECT_FALSE(visibleTexts(*lockedNow).contains("Finish your pending game first."));
}

TEST_F(GameCardTest, PlayedWithZeroShowsZeroAndThePlayButtonBeginsTheBriefing)
{
    record("tennis", 0);
    auto c = card("tennis", false);
    // A score of zero must read as "0", not as the dash of a game never played; the played flag
    // makes the difference, not the score.
    EXPECT_TRUE(visibleTexts(*c).contains("0"));
    record("tennis", 500);
    // The same card must pick up the new score and offer the play button, which the click below
    // relies on.
    c->refresh();
    int begun = 0;
    c->onDirectBegun = [&] { ++begun; };
    button(*c, "PLAY THIS GAME")->click();
    EXPECT_EQ(begun, 1);
    // A direct start goes through the same pending slot as a random draw, so the chosen game must
    // now be waiting there.
    ASSERT_TRUE(store->pending());
    EXPECT_EQ(store->pending()->gameID, "tennis");
}

TEST_F(GameCardTest, BriefingTextsSetupRowAndLaunch)
{
    ASSERT_TRUE(store->beginRandom());
    const std::string id = store->pending()->gameID;
    auto c = card(id, true);
    QStringList texts = visibleTexts(*c);
    EXPECT_TRUE(texts.contains("YOUR NEXT GAME"));
    EXPECT_TRUE(texts.contains("Finish this game to draw again. Locked games cannot be skipped."));
    EXPECT_EQ(button(*c, "SKIP"), nullptr) << "locked games cannot be skipped";
    // Aiming not ready: the setup row shows and START is disabled.
    ASSERT_FALSE(controller.canAim());
    EXPECT_NE(button(*c, "SET UP AIRPOD"), nullptr);
    EXPECT_FALSE(button(*c, "START GAME")->isEnabled());
    // Calls the launch directly, past the disabled button. The method must make its own readiness
    // check, so the pending game stays in the selected stage.
    c->launchPending();
    EXPECT_EQ(store->pending()->stage, PimloxPending::Stage::selected);
    snapshot(*c, "game-card-briefing-not-ready");

    int setups = 0;
    c->onSetupController = [&] { ++setups; };
    button(*c, "SET UP AIRPOD")->click();
    EXPECT_EQ(setups, 1);
    button(*c, "USE MOUSE")->click();
    EXPECT_TRUE(controller.mouseMode());
    // There is no refresh() between the click and this check: the card has to follow the
    // controller's change by itself, dropping the setup row and enabling START.
    EXPECT_EQ(button(*c, "SET UP AIRPOD"), nullptr);
    ASSERT_TRUE(button(*c, "START GAME")->isEnabled());

    std::optional<PimloxPending> started;
    // The pending game arrives by reference, so it is copied for the checks made after the click
    // returns.
    c->onRunStarted = [&](const PimloxPending& p) { started = p; };
    button(*c, "START GAME")->click();
    ASSERT_TRUE(started);
    EXPECT_EQ(started->stage, PimloxPending::Stage::playing);
    texts = visibleTexts(*c);
    EXPECT_TRUE(texts.contains("PENDING GAME"));
    EXPECT_TRUE(texts.contains("RESUME GAME"));
    snapshot(*c, "game-card-briefing-playing");
}

TEST_F(GameCardTest, AnUnlockedDrawCanBeSkippedButNotOnceStarted)
{
    record("rally", 300);
    controller.setMouseMode(true);
    for (int i = 0; i < 500 && (!store->pending() || store->pending()->gameID != "rally"); ++i) {
        // Same draw loop as in record(), but it stops while the wanted game is still pending,
        // since the briefing needs it undecided.
        if (store->pending()) {
            store->markStarted();
            store->finish(0);
            store->dismissResult();
        } else {
            store->beginRandom();
        }
    }
    ASSERT_EQ(store->pending()->gameID, "rally");
    auto c = card("rally", true);
    ASSERT_NE(button(*c, "SKIP"), nullptr);
    EXPECT_FALSE(visibleTexts(*c).contains("Finish this game to draw again. Locked games cannot be skipped."));
    std::optional<std::string> drawn;
    c->onSkipDrawn = [&](const PimloxGame& g) { drawn = g.id; };
    button(*c, "SKIP")->click();
    ASSERT_TRUE(drawn);
    // The game passed to the callback and the one now pending in the store must agree, or the next
    // briefing would show the wrong game.
    EXPECT_EQ(store->pending()->gameID, *drawn);

    store->markStarted();
    // Skipping replaced the pending game, so the new card takes its id from the store. It is built
    // after markStarted() so that it receives the started stage.
    auto started = card(store->pending()->gameID, true);
    EXPECT_EQ(button(*started, "SKIP"), nullptr);
}

TEST_F(GameCardTest, CloseAndTheUnavailablePanel)
{
    auto c = card("ducks", false);
    int closes = 0;
    c->onClose = [&] { ++closes; };
    // The close button is found by its tooltip. Every match is clicked, so a count of one also
    // proves that just one button carries it.
    for (QAbstractButton* b : c->findChildren<QAbstractButton*>())
        if (b->toolTip() == "Back to arcade")
            b->click();
    EXPECT_EQ(closes, 1);

    PimloxUnavailablePending panel;
    int backs = 0;
    panel.onBack = [&] { ++backs; };
    EXPECT_TRUE(visibleTexts(panel).contains("GAME TEMPORARILY UNAVAILABLE"));
    EXPECT_TRUE(
        visibleTexts(panel).contains("Your pending game is saved. Restore its catalog entry to continue."));
    button(panel, "BACK TO ARCADE")->click();
    EXPECT_EQ(backs, 1);
    // The panel is never shown or given a size, so it is fitted to its contents before the picture
    // is taken.
    panel.adjustSize();
    snapshot(panel, "unavailable-pending");
}

TEST_F(GameCardTest, WallAndCardsWithTheBundledCovers)
{
    if (qgetenv("PIMLOX_LOOKS_DIR").isEmpty())
        GTEST_SKIP() << "only writes pictures";
    // The override lasts beyond this test, so it is cleared at the end. The skip above returns
    // before it is set and leaves nothing to undo.
    ReduceMotion::setOverride(true);
    record("rally", 300);
    record("hoops", 120);
    PimloxMosaic::Description d;
    d.games = store->catalog();
    d.progress = store->progressData();
    d.highlightedID = "tennis";
    PimloxMosaic wall(d);
    wall.resize(1280, 760);
    wall.relayout();
    wall.update(d);
    // Covers arrive while the event loop runs, so the wall is not captured until the cards at
    // indexes 0 and 7 have their pictures.
    testsupport::spinUntil([&] { return wall.card(0)->cover().image().has_value() && wall.card(7)->cover().image(); });
    testsupport::spinFor(200);
    snapshot(wall, "wall-1280x760");
    for (const char* id : { "ducks", "western", "hoops" }) {
        // No image cache is passed here, unlike in the fixture's card(), whose cache never finds a
        // picture; this card has to show its real cover.
        auto c = std::make_unique<PimloxGameCard>(*store, controller, *store->game(id), std::nullopt);
        testsupport::spinUntil([&] { return c->cover()->source().image().has_value(); });
        snapshot(*c, QString("game-card-%1").arg(id));
    }
    ReduceMotion::setOverride(std::nullopt);
}
