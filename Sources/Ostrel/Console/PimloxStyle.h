// The console's look: its four colours, its faces, the picture locator, the logo and the button style.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPainter;

struct PimloxStyle
{
    // Opaque sRGB colours, built once.
    static const QColor& yellow(); // 1.0, 0.89, 0.02
    static const QColor& red(); // 0.97, 0.075, 0.15
    static const QColor& cyan(); // 0.0, 0.78, 0.94
    static const QColor& panel(); // grey 0.055

    // White at an opacity, the console's greys.
    [[nodiscard]] static QColor white(double opacity);
    [[nodiscard]] static QColor withOpacity(const QColor& colour, double opacity);

    enum class Weight { regular, medium, semibold, bold, black };
    // The console's faces: the system face (Inter) or its monospaced design (JetBrains Mono), at
    // `size` logical pixels with `tracking` pixels between letters. Black falls back to the
    // heaviest cut the face has.
    [[nodiscard]] static QFont font(double size, Weight weight = Weight::regular, bool monospaced = false,
        double tracking = 0.0, bool italic = false);
    // The short upper-case labels: black, monospaced.
    [[nodiscard]] static QFont label(double size, double tracking = 0.0)
    {
        return font(size, Weight::black, true, tracking);
    }

    // The file of the console picture `name` (PNG, folder "Pimlox"), or none. Touches the file
    // system on every call, so callers keep what they load.
    [[nodiscard]] static std::optional<QString> assetURL(const QString& name);

    // A line of text in a face and colour, owned by `parent`.
    static QLabel* text(const QString& value, const QFont& font, const QColor& colour, QWidget* parent,
        Qt::Alignment alignment = {});
};

// The console logo: the "pimlox-logo" picture scaled to fit, else the yellow italic text with its
// hard red shadow. It fills the size its parent gives it.
class PimloxLogo : public QWidget
{
    Q_OBJECT
public:
    explicit PimloxLogo(QWidget* parent = nullptr);
    // Fixed size in points.
    PimloxLogo(int width, int height, QWidget* parent = nullptr);

    // The logo picture, read once per process; none when missing or undecodable.
    [[nodiscard]] static const std::optional<QImage>& image();
    // Draws the logo into `box` (also used by snapshots).
    static void paint(QPainter& painter, const QRectF& box);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The console's button look: yellow on red (primary) or white on dark grey (secondary), a hard
// yellow ledge under a primary button, 97 % while pressed, 40 % opacity while disabled.
struct PimloxButtonStyle
{
    static constexpr double fontSize = 14;
    static constexpr double tracking = 1;
    static constexpr double horizontalPadding = 24;
    static constexpr double verticalPadding = 15;
    static constexpr double minimumHeight = 46;
    static constexpr double cornerRadius = 5;
    // Room under the button for the primary ledge (the shadow 4 points down).
    static constexpr int ledge = 4;

    bool primary = false;

    [[nodiscard]] static QFont labelFont();
    // The button's own size for a label (ledge not included).
    [[nodiscard]] static QSizeF size(const QString& text);
    // Paints the button into `button` (its outline; the ledge goes below it).
    void paint(QPainter& painter, const QRectF& button, const QString& text, bool enabled, bool pressed) const;
};

// A push button dressed in the console's button style. It takes no keyboard focus, so Space never
// presses it by accident on a game screen.
class PimloxButton : public QPushButton
{
    Q_OBJECT
public:
    PimloxButton(const QString& text, bool primary, QWidget* parent = nullptr);

    [[nodiscard]] bool primary() const { return m_style.primary; }
    void setPrimary(bool primary);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    PimloxButtonStyle m_style;
};
