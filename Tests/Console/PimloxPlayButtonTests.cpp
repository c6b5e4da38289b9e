// The pixel play button's shapes, bitmap word and hit area, and the result card's texts and bar.
#include "Console/PimloxPlayButton.h"
#include "Console/PimloxResultCard.h"

#include "Platform/ReduceMotion.h"
#include "TestSupport.h"

#include <QGraphicsEffect>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPalette>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// Checks the play button's drawing helpers, which are static and need no window, then the button
// and the result card as live widgets. The geometry tests pass a rectangle or word in and probe
// the returned layout or path with points. The widget tests create the test application first,
// since a QWidget cannot exist without one. The card tests build their input with result() and
// ducks(), then read the labels, bar and celebration state back through parts(). The headline test
// also sets the default locale and the reduced motion override, which are shared by the whole
// process.
TEST(PimloxPlayButtonTests, WordsLayOutOnTheirCellGrid)
{
    struct Case
    {
        const char* text;
        QSizeF frame;
        int columns, cell, left, top;
    };
    for (const Case& c :
        { Case { "PLAY", { 184, 62 }, 23, 8, 0, 3 }, Case { "CONTINUE", { 202, 62 }, 47, 4, 7, 17 } }) {
        SCOPED_TRACE(c.text);
        // Four letters take 23 columns and eight take 47, five for each letter and one between
        // neighbours. PLAY at cell 8 fills 23 * 8 = 184, so left is 0. CONTINUE at cell 4 is 188
        // wide, which leaves (202 - 188) / 2 = 7. The tops fit seven rows: (62 - 56) / 2 = 3 and
        // (62 - 28) / 2 = 17.
        const auto layout = PimloxPixelWord::layout(QString::fromLatin1(c.text), c.frame);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->columns, c.columns);
        EXPECT_EQ(layout->cell, c.cell);
        EXPECT_EQ(layout->left, c.left);
        EXPECT_EQ(layout->top, c.top);
    }
    // A letter outside the table, or nothing at all, falls back to text.
    EXPECT_FALSE(PimloxPixelWord::layout(QStringLiteral("PLAYB"), { 184, 62 }));
    EXPECT_FALSE(PimloxPixelWord::layout(QStringLiteral("PLAY1"), { 184, 62 }));
    EXPECT_FALSE(PimloxPixelWord::layout(QString(), { 184, 62 }));
    // PLAY and CONTINUE together use eleven different letters, with N counted once. A new word on
    // the button needs its letters added to the table, or it is drawn as text.
    EXPECT_EQ(PimloxPixelWord::letters().size(), 11u);
}

TEST(PimloxPlayButtonTests, SteppedShapeStepsAndCorners)
{
    // The step shrinks with the rectangle in whole units and stays at 1 for a tiny one, so the
    // corners keep their stairs.
    EXPECT_EQ(PimloxSteppedShape::step({ 0, 0, 320, 140 }), 7);
    EXPECT_EQ(PimloxSteppedShape::step({ 0, 0, 306, 126 }), 7);
    EXPECT_EQ(PimloxSteppedShape::step({ 0, 0, 296, 116 }), 6);
    EXPECT_EQ(PimloxSteppedShape::step({ 0, 0, 20, 10 }), 1);
    const QPainterPath path = PimloxSteppedShape::path({ 0, 0, 320, 140 });
    EXPECT_EQ(path.elementCount(), 37); // 36 corners and the closing point
    // Corners cut 28 points deep.
    EXPECT_FALSE(path.contains(QPointF(2, 2)));
    EXPECT_FALSE(path.contains(QPointF(318, 138)));
    // With a step of 7 the 28 point cut is four steps. At x = 29 the point is just past it and
    // inside, even though it lies only 2 below the top edge.
    EXPECT_TRUE(path.contains(QPointF(29, 2)));
    EXPECT_TRUE(path.contains(QPointF(160, 70)));
}

TEST(PimloxPlayButtonTests, TriangleIsWidestInItsFifthBand)
{
    // The point at y = 32.5 is half of the height 65, inside the widest band, which reaches x =
    // 48.0. At y = 27.0 the band above it already ends short of that.
    const QPainterPath path = PimloxPixelTriangle::path({ 0, 0, 48.5, 65 });
    EXPECT_TRUE(path.contains(QPointF(48.0, 32.5)));
    EXPECT_FALSE(path.contains(QPointF(48.0, 27.0)));
    // The top band ends between x = 6.5 and 7.2, so the edge is a step and not a slope.
    EXPECT_TRUE(path.contains(QPointF(6.5, 3)));
    EXPECT_FALSE(path.contains(QPointF(7.2, 3)));
}

TEST(PimloxPlayButtonTests, ClicksInACutAwayCornerDoNothingAndDisabledDoesNotReact)
{
    testsupport::app();
    PimloxPlayButton button(QStringLiteral("play"));
    button.resize(button.sizeHint());
    button.show();
    EXPECT_EQ(button.accessibleName(), "play");
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    // The event goes straight to the widget, so the button's own hit test has to refuse the point.
    // It is the same cut corner point that the shape test finds outside the path.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(160, 70));
    EXPECT_EQ(clicks, 1);
    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(160, 70));
    EXPECT_EQ(clicks, 1);
}

// Guards the cached label: repeated frames must reuse one painting, and the copy must match a
// label painted directly at the same place on the device pixel grid.
TEST(PimloxPlayButtonTests, AtAFractionalScaleTheLabelIsCopiedAndLooksAsPainted)
{
    testsupport::app();
    QWidget host;
    host.resize(400, 200);
    QPalette black;
    black.setColor(QPalette::Window, Qt::black);
    host.setPalette(black);
    host.setAutoFillBackground(true);
    PimloxPlayButton button(QStringLiteral("play"), &host);
    // At 1.5 the button begins half way into a device pixel across and down.
    button.move(41, 23);
    button.resize(button.sizeHint());
    auto image = [&] {
        QImage shot(host.size() * 1.5, QImage::Format_ARGB32_Premultiplied);
        shot.setDevicePixelRatio(1.5);
        shot.fill(Qt::black);
        return shot;
    };

    QImage shot = image();
    // The counter is static and also counts labels painted by other buttons, so only its increase
    // is compared.
    const int painted = PimloxPlayButton::labelsPainted();
    for (int frame = 0; frame < 3; ++frame)
        host.render(&shot);
    EXPECT_EQ(PimloxPlayButton::labelsPainted() - painted, 1) << "painted once, then copied";

    // The reference uses the same black ground, scale and offset as the host, so what remains to
    // differ is how the label was drawn.
    QImage direct = image();
    QPainter painter(&direct);
    painter.translate(41, 23);
    PimloxPlayButton::paintLabel(painter, QStringLiteral("play"));
    painter.end();
    int worst = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb a = shot.pixel(x, y), b = direct.pixel(x, y);
            // Keeps the largest difference of a single colour channel over the whole image, so one
            // bad pixel is enough to fail.
            worst = std::max(
                { worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
        }
    EXPECT_LE(worst, 2) << "the copy blends as the painting does, to rounding";
}

namespace {

// The three scores and the two flags are neighbours of the same type, so a swapped pair compiles
// without complaint. Keep the order score, best, unlock, newly, unlocked.
PimloxResult result(std::int64_t score, std::int64_t best, std::int64_t unlock, bool newly, bool unlocked)
{
    PimloxResult r;
    r.gameID = "ducks";
    r.score = score;
    r.bestScore = best;
    r.unlockScore = unlock;
    r.newlyUnlocked = newly;
    r.isUnlocked = unlocked;
    return r;
}

// Sets just the id and title. The unlock threshold shown by the card tests is given through
// result().
PimloxGame ducks()
{
    PimloxGame g;
    g.id = "ducks";
    g.title = "DUCK HUNT";
    return g;
}

} // namespace

TEST(PimloxResultCardTests, UnlockBarShareUsesAtLeastOneAsDivisor)
{
    EXPECT_DOUBLE_EQ(PimloxResultCard::unlockFraction(1500, 3000), 0.5);
    EXPECT_DOUBLE_EQ(PimloxResultCard::unlockFraction(4000, 3000), 1.0);
    EXPECT_DOUBLE_EQ(PimloxResultCard::unlockFraction(0, 3000), 0.0);
    // A threshold of 0 or -50 is raised to 1 before dividing, giving 1 / 1 = 1.0 and not a
    // division by zero or a negative share.
    EXPECT_DOUBLE_EQ(PimloxResultCard::unlockFraction(1, 0), 1.0);
    EXPECT_DOUBLE_EQ(PimloxResultCard::unlockFraction(1, -50), 1.0);
}

TEST(PimloxResultCardTests, TheCelebrationSpringsInWithoutOvershootAndEasesOut)
{
    EXPECT_EQ(PimloxResultCard::springIn(0), 0.0);
    // The closed form of a critically damped spring whose angular frequency times 0.35 is 2 pi,
    // about 0.986 here. Such a spring approaches 1 from below, which is why the loop can demand
    // rising values up to 1.0.
    EXPECT_NEAR(PimloxResultCard::springIn(0.35), 1 - (1 + 2 * M_PI) * std::exp(-2 * M_PI), 1e-12);
    double last = 0;
    for (int k = 1; k <= 100; ++k) {
        const double v = PimloxResultCard::springIn(k / 100.0);
        EXPECT_GE(v, last);
        EXPECT_LE(v, 1.0);
        last = v;
    }
    EXPECT_GT(PimloxResultCard::springIn(0.6), 0.999);
    EXPECT_EQ(PimloxResultCard::easeOut(0), 0.0);
    EXPECT_EQ(PimloxResultCard::easeOut(1), 1.0);
    EXPECT_GT(PimloxResultCard::easeOut(0.5), 0.6) << "fast first, slow at the end";
}

TEST(PimloxResultCardTests, HeadlinesScoresAndUnlockStateByResult)
{
    testsupport::app();
    // The expected "3,200" needs a locale that groups thousands with a comma, whatever the machine
    // uses.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Forces motion on, so the celebration runs even where the system asks for less.
    ReduceMotion::setOverride(false);
    {
        PimloxResultCard card(ducks(), result(3200, 3200, 3000, true, true), {});
        EXPECT_EQ(card.parts().headline->text(), "GAME UNLOCKED!");
        EXPECT_EQ(card.parts().title->text(), "DUCK HUNT");
        EXPECT_EQ(card.parts().score->text(), "3,200");
        ASSERT_NE(card.parts().yours, nullptr);
        EXPECT_EQ(card.parts().bar, nullptr);
        EXPECT_TRUE(card.celebrating());
        // It springs in: the panel keeps its size and is drawn up to 1.035 times larger.
        EXPECT_TRUE(testsupport::spinUntil([&] { return card.celebrationAmount() == 1.0; }, 4000));
        EXPECT_TRUE(card.celebrating());
        EXPECT_EQ(card.parts().panel->width(), PimloxResultCard::panelWidth);
        ASSERT_NE(card.parts().panel->graphicsEffect(), nullptr);
        EXPECT_TRUE(card.parts().panel->graphicsEffect()->isEnabled());
        EXPECT_TRUE(testsupport::spinUntil([&] { return !card.celebrating(); }, 4000));
        // Then it eases away.
        EXPECT_TRUE(testsupport::spinUntil([&] { return card.celebrationAmount() == 0.0; }, 4000));
        EXPECT_FALSE(card.parts().panel->graphicsEffect()->isEnabled());
    }
    {
        // An unlocked game's later run completes without celebrating.
        PimloxResultCard card(ducks(), result(0, 3200, 3000, false, true), {});
        EXPECT_EQ(card.parts().headline->text(), "RUN COMPLETE");
        EXPECT_EQ(card.parts().score->text(), "0");
        EXPECT_NE(card.parts().yours, nullptr);
        EXPECT_FALSE(card.celebrating());
    }
    {
        // A locked game swaps the "yours" part for the bar. The bar itself is 320 wide although
        // 1,500 of 3,000 is just half the way.
        PimloxResultCard card(ducks(), result(1500, 1500, 3000, false, false), {});
        EXPECT_EQ(card.parts().yours, nullptr);
        ASSERT_NE(card.parts().bar, nullptr);
        EXPECT_EQ(card.parts().bar->width(), 320);
        EXPECT_EQ(card.parts().progress->text(), "1,500 / 3,000 PTS TO UNLOCK");
        EXPECT_EQ(card.parts().note->text(), "Your best is saved. Your next draw awaits.");
    }
    ReduceMotion::setOverride(true);
    {
        // The same result as the first card: with reduced motion the headline stays and the
        // celebration is left out.
        PimloxResultCard card(ducks(), result(3200, 3200, 3000, true, true), {});
        EXPECT_EQ(card.parts().headline->text(), "GAME UNLOCKED!");
        EXPECT_FALSE(card.celebrating());
    }
    // Clears the override so later tests do not inherit it.
    ReduceMotion::setOverride(std::nullopt);
}
