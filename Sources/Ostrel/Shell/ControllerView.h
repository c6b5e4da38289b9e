// The controller setup and test screen: test panel (metrics, test range, test buttons, activity)
// and the settings column (aim, reload, tap trigger, fine tuning) over a footer.
#pragma once

#include <QString>
#include <QWidget>

// Declares the controller screen as one widget bound to a ControllerModel. Its private build
// methods create the controls once and record them in Parts; its refresh methods later copy model
// values into the same controls. The static helpers need no instance: some turn numbers into the
// texts shown, others create the small widgets the settings sections have in common. Forward
// declarations are enough for the control types, as the header handles them only by pointer or
// reference.
class AimSurface;
class AudioMeter;
class ControllerModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace controls {
class SegmentedPicker;
class ToggleSwitch;
}
namespace shellparts {
class AngleReadout;
class Dot;
class EventLog;
class MagazineTile;
class MetricTile;
class SliderRow;
}

class ControllerView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int settingsWidth = 330;
    // Height the range keeps at all times; when the window cannot provide it, the test panel
    // scrolls instead.
    static constexpr int minimumRangeHeight = 290;

    // The view keeps a reference to the model, so the model has to outlive it.
    explicit ControllerView(ControllerModel& model, QWidget* parent = nullptr);

    // The section helpers, shared by the four settings sections.
    [[nodiscard]] static QWidget* sectionLabel(const QString& number, const QString& title, QWidget* parent);
    // The new widget belongs to the given parent, and the returned pointer serves only for later
    // updates. The same holds for sliderRow().
    [[nodiscard]] static shellparts::AngleReadout* angle(const QString& title, double degrees, QWidget* parent);
    [[nodiscard]] static shellparts::SliderRow* sliderRow(
        const QString& title, double value, double lower, double upper, const QString& text, QWidget* parent);

    // Value texts, as the screen shows them.
    [[nodiscard]] static QString hzText(double hz);
    [[nodiscard]] static QString sensitivityText(double sensitivity);
    [[nodiscard]] static QString smoothingText(double smoothing);
    [[nodiscard]] static QString rewindText(double milliseconds);
    [[nodiscard]] static QString thresholdText(double db);
    [[nodiscard]] static QString peakText(double db);
    [[nodiscard]] static QString timingText(double bufferMs, double deliveryMs);
    [[nodiscard]] static QString reloadCountText(long long count);

    // Test hooks: the controls by role.
    struct Parts
    {
        // These pointers own nothing: the widgets belong to the view's widget tree and are deleted
        // with it, so a pointer must not be used after the view is gone.
        QPushButton* centre;
        QPushButton* testShot;
        QPushButton* reload;
        QPushButton* reset;
        shellparts::MetricTile* motion;
        shellparts::MetricTile* taps;
        shellparts::MetricTile* shots;
        shellparts::MagazineTile* magazine;
        AimSurface* range;
        shellparts::EventLog* events;
        // Scrolls the test panel's items when the screen is lower than they need.
        QScrollArea* testPanel;
        QScrollArea* settings;
        // 01 Aim
        controls::SegmentedPicker* aimSource;
        shellparts::Dot* motionDot;
        QLabel* earbud;
        QLabel* motionMessage;
        QPushButton* motionButton;
        QPushButton* retry;
        shellparts::AngleReadout* yaw;
        shellparts::AngleReadout* pitch;
        shellparts::AngleReadout* roll;
        QLabel* mouseHint;
        QWidget* earbudTips;
        QPushButton* openSettings;
        // 02 Reload
        controls::ToggleSwitch* gesture;
        QProgressBar* reloadProgress;
        QLabel* reloadHint;
        QLabel* reloadCount;
        // 03 Tap trigger
        QPushButton* refreshInputs;
        QComboBox* input;
        shellparts::Dot* audioDot;
        QLabel* audioStatus;
        QLabel* peak;
        AudioMeter* meter;
        shellparts::SliderRow* threshold;
        QPushButton* resetThreshold;
        QPushButton* microphone;
        QLabel* audioMessage;
        QLabel* noSoundServer;
        QLabel* timing;
        QLabel* timingNote;
        // 04 Fine tuning
        shellparts::SliderRow* sensitivity;
        shellparts::SliderRow* smoothing;
        shellparts::SliderRow* rewind;
        QComboBox* horizontalAxis;
        QCheckBox* invertX;
        QCheckBox* invertY;
    };
    // The structure is read-only to callers, but the widgets it points to can still be changed or
    // clicked through it.
    [[nodiscard]] const Parts& parts() const { return m_parts; }

public slots:
    // Shows the model's current values.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The build methods are meant to run once, from the constructor; a second call would create
    // new widgets and redirect the pointers in m_parts to them.
    QWidget* buildTestPanel();
    QWidget* buildSettingsColumn();
    QWidget* buildFooter();
    QWidget* motionControls(QWidget* parent);
    QWidget* reloadControls(QWidget* parent);
    QWidget* audioControls(QWidget* parent);
    QWidget* aimControls(QWidget* parent);
    // The refresh methods rely on the controls being built already.
    void refreshTestPanel();
    void refreshMotion();
    void refreshReload();
    void refreshAudio();
    void refreshAim();

    ControllerModel& m_model;
    // The empty braces set every pointer to null until its build method fills it in.
    Parts m_parts {};
};
