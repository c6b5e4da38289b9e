// Tooltips in the window's dark appearance: an opaque box whose text stands out from it, drawn
// the same whether or not the desktop composites translucent windows.
#include "App/OstrelApp.h"

#include "TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QWidget* shownTip()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return w;
    return nullptr;
}

TEST(Tooltips, AnOpaqueBoxWithReadableText)
{
    QApplication& app = static_cast<QApplication&>(testsupport::app());
    const QPalette before = QApplication::palette();
    OstrelApp::applyDarkAppearance(app);
    QWidget window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Wholly inside the window, where an unpainted or see-through box would show as black.
    QToolTip::showText(window.mapToGlobal(QPoint(100, 100)), QStringLiteral("Controller settings"), &window);
    ASSERT_TRUE(testsupport::spinUntil([] { return shownTip() != nullptr; }));
    QWidget* tip = shownTip();
    EXPECT_FALSE(tip->testAttribute(Qt::WA_TranslucentBackground));
    const QColor base = tip->palette().color(QPalette::ToolTipBase);
    EXPECT_EQ(base.alpha(), 255);

    const QImage image = tip->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(image.isNull());
    int opaque = 0;
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            opaque += c.alpha() == 255;
            ink += qGray(c.rgb()) - qGray(base.rgb()) > 100;
        }
    }
    EXPECT_EQ(opaque, image.width() * image.height());
    // The text: light glyphs on the dark box.
    EXPECT_GT(ink, 20);
    QToolTip::hideText();
    QApplication::setPalette(before);
}

} // namespace
