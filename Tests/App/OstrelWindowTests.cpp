// The one window and the orderly stop of the controller when the program quits.
#include "App/OstrelApp.h"

#include "App/OstrelRootView.h"
#include "Console/PimloxConsoleView.h"
#include "Console/PimloxGameCard.h"
#include "Console/PimloxRunHost.h"
#include "Console/PimloxStore.h"
#include "Controller/ControllerModel.h"
#include "DuckHunt/DuckGameSession.h"
#include "DuckHunt/DuckGameView.h"
#include "Platform/ReduceMotion.h"
#include "Platform/UserDefaults.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// The window keeps the console's document in the standard defaults: in a configuration directory
// of this test program, not the user's.
const bool privateConfiguration = [] {
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    return true;
}();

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
    model.retryMotion();
    ASSERT_TRUE(model.motionWanted());
    bool timedOut = false;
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

TEST(OstrelWindow, ARequestToEndTheProgramQuitsAsClosingTheWindowAndStoresTheLastCheckpoint)
{
    testsupport::app();
    ASSERT_TRUE(privateConfiguration);
    ReduceMotion::setOverride(true);
    std::unique_ptr<OstrelApp> app = std::make_unique<OstrelApp>();
    ControllerModel& model = app->model();
    auto* root = dynamic_cast<OstrelRootView*>(&app->window());
    ASSERT_NE(root, nullptr);
    auto* console = dynamic_cast<PimloxConsoleView*>(root->content());
    PimloxStore& store = root->store();
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root));

    // Draw, brief and start a game, as the player does.
    if (store.result())
        store.dismissResult();
    console->play();
    ASSERT_TRUE(testsupport::spinUntil([&] { return console->briefing(); }));
    model.setMouseMode(true);
    QAbstractButton* launch = nullptr;
    ASSERT_TRUE(testsupport::spinUntil([&] {
        auto* card = qobject_cast<PimloxGameCard*>(console->overlayContent());
        launch = nullptr;
        for (QAbstractButton* b : card ? card->findChildren<QAbstractButton*>() : QList<QAbstractButton*>())
            if ((b->text() == "START GAME" || b->text() == "RESUME GAME") && b->isVisibleTo(card) && b->isEnabled())
                launch = b;
        return launch != nullptr;
    }));
    QTest::mouseClick(launch, Qt::LeftButton);
    ASSERT_TRUE(console->activeRun().has_value());
    ASSERT_TRUE(testsupport::spinUntil([&] { return store.pending() && store.pending()->checkpoint; }));
    QSignalSpy writes(&store, &PimloxStore::changed);

    bool timedOut = false;
    QTimer::singleShot(0, qApp, [] { std::raise(SIGTERM); });
    QTimer::singleShot(20000, qApp, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    QApplication::exec();
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(root->isVisible());
    EXPECT_EQ(model.audioState(), "off");
    // The running game paused itself and handed its last checkpoint over, and it is on disk.
    EXPECT_GE(writes.count(), 1);
    ASSERT_TRUE(store.pending() && store.pending()->checkpoint);
    // As the program's entry does once the event loop has ended: the last write reaches the disk.
    ASSERT_TRUE(UserDefaults::standard().waitUntilWritten());
    UserDefaults reread(UserDefaults::standard().filePath());
    PimloxStore stored(reread, PimloxGame::catalog());
    ASSERT_TRUE(stored.pending());
    EXPECT_EQ(stored.pending()->checkpoint, store.pending()->checkpoint);
    EXPECT_EQ(stored.pending()->stage, PimloxPending::Stage::playing);

    app.reset();
    ReduceMotion::setOverride(std::nullopt);
}

} // namespace
