// The cover wall: layout arithmetic, saved offset, idle drift, input while disabled, focus and clicks.
#include "Console/PimloxMosaic.h"

#include "Console/PimloxCoverCard.h"
#include "Console/PimloxCoverImage.h"
#include "Console/PimloxStyle.h"
#include "Platform/HostClock.h"
#include "Platform/ReduceMotion.h"
#include "TestSupport.h"

#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Ids and titles follow the index, so the game on a card is its index modulo n: with 8 games, card
// 9 shows g1.
std::vector<PimloxGame> games(int n)
{
    std::vector<PimloxGame> list;
    for (int i = 0; i < n; ++i) {
        PimloxGame g;
        g.id = "g" + std::to_string(i);
        g.title = "GAME " + std::to_string(i);
        g.coverName = g.id + "-cover";
        g.unlockScore = 100;
        list.push_back(g);
    }
    return list;
}

// Runs the wall on a clock that moves only when a test advances it, with reduced motion forced off
// so that the host's own setting has no effect. The callbacks record what the wall saves and
// inspects.
class MosaicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::app();
        clock = std::make_shared<FakeHostClock>(1000.0);
        HostClock::setShared(clock);
        ReduceMotion::setOverride(false);
    }
    void TearDown() override
    {
        // The wall goes first, while the fake clock is still installed; the shared settings are
        // reset after it.
        wall.reset();
        HostClock::setShared(nullptr);
        ReduceMotion::setOverride(std::nullopt);
    }

    PimloxMosaic::Description description(QPointF saved = {}, int count = 8)
    {
        PimloxMosaic::Description d;
        d.games = games(count);
        d.savedOffset = saved;
        d.saveOffset = [this](QPointF p) { saved_.push_back(p); };
        d.inspect = [this](const PimloxGame& g) {
            inspected.push_back(g.id);
            // Notes how many saves had been made when the card was inspected, which lets a test
            // prove the order of the two callbacks.
            savesAtInspect = int(saved_.size());
        };
        return d;
    }

    // Replaces any earlier wall. The layout is run by hand because a hidden widget gets no resize
    // event until it is shown.
    PimloxMosaic& make(PimloxMosaic::Description d, QSize size = { 600, 400 })
    {
        wall = std::make_unique<PimloxMosaic>(std::move(d), nullptr, &cache);
        wall->setKeyWindowCheck([this] { return keyWindow; });
        wall->resize(size);
        wall->relayout();
        return *wall;
    }

    std::shared_ptr<FakeHostClock> clock;
    // Finds no picture, so every card paints its placeholder. Declared before the wall because the
    // wall keeps using it.
    PimloxImageCache cache { [](const QString&) { return std::nullopt; } };
    std::unique_ptr<PimloxMosaic> wall;
    std::vector<QPointF> saved_;
    std::vector<std::string> inspected;
    // Stays at -1 until a card is inspected, which differs from an inspection with no save before
    // it.
    int savesAtInspect = -1;
    bool keyWindow = true;
};

} // namespace

TEST(PimloxMosaicMetrics, ColumnsItemsRowsAndCards)
{
    struct Row
    {
        double w, h;
        int columns;
        QSize item;
        int rows, needed, cards;
    };
    // Cards are 8 points apart and from the side edges: 600 points with 4 columns give (600 - 5 ×
    // 8) / 4 = 140, and fractions are dropped, so 1000 points with 5 columns give 190. The rows
    // fit the height divided by the row distance, rounded up, plus 2: 600 / 162 gives 4 + 2 = 6.
    // Columns times rows is `needed`, here 30.
    const Row table[] = {
        { 600, 400, 4, { 140, 125 }, 6, 24, 48 },
        { 1000, 600, 5, { 190, 154 }, 6, 30, 48 },
        { 1240, 560, 6, { 197, 158 }, 6, 36, 48 },
        { 1400, 900, 7, { 190, 154 }, 8, 56, 56 },
        { 1920, 1000, 10, { 183, 150 }, 9, 90, 90 },
    };
    for (const Row& r : table) {
        const auto m = PimloxMosaic::metrics(r.w, r.h);
        EXPECT_EQ(m.columns, r.columns) << r.w;
        EXPECT_EQ(m.itemSize, r.item) << r.w;
        EXPECT_EQ(m.rows, r.rows) << r.w;
        EXPECT_EQ(m.needed, r.needed) << r.w;
        // The counts fit the largest of 48, `needed` and the catalog's length: 24, 30 and 36
        // places all give 48 cards, while 56 and 90 stand as they are.
        EXPECT_EQ(PimloxMosaic::cardCount(8, m.needed), r.cards) << r.w;
    }
    // A catalog longer than the places shows every game once; an empty one shows nothing.
    EXPECT_EQ(PimloxMosaic::cardCount(60, 24), 60);
    EXPECT_EQ(PimloxMosaic::cardCount(0, 24), 0);
}

TEST_F(MosaicTest, CardsCycleThroughTheCatalogAndFollowTheSize)
{
    PimloxMosaic& w = make(description(), { 1000, 600 });
    ASSERT_EQ(w.cards().size(), 48u);
    EXPECT_EQ(w.cards()[9].id, "g1");
    EXPECT_EQ(w.itemSize(), QSize(190, 154));
    EXPECT_EQ(w.columns(), 5);
    // With 5 columns, card 6 is in the second row and second column. One step is the card plus the
    // 8-point gap, 198 across and 162 down, so it starts at (206, 170).
    EXPECT_EQ(w.card(6)->geometry(), QRect(8 + 1 * 198, 8 + 1 * 162, 190, 154));

    w.resize(1920, 1000);
    w.relayout();
    EXPECT_EQ(w.cards().size(), 90u);
    ASSERT_NE(w.card(89), nullptr);
    // 89 = 11 × 8 + 1, so the last card shows g1. The catalog may be cut off in the middle of a
    // cycle.
    EXPECT_EQ(w.card(89)->game().id, "g1");
}

TEST_F(MosaicTest, SavedOffsetIsClampedAndAppliedOnce)
{
    PimloxMosaic& w = make(description({ 0, 5000 }));
    ASSERT_TRUE(w.restored());
    // Without a range to scroll, the clamp would give 0 and the next check would prove nothing.
    ASSERT_GT(w.maxOffset(), 0);
    EXPECT_DOUBLE_EQ(w.offset(), w.maxOffset());

    // A later saved offset from the store does not move the wall.
    auto d = description({ 0, 10 });
    w.update(d);
    EXPECT_DOUBLE_EQ(w.offset(), w.maxOffset());
}

TEST_F(MosaicTest, DamagedSavedOffsetsStartAtTheTopAndNothingNonFiniteIsSaved)
{
    // NaN fails every ordered comparison, so a clamp made of comparisons alone can let it through.
    // The third value is finite but far before the start.
    for (double bad : { std::nan(""), std::numeric_limits<double>::infinity(), -1e300 }) {
        saved_.clear();
        PimloxMosaic& w = make(description({ 0, bad }));
        EXPECT_EQ(w.offset(), 0.0) << bad;
        clock->advance(10);
        // Drift and stop both work from the restored offset, so a bad value that had slipped in
        // would reach the saves here.
        w.ambientTick();
        w.stop();
        // Makes sure that the loop below has something to check.
        ASSERT_FALSE(saved_.empty());
        for (const QPointF& p : saved_)
            EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y())) << bad;
    }
}

TEST_F(MosaicTest, NothingIsRestoredOrSavedBeforeAUsableWidth)
{
    // 90 points is too narrow to lay out the wall. Stopping now must not save, or the stored 50
    // would be overwritten with a position that was never shown.
    PimloxMosaic& w = make(description({ 0, 50 }), { 90, 400 });
    EXPECT_FALSE(w.restored());
    w.stop();
    EXPECT_TRUE(saved_.empty());
}

TEST_F(MosaicTest, ResizingByOnePointChangesNothingTwoPointsRecomputes)
{
    PimloxMosaic& w = make(description({ 0, 5000 }), { 600, 400 });
    const double before = w.offset();
    w.resize(601, 401);
    w.relayout();
    EXPECT_DOUBLE_EQ(w.offset(), before);
    EXPECT_EQ(w.itemSize(), QSize(140, 125));
    // Taller by 300: the range shrinks and the offset is clamped into it.
    w.resize(600, 700);
    w.relayout();
    EXPECT_LT(w.offset(), before);
    EXPECT_DOUBLE_EQ(w.offset(), w.maxOffset());
}

TEST_F(MosaicTest, DriftMovesTurnsAtTheEndsAndWaitsAfterInteraction)
{
    PimloxMosaic& w = make(description());
    // No interaction yet: the drift runs at once.
    w.ambientTick();
    // One tick moves the wall by 0.32 points.
    EXPECT_DOUBLE_EQ(w.offset(), 0.32);
    EXPECT_EQ(w.direction(), 1);

    // Near the end it turns back.
    w.panned(PimloxMosaic::Pan::began, 0);
    // A drag moves the content with the finger, so a negative distance scrolls toward the end.
    // This one stops half a point before it.
    w.panned(PimloxMosaic::Pan::ended, -(w.maxOffset() - 0.5));
    clock->advance(5.9);
    const double atEnd = w.offset();
    w.ambientTick();
    EXPECT_DOUBLE_EQ(w.offset(), atEnd) << "waits 6 s after a drag";
    clock->advance(0.1);
    w.ambientTick();
    // Half a point from the end is close enough to turn, although a step of 0.32 would still have
    // fitted.
    EXPECT_EQ(w.direction(), -1);
    EXPECT_NEAR(w.offset(), atEnd - 0.32, 1e-9);

    // At the start it turns toward the end again.
    w.panned(PimloxMosaic::Pan::began, 0);
    // Pulls far beyond the start; the offset is held at 0, so the next step gives exactly 0.32.
    w.panned(PimloxMosaic::Pan::ended, 1e6);
    clock->advance(6);
    w.ambientTick();
    EXPECT_EQ(w.direction(), 1);
    EXPECT_DOUBLE_EQ(w.offset(), 0.32);
}

TEST_F(MosaicTest, NoDriftWithReduceMotionWithoutKeyWindowOrWhileDisabled)
{
    PimloxMosaic& w = make(description());
    ReduceMotion::setOverride(true);
    w.ambientTick();
    EXPECT_EQ(w.offset(), 0.0);
    ReduceMotion::setOverride(false);

    // The wall asks through the callback set in `make`, so changing this flag is enough and no
    // update is needed.
    keyWindow = false;
    w.ambientTick();
    EXPECT_EQ(w.offset(), 0.0);
    keyWindow = true;

    auto d = description();
    d.ambientEnabled = false;
    w.update(d);
    w.ambientTick();
    EXPECT_EQ(w.offset(), 0.0);

    d.ambientEnabled = true;
    w.update(d);
    w.ambientTick();
    // Exactly one step: the ticks that were held back do not add up and are not made up for later.
    EXPECT_DOUBLE_EQ(w.offset(), 0.32);
}

TEST_F(MosaicTest, CopiesOfACardShareOnePictureAndEveryChangeShowsOnEachCopy)
{
    auto d = description();
    for (PimloxGame& g : d.games)
        g.title = "SHARED " + g.id; // titles that no other test paints
    PimloxMosaic& w = make(d);
    QImage shot(w.size(), QImage::Format_ARGB32_Premultiplied);
    // Paints the wall and returns the running total of card pictures made. That total is shared by
    // all cards in the process, so the checks compare differences and not absolute values.
    auto paint = [&] {
        shot.fill(Qt::black);
        w.render(&shot);
        return PimloxCoverCard::picturesMade();
    };
    // Card 1 and its copy card 9 show game g1; a point on their top border, and card 2's.
    auto border = [&](int index) { return w.card(index)->mapTo(&w, QPoint(w.itemSize().width() / 2, 1)); };

    const int start = PimloxCoverCard::picturesMade();
    const int first = paint();
    EXPECT_EQ(first - start, 8) << "48 cards of 8 games: one picture per game";
    // Ten steps of 0.32 make 3.2 points, enough to move the cards by whole points.
    for (int i = 0; i < 10; ++i)
        w.ambientTick();
    ASSERT_GE(w.offset(), 3.0);
    EXPECT_EQ(paint(), first) << "a drift repaints the wall from the pictures";
    const QRgb locked = PimloxCoverCard::border(PimloxProgress {}, false).colour.rgb();
    EXPECT_EQ(shot.pixel(border(1)), locked);

    // Progress is given for g1 alone, so the other seven games keep the pictures they have.
    PimloxProgress unlocked;
    unlocked.hasPlayed = true;
    unlocked.bestScore = 3400;
    unlocked.isUnlocked = true;
    d.progress["g1"] = unlocked;
    w.update(d);
    EXPECT_EQ(paint(), first + 1) << "only the changed game is painted again";
    EXPECT_EQ(shot.pixel(border(1)), PimloxStyle::yellow().rgb());
    EXPECT_EQ(shot.pixel(border(9)), PimloxStyle::yellow().rgb());
    EXPECT_EQ(shot.pixel(border(2)), locked);

    w.card(1)->setHovered(true);
    EXPECT_EQ(paint(), first + 2);
    // The hovered card needs a picture of its own, which is the one extra counted above. Its copy
    // goes on using the shared one.
    EXPECT_EQ(shot.pixel(border(1)), PimloxStyle::cyan().rgb()) << "the hover ring";
    EXPECT_EQ(shot.pixel(border(9)), PimloxStyle::yellow().rgb()) << "only on the hovered copy";
    w.card(1)->setHovered(false);
    EXPECT_EQ(paint(), first + 2) << "back to the shared picture";
    EXPECT_EQ(shot.pixel(border(1)), PimloxStyle::yellow().rgb());

    // The same wall at twice the pixel density gets pictures of its own, as sharp as the painting.
    QImage sharp(w.size() * 2, QImage::Format_ARGB32_Premultiplied);
    sharp.setDevicePixelRatio(2);
    sharp.fill(Qt::black);
    w.render(&sharp);
    // All eight games are painted again for the new density. The 2 are the unlocked picture and
    // the hover picture from before.
    EXPECT_EQ(PimloxCoverCard::picturesMade(), first + 2 + 8);
    // `border` gives a point one below the card's top edge, which is 2 device pixels at this
    // density. Going back up by 2 reaches the very first row.
    const QPoint edge = border(9) * 2;
    EXPECT_EQ(sharp.pixel(edge.x(), edge.y() - 2), PimloxStyle::yellow().rgb()) << "the border's first device row";
}

TEST_F(MosaicTest, AtAFractionalScaleTheDriftCopiesCardsThatLandBetweenDevicePixels)
{
    // 604 points wide: 141 x 125-point cards, so at 1.5 the second column and every other row begin
    // half way into a device pixel, and every card ends half way into one across or down.
    PimloxMosaic& w = make(description(), { 604, 400 });
    ASSERT_EQ(w.itemSize(), QSize(141, 125));
    QImage shot(w.size() * 1.5, QImage::Format_ARGB32_Premultiplied);
    shot.setDevicePixelRatio(1.5);
    auto paint = [&] {
        shot.fill(Qt::black);
        w.render(&shot);
    };
    // Steps the drift until the wall shows the next whole point.
    auto step = [&] {
        const long shown = std::lround(w.offset());
        for (int tick = 0; tick < 8 && std::lround(w.offset()) == shown; ++tick)
            w.ambientTick();
    };
    const QRgb grey = PimloxCoverCard::border(PimloxProgress {}, false).colour.rgb();
    // Card 5 (second column, second row) begins at (157, 141 - offset): in device pixels at 1.5 its
    // 3-pixel border runs from x 235.5 and from y 211.5 - 1.5 × offset to x 447 and y 399 - 1.5 ×
    // offset.
    auto checkBorder = [&](int offset) {
        SCOPED_TRACE(offset);
        // Pixel 3 is 2 points from the left, inside the 8-point margin, so no card gets there at
        // any of the offsets used.
        const QRgb gap = shot.pixel(3, 3); // what the wall stands on, around every card
        ASSERT_NE(gap, grey);
        ASSERT_EQ(w.card(5)->mapTo(&w, QPoint()), QPoint(157, 141 - offset));
        // The first row that the card covers fully. At offset 0 it is 212, with 399 as the first
        // row below the card; at offset 1 the top falls exactly on 210 and the row below is 398.
        const int top = int(std::ceil(211.5 - 1.5 * offset));
        const int bottom = int(399 - 1.5 * offset + 0.5); // the first row below the card
        EXPECT_EQ(shot.pixel(341, top), grey);
        EXPECT_EQ(shot.pixel(341, top + 1), grey);
        EXPECT_EQ(shot.pixel(341, top - 2), gap);
        EXPECT_EQ(shot.pixel(341, bottom - 2), grey);
        EXPECT_EQ(shot.pixel(341, bottom + 1), gap);
        // Pixel column 235 is only half covered, so the checks take 234 outside and 236 inside and
        // leave it out. Row 301 stays between the card's top and bottom borders at offsets 0 to 6.
        EXPECT_EQ(shot.pixel(236, 301), grey);
        EXPECT_EQ(shot.pixel(237, 301), grey);
        EXPECT_EQ(shot.pixel(234, 301), gap);
        EXPECT_EQ(shot.pixel(446, 301), grey);
        EXPECT_EQ(shot.pixel(447, 301), gap);
    };

    // The first frames make the pictures, one for each place between device pixels a card lands on.
    paint();
    checkBorder(0);
    // One point is 1.5 device pixels, so odd and even offsets place a card differently. Painting
    // at 0 and at 1 covers both, and the later moves can reuse those pictures.
    step();
    paint();
    checkBorder(1);
    const int painted = PimloxCoverCard::cardsPainted();
    for (int move = 2; move <= 6; ++move) {
        step();
        paint();
        ASSERT_EQ(std::lround(w.offset()), move);
        checkBorder(move);
    }
    EXPECT_EQ(PimloxCoverCard::cardsPainted(), painted) << "a drift step paints no card from scratch";
}

TEST_F(MosaicTest, WhileDisabledWheelDragAndClicksDoNothing)
{
    auto d = description();
    d.ambientEnabled = false;
    PimloxMosaic& w = make(d);
    w.show();
    // One wheel notch downward, given as an angle without a pixel distance.
    QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.scrollView(), &wheel);
    EXPECT_EQ(w.offset(), 0.0);
    w.panned(PimloxMosaic::Pan::began, 0);
    w.panned(PimloxMosaic::Pan::ended, -100);
    EXPECT_EQ(w.offset(), 0.0);
    // The click goes straight to the card, so the wall's disabled state has to stop it there too.
    w.card(0)->click();
    EXPECT_TRUE(inspected.empty());

    // Enabled, the same wheel scrolls and counts as an interaction.
    d.ambientEnabled = true;
    w.update(d);
    QCoreApplication::sendEvent(w.scrollView(), &wheel);
    EXPECT_GT(w.offset(), 0.0);
    // The fake clock stands still, so the time of the interaction can be compared exactly.
    EXPECT_EQ(w.lastInteraction(), clock->now());
}

TEST_F(MosaicTest, DisablingTakesTheKeyboardFocusAwayFromTheWall)
{
    PimloxMosaic& w = make(description());
    w.show();
    w.activateWindow();
    w.scrollView()->setFocus();
    // A window becomes active through the event loop, so the focus may arrive some turns after it
    // was asked for.
    ASSERT_TRUE(testsupport::spinUntil([&] { return w.scrollView()->hasFocus(); }));
    auto d = description();
    d.ambientEnabled = false;
    w.update(d);
    EXPECT_FALSE(w.scrollView()->hasFocus());
}

TEST_F(MosaicTest, ScrollingSavesAtMostTwiceASecondAndADragSavesOnRelease)
{
    PimloxMosaic& w = make(description());
    // The restore itself was saved just now.
    clock->advance(1);
    saved_.clear();
    // The moves fall at 0, 0.1 and so on up to 0.9 seconds. With saves at 0 and just past the half
    // second, a third would not be due before the loop ends.
    for (int i = 0; i < 10; ++i) {
        w.scrollView()->scrollBy(5);
        clock->advance(0.1);
    }
    // Saves at the first move, then once more after more than half a second.
    EXPECT_EQ(saved_.size(), 2u);

    saved_.clear();
    w.panned(PimloxMosaic::Pan::began, 0);
    w.panned(PimloxMosaic::Pan::changed, -10);
    // Whether the move in the middle of the drag saves is left open; the release must add exactly
    // one save.
    const std::size_t beforeRelease = saved_.size();
    w.panned(PimloxMosaic::Pan::ended, -20);
    ASSERT_EQ(saved_.size(), beforeRelease + 1);
    EXPECT_DOUBLE_EQ(saved_.back().y(), w.offset());
}

TEST_F(MosaicTest, NearestCopyPrefersTheCloserRowAndTiesKeepTheLowerIndex)
{
    PimloxMosaic& w = make(description());
    ASSERT_EQ(w.columns(), 4);
    // Middle of the visible area on row 3 (rows are 133 points apart).
    w.panned(PimloxMosaic::Pan::began, 0);
    // The wall starts at 0, so this drag leads to offset 217. The middle of the 400-point view is
    // then at 417, inside row 3, which begins at 8 + 3 × 133 = 407.
    w.panned(PimloxMosaic::Pan::ended, -(8 + 3 * 133 + 10 - 200.0));
    // With 4 columns, the copies of g3 at 11 and 19 are in rows 2 and 4, both one row away from
    // the middle, so 11 wins.
    EXPECT_EQ(w.nearestIndex("g3"), 11);
    EXPECT_EQ(w.nearestIndex("g4"), 12) << "on the middle row itself";
    EXPECT_EQ(w.nearestIndex("g0"), 8) << "rows 2 and 4 tie: the lower index";
    EXPECT_EQ(w.nearestIndex("nope"), std::nullopt);
}

TEST_F(MosaicTest, FocusTokensCentreTheNearestCopyOnceEach)
{
    PimloxMosaic& w = make(description(), { 600, 400 });
    auto d = description();
    // Highlight and focus are separate requests: the first marks a card, the second scrolls to it
    // when its token is new.
    d.highlightedID = "g5";
    d.focusID = "g5";
    d.focusToken = 1;
    saved_.clear();
    w.update(d);
    ASSERT_TRUE(w.highlightedIndex().has_value());
    EXPECT_TRUE(w.card(*w.highlightedIndex())->highlighted());
    const int index = *w.nearestIndex("g5");
    // The nearest copy is card 5 in row 1, with its centre at 8 + 133 + 62.5 = 203.5. Half the
    // view is 200, so the offset should be about 3.5; the tolerance leaves room for rounding.
    const double centre = 8 + (index / 4) * 133 + 125 / 2.0;
    EXPECT_NEAR(w.offset() + 200, centre, 0.5);
    EXPECT_FALSE(saved_.empty());

    // The same token again does nothing.
    w.panned(PimloxMosaic::Pan::began, 0);
    // Drags the wall away from the focused card, so that centring it a second time would show as a
    // change.
    w.panned(PimloxMosaic::Pan::ended, 50);
    const double moved = w.offset();
    w.update(d);
    EXPECT_EQ(w.offset(), moved);
    // A new token without a focus id is not consumed.
    d.focusID.reset();
    d.focusToken = 2;
    w.update(d);
    EXPECT_EQ(w.offset(), moved);
    // The token is still 2, and it works now because the update without an id did not use it up.
    d.focusID = "g5";
    w.update(d);
    EXPECT_NE(w.offset(), moved);
}

TEST_F(MosaicTest, AHighlightGivenAtCreationShowsAtTheFirstLayout)
{
    auto d = description();
    d.highlightedID = "g2";
    // The highlight arrives with the constructor, before the wall has a size. It has to be kept
    // until the first layout makes the cards.
    PimloxMosaic& w = make(d);
    ASSERT_TRUE(w.highlightedIndex().has_value());
    EXPECT_EQ(w.cards()[std::size_t(*w.highlightedIndex())].id, "g2");
    EXPECT_TRUE(w.card(*w.highlightedIndex())->highlighted());
}

TEST_F(MosaicTest, ClickingACardSavesThePositionBeforeInspecting)
{
    PimloxMosaic& w = make(description());
    w.scrollView()->scrollBy(30);
    // Scrolling saves as well, so the list is emptied to leave only what the click adds.
    saved_.clear();
    clock->advance(1);
    w.card(2)->click();
    ASSERT_EQ(inspected, std::vector<std::string> { "g2" });
    // One save was already recorded when the inspection came, so the position is stored before the
    // console can react to the click.
    EXPECT_EQ(savesAtInspect, 1);
    EXPECT_DOUBLE_EQ(saved_.back().y(), 30);
}

TEST_F(MosaicTest, StopSavesAndStopsTheTimer)
{
    PimloxMosaic& w = make(description({ 0, 40 }));
    EXPECT_TRUE(w.timerActive());
    // Drops the save made by the restore, so that the one counted below comes from `stop`.
    saved_.clear();
    w.stop();
    EXPECT_FALSE(w.timerActive());
    ASSERT_EQ(saved_.size(), 1u);
    EXPECT_EQ(saved_[0], QPointF(0, 40));
}

TEST_F(MosaicTest, EmptyCatalogGivesAnEmptyWall)
{
    PimloxMosaic& w = make(description({}, 0));
    EXPECT_TRUE(w.cards().empty());
    // Focus and highlight both name a game that has no card. Neither may pick an index, and the
    // tick finds no range to move in.
    auto d = description({}, 0);
    d.focusID = "g1";
    d.focusToken = 3;
    d.highlightedID = "g1";
    w.update(d);
    EXPECT_FALSE(w.highlightedIndex().has_value());
    w.ambientTick();
    EXPECT_EQ(w.offset(), 0.0);
}

TEST_F(MosaicTest, TheTimerDrivesTheDriftFromTheEventLoop)
{
    PimloxMosaic& w = make(description());
    w.show();
    // No tick is called by hand here, so movement proves that the wall's own timer runs. The fake
    // clock can stand still because the drift waits only after an interaction.
    ASSERT_TRUE(testsupport::spinUntil([&] { return w.offset() > 0; }));
}
