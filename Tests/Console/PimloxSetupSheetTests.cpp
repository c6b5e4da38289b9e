// The console's controller setup sheet over the home: what its frames and changes repaint, and
// how it fits the window at every size the window allows.
#include "Console/PimloxConsoleHome.h"
#include "Console/PimloxConsoleView.h"
#include "Console/PimloxMosaic.h"
#include "Console/PimloxStore.h"
#include "Controller/ControllerModelFixture.h"
#include "Platform/ReduceMotion.h"
#include "Platform/UserDefaults.h"
#include "Shell/AimSurface.h"
#include "Shell/ControllerView.h"
#include "Shell/ControllerViewParts.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

class PaintCounter : public QObject
{
public:
    int paints = 0;

    void watch(QWidget* root)
    {
        root->installEventFilter(this);
        for (QWidget* child : root->findChildren<QWidget*>())
            child->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

class SetupSheetTest : public ControllerFixture
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<PimloxStore> store;
    std::unique_ptr<PimloxConsoleView> console;

    void SetUp() override
    {
        ControllerFixture::SetUp();
        ReduceMotion::setOverride(true);
        defaults = std::make_unique<UserDefaults>(dir.path() + "/console.ini");
        make();
        store = std::make_unique<PimloxStore>(*defaults, PimloxGame::catalog());
    }

    void TearDown() override
    {
        console.reset();
        testsupport::spinFor(5);
        store.reset();
        ReduceMotion::setOverride(std::nullopt);
        ControllerFixture::TearDown();
    }

    ControllerView& openSheet(QSize window)
    {
        console = std::make_unique<PimloxConsoleView>(*model, *store, *defaults);
        console->resize(window);
        console->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(console.get()));
        console->appear();
        console->setShowController(true);
        QCoreApplication::processEvents();
        return *static_cast<ControllerView*>(console->controllerSetup());
    }
};

TEST_F(SetupSheetTest, TheSheetsFramesAndChangesNeverRepaintTheWallBeneathIt)
{
    ControllerView& setup = openSheet({ 1280, 760 });
    model->setMouseMode(true);
    testsupport::spinFor(50);
    // The dimmed wall with its cover cards, the largest picture of the window.
    PaintCounter wall;
    wall.watch(console->home()->parts().wall);
    PaintCounter range;
    range.watch(setup.parts().range);

    // The range's own frames, and texts of the sheet that change with the controller.
    QTest::mouseMove(setup.parts().range, QPoint(40, 40));
    QTest::mouseClick(setup.parts().range, Qt::LeftButton, Qt::NoModifier, QPoint(60, 50));
    ASSERT_EQ(model->shotCount(), 1);
    QTest::mouseClick(setup.parts().reset, Qt::LeftButton);
    testsupport::spinFor(120);

    EXPECT_GT(range.paints, 3);
    EXPECT_EQ(wall.paints, 0);
}

} // namespace
