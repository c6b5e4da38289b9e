// The console's idle screen: the header bar (logo, unlocked counter, connection and settings), the
// cover wall with the play button or the draw badge over it, and the footer with CALIBRATE.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class PimloxConsoleView;
class PimloxMosaic;
class PimloxPlayButton;
class QLabel;

// A button without chrome that draws its own label.
class PimloxPaintedButton : public QAbstractButton
{
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter& painter, const QRect& box, bool enabled)>;
    PimloxPaintedButton(QSize size, Painter painter, QWidget* parent = nullptr);
    void setPainter(Painter painter);
    void setFixedLabelSize(QSize size);
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize m_size;
    Painter m_painter;
};

class PimloxConsoleHome : public QWidget
{
    Q_OBJECT
public:
    static constexpr int headerHeight = 64;
    static constexpr int footerHeight = 36;

    explicit PimloxConsoleHome(PimloxConsoleView& console, QWidget* parent = nullptr);

    // The two values derived from the controller.
    [[nodiscard]] QString connectionLabel() const;
    [[nodiscard]] QColor connectionColor() const;
    [[nodiscard]] QString counterAccessibleText() const;

    struct Parts
    {
        QWidget* header;
        QLabel* unlocked;
        QLabel* total;
        QWidget* counter;
        PimloxPaintedButton* connection;
        PimloxPaintedButton* settings;
        PimloxMosaic* wall;
        PimloxPlayButton* play;
        QLabel* badge;
        QWidget* footer;
        PimloxPaintedButton* calibrate;
    };
    [[nodiscard]] const Parts& parts() const { return m_parts; }
    [[nodiscard]] QString calibrateTitle() const;

    // The wall is taken down with the home: it keeps its position and stops drifting.
    void dismantle();

public slots:
    // Shows the store's, the controller's and the console's current values.
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildCentre();
    QWidget* buildFooter();
    void placeCentre();

    PimloxConsoleView& m_console;
    Parts m_parts {};
    QWidget* m_centre = nullptr;
};
