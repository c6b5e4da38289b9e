// Tooltips in the window's dark appearance: an opaque box whose text stands out from it, drawn
// the same whether or not the desktop composites translucent windows.
#include "App/OstrelApp.h"
#include "Shell/WindowToolTips.h"

#include "TestSupport.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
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

// Asks `widget` for its tip as the pointer resting at `local` would.
void hover(QWidget* widget, QPoint local)
{
    QHelpEvent help(QEvent::ToolTip, local, widget->mapToGlobal(local));
    QApplication::sendEvent(widget, &help);
}

// A tooltip window laid wholly over the program's window shows blank without a compositing
// manager, so tips are drawn in the window itself: readable, inside its edges, gone on leaving.
TEST(Tooltips, AreDrawnInsideTheirWindowReadableAndWithinItsEdges)
{
    QApplication& app = static_cast<QApplication&>(testsupport::app());
    const QPalette before = QApplication::palette();
    OstrelApp::applyDarkAppearance(app);
    WindowToolTips::install(app);

    QWidget window;
    window.resize(400, 300);
    auto* layout = new QVBoxLayout(&window);
    auto* middle = new QWidget(&window);
    middle->setToolTip(QStringLiteral("Controller settings"));
    auto* inner = new QWidget(middle);
    inner->setGeometry(10, 10, 40, 40);
    layout->addWidget(middle);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Case
    {
        const char* name;
        QWidget* asked;
        QPoint at;
    };
    const Case cases[] = {
        { "middle of the window", middle, QPoint(150, 120) },
        // A child without a tip of its own shows its parent's.
        { "child without a tip", inner, QPoint(5, 5) },
        // Where the toolkit's box would run past the window's right and bottom edges.
        { "bottom right corner", middle, QPoint(middle->width() - 2, middle->height() - 2) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hover(c.asked, c.at);
        QLabel* tip = WindowToolTips::shownTip(&window);
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->text(), QStringLiteral("Controller settings"));
        EXPECT_TRUE(window.rect().contains(tip->geometry())) << tip->geometry().x() << "," << tip->geometry().y();
        EXPECT_EQ(shownTip(), nullptr) << "no separate tooltip window";

        const QImage image = window.grab(tip->geometry()).toImage().convertToFormat(QImage::Format_ARGB32);
        const QColor base = tip->palette().color(QPalette::ToolTipBase);
        int ink = 0;
        int boxPixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor px = image.pixelColor(x, y);
                boxPixels += px == base;
                ink += qGray(px.rgb()) - qGray(base.rgb()) > 100;
            }
        }
        EXPECT_GT(boxPixels, image.width() * image.height() / 2) << "the opaque box";
        EXPECT_GT(ink, 20) << "light text on it";
    }

    // Leaving the widget, or a click, puts the tip away.
    hover(middle, QPoint(150, 120));
    ASSERT_NE(WindowToolTips::shownTip(&window), nullptr);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(middle, &leave);
    EXPECT_EQ(WindowToolTips::shownTip(&window), nullptr);
    hover(middle, QPoint(150, 120));
    QTest::mouseClick(middle, Qt::LeftButton, {}, QPoint(150, 120));
    EXPECT_EQ(WindowToolTips::shownTip(&window), nullptr);

    QApplication::setPalette(before);
}

} // namespace
