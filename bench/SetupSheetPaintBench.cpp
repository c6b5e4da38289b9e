// Cost of painting the controller setup sheet as the console shows it over the home: a full
// repaint of the sheet, one frame of its test range, and the setup screen filling a large window.
#include "App/OstrelApp.h"
#include "App/OstrelRootView.h"
#include "Console/PimloxConsoleView.h"
#include "Controller/ControllerModel.h"
#include "Platform/UserDefaults.h"
#include "Shell/AimSurface.h"
#include "Shell/ControllerView.h"

#include "ScreenBenchSupport.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <utility>

namespace {


// The program's window with the sheet open, in mouse mode with a few fresh shot marks so the
// range draws its crosshair, marks and hint as well as its grid.
struct SheetWindow
{
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ControllerModel> model;
    std::unique_ptr<OstrelRootView> root;
    PimloxConsoleView* console = nullptr;

    explicit SheetWindow(QSize size)
    {
        screenbench::app();
        defaults = std::make_unique<UserDefaults>(dir.path() + "/bench.ini");
        model = std::make_unique<ControllerModel>();
        model->setMouseMode(true);
        root = std::make_unique<OstrelRootView>(*model, *defaults);
        root->resize(size);
        root->show();
        console = static_cast<PimloxConsoleView*>(root->content());
        console->setShowController(true);
        for (double x : { -0.5, 0.0, 0.4 }) {
            model->mouseMoved(x, x / 2);
            model->fire(std::nullopt);
        }
        QApplication::processEvents();
    }

    // The sheet's frame in the window's coordinates.
    [[nodiscard]] QRect sheetRect() const
    {
        QWidget* sheet = console->controllerSetup()->parentWidget();
        return QRect(sheet->mapTo(root.get(), QPoint(0, 0)), sheet->size());
    }

    [[nodiscard]] AimSurface* range() const
    {
        return static_cast<ControllerView*>(console->controllerSetup())->parts().range;
    }
};

SheetWindow& window(QSize size)
{
    static std::map<std::pair<int, int>, std::unique_ptr<SheetWindow>> windows;
    auto& slot = windows[{ size.width(), size.height() }];
    if (!slot)
        slot = std::make_unique<SheetWindow>(size);
    return *slot;
}

QSize sizeOf(const benchmark::State& bench)
{
    return { static_cast<int>(bench.range(0)), static_cast<int>(bench.range(1)) };
}

// Everything the window shows inside the sheet's frame, painted from nothing (as when the sheet
// opens), with whatever lies under the sheet and must be painted for it.
void BM_SetupSheetFullRepaint(benchmark::State& bench)
{
    SheetWindow& w = window(sizeOf(bench));
    const QRegion sheet(w.sheetRect());
    QImage image(w.root->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : bench) {
        w.root->render(&image, QPoint(), sheet);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// One frame of the test range's own schedule, with whatever must be painted under it.
void BM_SetupSheetRangeFrame(benchmark::State& bench)
{
    SheetWindow& w = window(sizeOf(bench));
    AimSurface* range = w.range();
    for (auto _ : bench)
        range->repaint();
}

// The setup screen alone at the window's whole size: the largest test range it is drawn with.
void BM_ControllerViewFullRepaint(benchmark::State& bench)
{
    screenbench::app();
    static std::map<std::pair<int, int>, std::unique_ptr<ControllerView>> views;
    static ControllerModel model;
    const QSize size = sizeOf(bench);
    auto& view = views[{ size.width(), size.height() }];
    if (!view) {
        model.setMouseMode(true);
        view = std::make_unique<ControllerView>(model);
        view->resize(size);
        view->show();
        QApplication::processEvents();
    }
    for (auto _ : bench)
        view->repaint();
}

} // namespace

BENCHMARK(BM_SetupSheetFullRepaint)->Args({ 1280, 760 })->Args({ 2560, 1440 })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupSheetRangeFrame)->Args({ 1280, 760 })->Args({ 2560, 1440 })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControllerViewFullRepaint)->Args({ 1280, 760 })->Args({ 2560, 1440 })->Unit(benchmark::kMillisecond);
