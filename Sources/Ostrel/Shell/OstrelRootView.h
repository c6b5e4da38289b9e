// The window's root view: the screen content, at least 1000 × 720, on black.
#pragma once

#include <QWidget>

class ControllerModel;

class OstrelRootView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int minimumContentWidth = 1000;
    static constexpr int minimumContentHeight = 720;

    explicit OstrelRootView(ControllerModel& model, QWidget* parent = nullptr);

    // The screen shown as the whole content.
    [[nodiscard]] QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ControllerModel& m_model;
    QWidget* m_content = nullptr;
};
