// Our symbol glyphs: each one draws inside its box in the asked colour.
#include "Shell/Icons.h"

#include "TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

TEST(Icons, EverySymbolDrawsInsideItsSquare)
{
    testsupport::app();
    using S = Icons::Symbol;
    for (S symbol : { S::sliderHorizontal3, S::arrowCounterclockwise, S::arrowClockwise, S::scope, S::airpodsPro }) {
        const QImage image = Icons::pixmap(symbol, 28, Qt::red, 1.0).toImage();
        ASSERT_EQ(image.size(), QSize(28, 28));
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > 200) {
                    ++inked;
                    EXPECT_GT(c.red(), 200);
                    EXPECT_LT(c.green(), 40);
                }
            }
        EXPECT_GT(inked, 20) << int(symbol);
        // A glyph, not a filled square.
        EXPECT_LT(inked, 28 * 28 / 2) << int(symbol);
    }
}

} // namespace
