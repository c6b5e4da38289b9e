// A controller on fakes with one screen of the shell shown in an active window.
#pragma once

#include "Controller/ControllerModelFixture.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <memory>

template <typename View> class ShellViewFixture : public ControllerFixture
{
protected:
    std::unique_ptr<View> view;

    template <typename... Args> View& show(QSize size, Args&&... args)
    {
        if (!model)
            make();
        view = std::make_unique<View>(*model, std::forward<Args>(args)...);
        view->resize(size);
        view->show();
        QApplication::setActiveWindow(view.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return *view;
    }

    // A plain key pressed on the window.
    void press(Qt::Key key) { QTest::keyClick(view.get(), key); }

    void TearDown() override
    {
        view.reset();
        ControllerFixture::TearDown();
    }
};
