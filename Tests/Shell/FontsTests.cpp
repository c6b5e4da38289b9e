// The font mapping: each design finds its installed family at the asked size and weight.
#include "Shell/Fonts.h"

#include "TestSupport.h"

#include <QFontInfo>

#include <gtest/gtest.h>

namespace {

// Requests fonts from Fonts and reads them back through QFontInfo, which reports the font actually
// matched, so a substitute for a missing family fails the test.
TEST(Fonts, EachDesignResolvesToItsFamily)
{
    testsupport::app();
    struct Case
    {
        Fonts::Design design;
        QString family;
    };
    for (const Case& c : { Case { Fonts::Design::system, "Inter" },
             Case { Fonts::Design::monospaced, "JetBrains Mono" }, Case { Fonts::Design::rounded, "Comfortaa" } }) {
        const QFontInfo info(Fonts::font(11, Fonts::Weight::regular, c.design));
        EXPECT_EQ(info.family(), c.family);
        EXPECT_EQ(info.pixelSize(), 11);
    }
    EXPECT_EQ(QFontInfo(Fonts::font(26, Fonts::Weight::semibold)).weight(), QFont::DemiBold);
    EXPECT_EQ(QFontInfo(Fonts::mono(9, Fonts::Weight::medium)).weight(), QFont::Medium);
    // Qt keeps letter spacing in 64ths, so 1.4 (89.6 of them) comes back as 89/64 or 90/64, both
    // less than 1/64 away.
    EXPECT_NEAR(Fonts::mono(9, Fonts::Weight::regular, 1.4).letterSpacing(), 1.4, 1.0 / 64);
}

} // namespace
