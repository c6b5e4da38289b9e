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

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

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
    testsupport::PaintCounter wall(console->home()->parts().wall, true);
    testsupport::PaintCounter range(setup.parts().range, true);

    // Texts of the sheet that change with the controller, then the range's own frames while
    // the shot's mark fades.
    QTest::mouseClick(setup.parts().reset, Qt::LeftButton);
    QTest::mouseMove(setup.parts().range, QPoint(40, 40));
    QTest::mouseClick(setup.parts().range, Qt::LeftButton, Qt::NoModifier, QPoint(60, 50));
    ASSERT_EQ(model->shotCount(), 1);
    testsupport::spinFor(120);

    EXPECT_GT(range.paints, 3);
    EXPECT_EQ(wall.paints, 0);
}

// The rectangle of `w` in the coordinates of `root`.
QRect rectIn(QWidget* w, QWidget* root)
{
    return QRect(w->mapTo(root, QPoint(0, 0)), w->size());
}

TEST_F(SetupSheetTest, AtEveryWindowSizeTheFooterShowsAndEveryPanelItemCanBeScrolledTo)
{
    for (QSize window : { QSize(1000, 720), QSize(1280, 760), QSize(1600, 1000) }) {
        const std::string name = std::to_string(window.width()) + "x" + std::to_string(window.height());
        ControllerView& setup = openSheet(window);
        model->setMouseMode(true);
        for (int i = 0; i < 4; ++i)
            model->fire(std::nullopt);
        QCoreApplication::processEvents();
        QWidget* sheet = console->sheet();
        const QRect frame = sheet->rect();
        EXPECT_LE(sheet->height(), window.height()) << name;

        // The footer stays whole at the bottom of the sheet.
        QLabel* footer = nullptr;
        for (QLabel* label : setup.findChildren<QLabel*>())
            if (label->text() == "PIMLOX / CONTROLLER")
                footer = label;
        ASSERT_NE(footer, nullptr);
        EXPECT_TRUE(frame.contains(rectIn(footer, sheet))) << name;
        EXPECT_LE(rectIn(&setup, sheet).bottom(), frame.bottom()) << name;

        // Scrolled to its end, the test panel shows its buttons and the whole activity list,
        // with the range at its full minimum above them.
        const auto& parts = setup.parts();
        parts.testPanel->verticalScrollBar()->setValue(parts.testPanel->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        const QRect visible = rectIn(parts.testPanel->viewport(), sheet);
        EXPECT_TRUE(visible.contains(rectIn(parts.events, sheet))) << name;
        EXPECT_TRUE(visible.contains(rectIn(parts.reload, sheet))) << name;
        EXPECT_GE(parts.range->height(), ControllerView::minimumRangeHeight) << name;
        EXPECT_LE(rectIn(parts.range, sheet).bottom(), rectIn(parts.centre, sheet).top()) << name;
        ASSERT_GE(model->events().size(), 3u);
        EXPECT_EQ(parts.events->rows().size(), 3u) << name;
        // Scrolled back, its header is in view again.
        parts.testPanel->verticalScrollBar()->setValue(0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(rectIn(parts.testPanel->viewport(), sheet).contains(rectIn(parts.reset, sheet))) << name;
        console.reset();
    }
}

} // namespace
