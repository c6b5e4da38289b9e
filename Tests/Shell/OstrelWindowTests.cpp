// The one window and the orderly stop of the controller when the program quits.
#include "Shell/OstrelApp.h"

#include "Controller/ControllerModel.h"
#include "Console/PimloxConsoleView.h"
#include "Shell/OstrelRootView.h"
#include "TestSupport.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Builds the whole application object and checks it from outside: first the window's fixed
// properties and what it contains, then a real run of the event loop that ends by closing the
// window. The second test keeps the app alive after the loop returns, so what it finds stopped was
// stopped by quitting and not by a destructor.
TEST(OstrelWindow, OneDarkWindowThatQuitsWhenClosed)
{
    testsupport::app();
    EXPECT_TRUE(AppDelegate().applicationShouldTerminateAfterLastWindowClosed());
    OstrelApp app;
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
    QWidget& window = app.window();
    EXPECT_EQ(window.windowTitle(), "Pimlox");
    EXPECT_EQ(window.objectName(), "controller");
    EXPECT_EQ(window.size(), QSize(1280, 760));
    EXPECT_GE(window.minimumWidth(), OstrelRootView::minimumContentWidth);
    EXPECT_GE(window.minimumHeight(), OstrelRootView::minimumContentHeight);
    auto* root = dynamic_cast<OstrelRootView*>(&window);
    ASSERT_NE(root, nullptr);
    EXPECT_NE(dynamic_cast<PimloxConsoleView*>(root->content()), nullptr);
}

TEST(OstrelWindow, ClosingTheWindowQuitsAndStopsMotionAndTheMicrophone)
{
    testsupport::app();
    OstrelApp app;
    ControllerModel& model = app.model();
    EXPECT_EQ(&model, &app.model());
    // Makes motion wanted first, so that the check after quitting has something to see change.
    model.retryMotion();
    ASSERT_TRUE(model.motionWanted());
    bool timedOut = false;
    // A zero timer fires only once exec() is running, so the close happens inside the loop it is
    // meant to end.
    QTimer::singleShot(0, &app.window(), [&] { app.window().close(); });
    // A guard only; closing the window is what ends the loop.
    QTimer::singleShot(20000, qApp, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    app.window().show();
    QApplication::exec();
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(model.motionWanted());
    EXPECT_EQ(model.audioState(), "off");
}

} // namespace
