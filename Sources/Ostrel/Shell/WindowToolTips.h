// Tooltips drawn inside the window they belong to, so every desktop shows them the same.
#pragma once

#include <QObject>
#include <QPointer>

class QApplication;
class QHelpEvent;
class QLabel;
class QTimer;
class QWidget;

// A tooltip of its own top-level window, laid wholly over the program's window, shows up as an empty
// black box under an X server without a compositing manager: the server never shows what is painted
// into it (a box that reaches past the window's edge draws). So the application's tooltips are
// shown as a child of the window instead, placed as the toolkit places its own and kept inside it.
class WindowToolTips : public QObject
{
    Q_OBJECT

public:
    // Takes over the tooltips of every widget of the application, for the application's lifetime.
    static void install(QApplication& application);
    // The tip shown in the window, or none.
    [[nodiscard]] static QLabel* shownTip(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowToolTips(QObject* parent);
    void show(QWidget* widget, const QHelpEvent& help);
    void hide();

    QPointer<QWidget> m_widget;
    QPointer<QLabel> m_tip;
    QTimer* m_expiry = nullptr;
};
