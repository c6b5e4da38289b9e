// The window's root view: the screen content, at least 1000 × 720, on black.
#pragma once

#include <QWidget>

#include <memory>

class ControllerModel;
class PimloxConsoleView;
class PimloxStore;
class UserDefaults;

class OstrelRootView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int minimumContentWidth = 1000;
    static constexpr int minimumContentHeight = 720;

    // Keeps the console's document (and the games' best scores) in the standard user defaults.
    explicit OstrelRootView(ControllerModel& model, QWidget* parent = nullptr);
    OstrelRootView(ControllerModel& model, UserDefaults& defaults, QWidget* parent = nullptr);
    ~OstrelRootView() override;

    // The screen shown as the whole content.
    [[nodiscard]] QWidget* content() const;
    // The one console store, kept for the life of the window.
    [[nodiscard]] PimloxStore& store() const { return *m_store; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ControllerModel& m_model;
    std::unique_ptr<PimloxStore> m_store;
    PimloxConsoleView* m_content = nullptr;
};
