// A console on its home for the benchmarks: every cover loaded, some progress so every card form shows, the wall
// free to drift.
#pragma once

#include "Console/PimloxConsoleHome.h"
#include "Console/PimloxConsoleView.h"
#include "Console/PimloxCoverCard.h"
#include "Console/PimloxCoverImage.h"
#include "Console/PimloxMosaic.h"
#include "Console/PimloxStore.h"
#include "Controller/ControllerModel.h"
#include "Platform/ReduceMotion.h"
#include "Platform/UserDefaults.h"

#include "ScreenBenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>
#include <random>
#include <vector>

struct ConsoleHomeFixture
{
    QTemporaryDir dir;
    UserDefaults defaults { dir.path() + "/console.ini" };
    PimloxStore store { defaults, PimloxGame::catalog() };
    std::unique_ptr<ControllerModel> controller;
    std::unique_ptr<PimloxConsoleView> view;

    explicit ConsoleHomeFixture(QSize size)
    {
        ReduceMotion::setOverride(false);
        ControllerModel::Services services;
        services.capture = std::make_unique<screenbench::NoCapture>();
        services.availableInputs = [] { return std::vector<InputDevice> {}; };
        services.defaultInput = [] { return std::uint32_t(0); };
        controller = std::make_unique<ControllerModel>(std::move(services));
        // One game unlocked, one played short of its score, the rest never played.
        std::mt19937 draws(7);
        for (const double share : { 2.0, 0.5 }) {
            if (const auto game = store.beginRandom(draws)) {
                store.markStarted();
                store.finish(std::int64_t(double(game->unlockScore) * share));
                store.dismissResult();
            }
        }
        view = std::make_unique<PimloxConsoleView>(*controller, store, defaults);
        view->resize(size);
        view->show();
        view->appear();
        wall()->setKeyWindowCheck([] { return true; });
        // The covers decode on their own thread; the benchmarks measure painting, not loading.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            if (coversLoaded() && waited.elapsed() > 200)
                break;
        }
    }

    PimloxMosaic* wall() const { return view->home()->parts().wall; }

    bool coversLoaded() const
    {
        for (const PimloxCoverCard* card : wall()->findChildren<PimloxCoverCard*>())
            if (!card->cover().image())
                return false;
        return true;
    }
};
