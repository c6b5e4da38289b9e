// The root view owns the one console store and shows the console, which greets a pending game with
// its briefing at start-up.
#include "App/OstrelRootView.h"

#include "Console/PimloxConsoleView.h"
#include "Console/PimloxStore.h"
#include "Controller/ControllerModelFixture.h"
#include "Platform/UserDefaults.h"

#include <QTemporaryDir>

namespace {

class RootViewTest : public ControllerFixture
{
};

TEST_F(RootViewTest, TheConsoleIsTheWholeContentAndReadsTheDocumentAtStartUp)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.path() + "/root.ini");
    make();
    {
        OstrelRootView root(*model, defaults);
        auto* console = dynamic_cast<PimloxConsoleView*>(root.content());
        ASSERT_NE(console, nullptr);
        EXPECT_EQ(&console->store(), &root.store());
        EXPECT_EQ(root.store().catalog().size(), PimloxGame::catalog().size());
        EXPECT_FALSE(console->briefing());
        EXPECT_TRUE(model->isGameMode());
        ASSERT_TRUE(root.store().beginRandom());
    }
    OstrelRootView again(*model, defaults);
    auto* console = dynamic_cast<PimloxConsoleView*>(again.content());
    ASSERT_TRUE(again.store().pending());
    EXPECT_TRUE(console->briefing());
    EXPECT_EQ(console->overlay(), PimloxConsoleView::Overlay::briefing);
}

} // namespace
