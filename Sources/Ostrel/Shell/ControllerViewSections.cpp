// The four settings sections of the controller setup screen: aim, reload, tap trigger and fine tuning.
#include "Shell/ControllerView.h"

#include "Controller/ControllerModel.h"
#include "Platform/SystemSettings.h"
#include "Shell/AudioMeter.h"
#include "Shell/ControllerViewParts.h"
#include "Shell/Fonts.h"
#include "Shell/Icons.h"
#include "Shell/ShellControls.h"
#include "Shell/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

using shellparts::label;

namespace {

// Reads the bytes as UTF-8, so text coming from the model has to be UTF-8 to show correctly.
QString fromStd(const std::string& s)
{
    return QString::fromStdString(s);
}

// The refresh methods write their labels through this, so a refresh that finds the same string
// does not call setText at all.
void setTextIfChanged(QLabel* l, const QString& text)
{
    if (l->text() != text)
        l->setText(text);
}

// The same for buttons whose title depends on state. They are created with an empty title and get
// their first one from the section's refresh method.
void setTextIfChanged(QPushButton* b, const QString& text)
{
    if (b->text() != text)
        b->setText(text);
}

// Installs the layout on `section`, which owns it from then on and must not have a layout already.
// Zero margins replace the style's defaults, and the top alignment keeps the rows packed upwards
// when the section is given more height than it needs.
QVBoxLayout* sectionStack(QWidget* section, int spacing)
{
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignTop);
    return column;
}

// A pop-up menu with a chevron drawn by us (the style sheet removes the style's arrow).
class PopUpBox final : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    // The wheel scrolls the settings column; it never changes the choice (the input or the axis).
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

    // The base class paints first, so the chevron lies on top of the background and text. The pen
    // colour is picked by hand because the disabled colour in the style sheet does not reach a
    // painter of our own.
    void paintEvent(QPaintEvent* event) override
    {
        QComboBox::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(
            QPen(isEnabled() ? Theme::primary() : Theme::white(0.3), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The centre of the chevron pair, 12 from the right edge and halfway down. In a box 200
        // wide and 22 high it is (188, 11): the upper stroke runs (185, 9.5), (188, 6.5), (191,
        // 9.5) and the lower one mirrors it below. Its 6 width falls inside the 20 that the style
        // sheet reserves for the drop-down.
        const QPointF c(width() - 12, height() / 2.0);
        p.drawPolyline(QPolygonF({ c + QPointF(-3, -1.5), c + QPointF(0, -4.5), c + QPointF(3, -1.5) }));
        p.drawPolyline(QPolygonF({ c + QPointF(-3, 1.5), c + QPointF(0, 4.5), c + QPointF(3, 1.5) }));
    }
};

QComboBox* popUp(double fontSize, QWidget* parent)
{
    auto* box = new PopUpBox(parent);
    box->setFont(Fonts::font(fontSize));
    // Neither a click nor Tab gives the box keyboard focus, so keys meant for the rest of the
    // window are not taken by it.
    box->setFocusPolicy(Qt::NoFocus);
    // An explicit list view takes the place of the style's default one, so the QAbstractItemView
    // rules below govern how the open list looks. The box takes ownership of it.
    box->setView(new QListView(box));
    // The arrow is given no image and no width, while the drop-down keeps 20 of empty space. Text
    // therefore stops short of the chevron painted in paintEvent; change that width and the
    // chevron's offset together.
    box->setStyleSheet(QStringLiteral(
        "QComboBox { background: rgba(255,255,255,0.1); color: rgba(255,255,255,0.85); border: none;"
        " border-radius: 5px; padding: 2px 8px; min-height: 18px; }"
        "QComboBox:disabled { color: rgba(255,255,255,0.3); background: rgba(255,255,255,0.05); }"
        "QComboBox::drop-down { border: none; width: 20px; } QComboBox::down-arrow { image: none; width: 0; }"
        "QComboBox QAbstractItemView { background: rgb(36,38,40); color: rgba(255,255,255,0.9);"
        " selection-background-color: rgba(255,255,255,0.18); border: 1px solid rgba(255,255,255,0.1); }"));
    return box;
}

QCheckBox* checkBox(const QString& text, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setFont(Fonts::font(11));
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

} // namespace

// 01 Aim: aim source, motion connection, attitude and the single-earbud tips.
QWidget* ControllerView::motionControls(QWidget* parent)
{
    // Leaves pointers to the changing widgets in m_parts. refreshMotion uses them without a null
    // check, so it may run only after this method; it also supplies the texts left empty here and
    // decides which rows are visible.
    auto* section = new QWidget(parent);
    auto* column = sectionStack(section, 12);
    column->addWidget(sectionLabel(QStringLiteral("01"), QStringLiteral("Aim"), section));

    // The order of the titles matters: index 0 is AirPods and index 1 is the mouse. The handler
    // below and refreshMotion both rely on it.
    m_parts.aimSource
        = new controls::SegmentedPicker({ QStringLiteral("AirPods"), QStringLiteral("Mouse · simulate") }, 12, section);
    m_parts.aimSource->setAccessibleName(QStringLiteral("Aim source"));
    connect(m_parts.aimSource, &controls::SegmentedPicker::chosen, this,
        [this](int index) { m_model.setMouseMode(index == 1); });
    column->addWidget(m_parts.aimSource);

    auto* status = new QHBoxLayout;
    status->setSpacing(8);
    m_parts.motionDot = new shellparts::Dot(6, Theme::muted(), section);
    status->addWidget(m_parts.motionDot, 0, Qt::AlignVCenter);
    m_parts.earbud = label(QString(), Fonts::font(12, Fonts::Weight::medium), Theme::primary(), section);
    status->addWidget(m_parts.earbud, 0, Qt::AlignVCenter);
    status->addStretch(1);
    column->addLayout(status);

    m_parts.motionMessage = label(QString(), Fonts::font(11), Theme::muted(), section, true);
    column->addWidget(m_parts.motionMessage);

    m_parts.motionButton = controls::borderedButton(QString(), controls::ControlSize::large, section);
    // The press follows the model's current value, not the title last drawn.
    connect(m_parts.motionButton, &QPushButton::clicked, this, [this] {
        if (m_model.motionWanted())
            m_model.stopMotion();
        else
            m_model.retryMotion();
    });
    column->addWidget(m_parts.motionButton, 0, Qt::AlignHCenter);

    // Calls the same model method as the large button does when motion is not wanted. The
    // difference is when it can be seen: refreshMotion shows it only while motion is wanted but
    // not yet streaming.
    m_parts.retry
        = controls::borderedButton(QStringLiteral("Retry connection"), controls::ControlSize::regular, section);
    connect(m_parts.retry, &QPushButton::clicked, this, [this] { m_model.retryMotion(); });
    column->addWidget(m_parts.retry, 0, Qt::AlignLeft);

    // Equal stretch factors and no spacing split the row into three columns of the same share,
    // whatever the width of the numbers.
    auto* angles = new QHBoxLayout;
    angles->setSpacing(0);
    m_parts.yaw = angle(QStringLiteral("YAW"), 0, section);
    m_parts.pitch = angle(QStringLiteral("PITCH"), 0, section);
    m_parts.roll = angle(QStringLiteral("ROLL"), 0, section);
    angles->addWidget(m_parts.yaw, 1);
    angles->addWidget(m_parts.pitch, 1);
    angles->addWidget(m_parts.roll, 1);
    column->addLayout(angles);

    m_parts.mouseHint = label(
        QStringLiteral("Move the mouse inside the panel and click. This tests the interface without AirPods tracking."),
        Fonts::font(10), Theme::orange(), section, true);
    column->addWidget(m_parts.mouseHint);

    // The tips sit in a container of their own so that one setVisible call hides them together. A
    // box layout skips a hidden widget, so no gap is left where they were.
    m_parts.earbudTips = new QWidget(section);
    auto* tips = sectionStack(m_parts.earbudTips, 12);
    tips->addWidget(label(QStringLiteral("To use an AirPod in your hand"), Fonts::font(11, Fonts::Weight::semibold),
        Theme::primary(), m_parts.earbudTips));
    tips->addWidget(
        label(QStringLiteral("In System Settings → AirPods, turn off Automatic Ear Detection. Put the other "
                             "earbud in its case and check that motion data is still arriving before "
                             "centering."),
            Fonts::font(10), Theme::muted(), m_parts.earbudTips, true));
    m_parts.openSettings = controls::linkButton(QStringLiteral("Open System Settings…"), 10, m_parts.earbudTips);
    connect(m_parts.openSettings, &QPushButton::clicked, this, [] { SystemSettings::shared().open(); });
    tips->addWidget(m_parts.openSettings, 0, Qt::AlignLeft);
    tips->addWidget(label(QStringLiteral("Turn ear detection back on to restore automatic audio pausing. Apple selects "
                                         "which earbud sends motion; the app shows the source received."),
        Fonts::font(10), Theme::muted(), m_parts.earbudTips, true));
    column->addWidget(m_parts.earbudTips);
    return section;
}

// Copies the model's state into the widgets. The const reference keeps this one-way: changes to
// the model come from the signal handlers set up in motionControls, not from a refresh.
void ControllerView::refreshMotion()
{
    const ControllerModel& m = m_model;
    m_parts.aimSource->setSelected(m.mouseMode() ? 1 : 0);
    // An exact string match: any other state, whatever it is called, leaves the dot muted and
    // counts as not connected for the retry button.
    const bool streaming = m.motionState() == "streaming";
    m_parts.motionDot->setColour(streaming ? Theme::lime() : Theme::muted());
    setTextIfChanged(m_parts.earbud, QStringLiteral("Earbud: ") + fromStd(m.sourceLabel()));
    setTextIfChanged(m_parts.motionMessage, fromStd(m.motionMessage()));
    setTextIfChanged(
        m_parts.motionButton, m.motionWanted() ? QStringLiteral("Stop sensors") : QStringLiteral("Connect sensors"));
    // Wanted and streaming hides the button, and so does not wanted. Wanted but not streaming
    // shows it beside "Stop sensors", so the user can either give up or try again.
    m_parts.retry->setVisible(m.motionWanted() && !streaming);
    m_parts.yaw->setValue(m.yaw());
    m_parts.pitch->setValue(m.pitch());
    m_parts.roll->setValue(m.roll());
    // The hint and the earbud tips are opposites: exactly one of the two is set visible for either
    // aim source.
    m_parts.mouseHint->setVisible(m.mouseMode());
    m_parts.earbudTips->setVisible(!m.mouseMode());
}

// 02 Reload: the gesture switch, its progress and the hint.
QWidget* ControllerView::reloadControls(QWidget* parent)
{
    // Hint, count and progress start empty and are filled by refreshReload, which needs the
    // widgets made here.
    auto* section = new QWidget(parent);
    auto* column = sectionStack(section, 10);
    column->addWidget(sectionLabel(QStringLiteral("02"), QStringLiteral("Reload"), section));

    // The connection below uses clicked, which Qt emits for a press but not for setChecked.
    // refreshReload can thus move the switch to the model's value without calling the setter again
    // and resetting a gesture.
    m_parts.gesture = new controls::ToggleSwitch(QStringLiteral("Reload with a gesture"), 12, section);
    // The model's setter resets a gesture under way.
    connect(m_parts.gesture, &QAbstractButton::clicked, this, [this](bool on) { m_model.setGestureReloadEnabled(on); });
    column->addWidget(m_parts.gesture);

    column->addWidget(label(QStringLiteral("Rotate the AirPod about 90° and return within 2.5 seconds. You can turn in "
                                           "any direction."),
        Fonts::font(11), Theme::muted(), section, true));

    m_parts.reloadProgress = new QProgressBar(section);
    // QProgressBar holds integers only, so the fraction 0 to 1 is stored in thousandths. This
    // maximum and the factor in refreshReload must stay equal.
    m_parts.reloadProgress->setRange(0, 1000);
    m_parts.reloadProgress->setTextVisible(false);
    m_parts.reloadProgress->setFixedHeight(5);
    m_parts.reloadProgress->setAccessibleName(QStringLiteral("Reload gesture progress"));
    // The %1 takes the lime colour as #rrggbb, which the style sheet understands; name() in this
    // form carries no alpha.
    m_parts.reloadProgress->setStyleSheet(
        QStringLiteral("QProgressBar { background: rgba(255,255,255,0.12); border: none; border-radius: 2px; }"
                       "QProgressBar::chunk { background: %1; border-radius: 2px; }")
            .arg(Theme::lime().name()));
    column->addWidget(m_parts.reloadProgress);

    m_parts.reloadHint = label(QString(), Fonts::font(11, Fonts::Weight::medium), Theme::lime(), section, true);
    column->addWidget(m_parts.reloadHint);
    m_parts.reloadCount = label(QString(), Fonts::mono(10), Theme::muted(), section);
    column->addWidget(m_parts.reloadCount);
    return section;
}

void ControllerView::refreshReload()
{
    const ControllerModel& m = m_model;
    // The switch is written only when it differs from the model, and with its signals blocked, so
    // listeners to toggled hear nothing from a refresh.
    if (m_parts.gesture->isChecked() != m.gestureReloadEnabled()) {
        const QSignalBlocker block(m_parts.gesture);
        m_parts.gesture->setChecked(m.gestureReloadEnabled());
    }
    // The finite test has to come first: clamp passes NaN through, and lround has no defined
    // result for it. NaN and both infinities give an empty bar, whereas a finite 1.2 is clamped to
    // 1 and gives a full one.
    const double progress = std::isfinite(m.reloadProgress()) ? std::clamp(m.reloadProgress(), 0.0, 1.0) : 0.0;
    // Rounds to the nearest step: 0.4375 becomes 437.5 and is stored as 438.
    m_parts.reloadProgress->setValue(static_cast<int>(std::lround(progress * 1000)));
    setTextIfChanged(m_parts.reloadHint, fromStd(m.reloadHint()));
    // Orange applies during a reload and also whenever the magazine is empty, even if no reload
    // has begun; otherwise the hint is lime.
    shellparts::setColour(
        m_parts.reloadHint, m.isReloading() || m.magazine().remaining == 0 ? Theme::orange() : Theme::lime());
    setTextIfChanged(m_parts.reloadCount, reloadCountText(m.reloadCount()));
}

// 03 Tap trigger: input, microphone, level meter and threshold.
QWidget* ControllerView::audioControls(QWidget* parent)
{
    auto* section = new QWidget(parent);
    // Spacing is placed item by item: the meter's threshold marker stands 2 above and below its
    // track, so the gaps around the meter are 2 shorter to keep 12 to the track.
    auto* column = sectionStack(section, 0);
    // These gaps are fixed spacers that stay in the column even when a neighbouring widget is
    // hidden. Rows that come and go must therefore carry their gap themselves, as the labels at
    // the end of the section do.
    auto gap = [column](int points) { column->addSpacing(points); };

    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    // The stretch of 1 gives the heading all spare width and so pushes the refresh button to the
    // right edge.
    heading->addWidget(sectionLabel(QStringLiteral("03"), QStringLiteral("Tap trigger"), section), 1);
    m_parts.refreshInputs = controls::symbolButton(
        static_cast<int>(Icons::Symbol::arrowClockwise), 13, false, QStringLiteral("Refresh audio inputs"), section);
    connect(m_parts.refreshInputs, &QPushButton::clicked, this, [this] { m_model.refreshInputs(false); });
    heading->addWidget(m_parts.refreshInputs, 0, Qt::AlignVCenter);
    column->addLayout(heading);
    gap(12);

    m_parts.input = popUp(12, section);
    m_parts.input->setAccessibleName(QStringLiteral("Microphone"));
    // The signal activated fires on a user's choice, not on setCurrentIndex, so refreshAudio
    // cannot select a device by accident. The id is looked up at that moment and stays right after
    // the list is rebuilt. Choosing "Select an input" passes 0.
    connect(m_parts.input, qOverload<int>(&QComboBox::activated), this,
        [this](int index) { m_model.setSelectedDevice(m_parts.input->itemData(index).toUInt()); });
    column->addWidget(m_parts.input);
    gap(12);

    auto* status = new QHBoxLayout;
    status->setSpacing(8);
    m_parts.audioDot = new shellparts::Dot(6, Theme::muted(), section);
    status->addWidget(m_parts.audioDot, 0, Qt::AlignVCenter);
    m_parts.audioStatus = label(QString(), Fonts::mono(9, Fonts::Weight::medium, 0.7), Theme::primary(), section);
    status->addWidget(m_parts.audioStatus, 0, Qt::AlignVCenter);
    status->addStretch(1);
    m_parts.peak = label(QString(), Fonts::mono(10), Theme::muted(), section);
    status->addWidget(m_parts.peak, 0, Qt::AlignVCenter);
    column->addLayout(status);
    // With the marker 4 higher than the track, half of that is 2 and the gap becomes 10; the
    // marker's own 2 brings the distance to the track back to 12.
    gap(12 - (AudioMeter::markerHeight - AudioMeter::meterHeight) / 2);

    m_parts.meter = new AudioMeter(section);
    column->addWidget(m_parts.meter);
    gap(12 - (AudioMeter::markerHeight - AudioMeter::meterHeight) / 2);

    // The range is −50 to −3, with the current value and its text given at creation. refreshAudio
    // later writes both again from the model.
    m_parts.threshold = sliderRow(
        QStringLiteral("Threshold"), m_model.thresholdDb(), -50, -3, thresholdText(m_model.thresholdDb()), section);
    connect(m_parts.threshold, &shellparts::SliderRow::edited, this, [this](double db) { m_model.setThresholdDb(db); });
    column->addWidget(m_parts.threshold);
    gap(12);

    column->addWidget(label(QStringLiteral("The white line is the threshold. Lower it if taps do not reach it. Keep it "
                                           "above background noise so the detector can reset between taps."),
        Fonts::font(10), Theme::muted(), section, true));
    gap(12);

    m_parts.resetThreshold = controls::linkButton(QStringLiteral("Reset threshold (−16 dBFS)"), 10, section);
    // Changes the model only; the slider, its text and the meter's line follow at the next
    // refreshAudio. The −16 is also written out in the button's title, so the two must be changed
    // together.
    connect(m_parts.resetThreshold, &QPushButton::clicked, this, [this] { m_model.setThresholdDb(-16); });
    column->addWidget(m_parts.resetThreshold, 0, Qt::AlignLeft);
    gap(12);

    m_parts.microphone = controls::borderedButton(QString(), controls::ControlSize::large, section);
    // One call serves starting, cancelling and stopping. The model decides which applies, while
    // refreshAudio picks the title to match.
    connect(m_parts.microphone, &QPushButton::clicked, this, [this] { m_model.toggleMicrophone(); });
    column->addWidget(m_parts.microphone, 0, Qt::AlignLeft);
    gap(12);

    m_parts.audioMessage = label(QString(), Fonts::font(11), Theme::muted(), section, true);
    column->addWidget(m_parts.audioMessage);
    // Shown only when no sound server answers: an empty input list alone does not say why.
    m_parts.noSoundServer = label(QStringLiteral("No sound server is running. Start PulseAudio or PipeWire; its "
                                                 "inputs appear here within a few seconds."),
        Fonts::font(11), Theme::orange(), section, true);
    // The 12 above is a margin inside the label, so it vanishes with the label when hidden. A
    // spacer would leave an empty strip.
    m_parts.noSoundServer->setContentsMargins(0, 12, 0, 0);
    column->addWidget(m_parts.noSoundServer);

    // Shown only while listening; each brings its own 12 above it.
    m_parts.timing = label(QString(), Fonts::mono(9), Theme::muted(), section);
    m_parts.timing->setContentsMargins(0, 12, 0, 0);
    column->addWidget(m_parts.timing);
    m_parts.timingNote
        = label(QStringLiteral("These are capture timings, not total shot latency. Other sharp sounds can "
                               "also trigger a shot."),
            Fonts::font(10), Theme::muted(), section, true);
    m_parts.timingNote->setContentsMargins(0, 12, 0, 0);
    column->addWidget(m_parts.timingNote);
    return section;
}

// Brings the section in line with the model: first the input list, then the selection within it,
// then the status, meter and buttons. The list must be settled before the selection, because
// rebuilding it discards the current row.
void ControllerView::refreshAudio()
{
    const ControllerModel& m = m_model;
    // Listening is tested before requesting in the choices below, so if both were true the
    // listening texts would win.
    const bool listening = m.audioState() == "listening";
    const bool requesting = m.isRequestingMic();

    // The picker's entries follow the model's list; rebuilt only when it changes.
    QList<QPair<QString, uint>> entries { { QStringLiteral("Select an input"), 0u } };
    // Row 0 is the prompt with id 0, so the model's device number i, counted from 0, lands in row
    // i + 1.
    for (const InputDevice& d : m.devices())
        entries.append({ fromStd(d.name), d.id });
    // Counts are compared first, which keeps the row index in range, and the loop stops at the
    // first difference. Both name and id count: a device renamed under the same id still causes a
    // rebuild.
    bool same = m_parts.input->count() == entries.size();
    for (int i = 0; same && i < entries.size(); ++i)
        same = m_parts.input->itemText(i) == entries[i].first
            && m_parts.input->itemData(i).toUInt() == entries[i].second;
    // Stays in force until the method returns, so clearing, refilling and reselecting emit no
    // currentIndexChanged.
    const QSignalBlocker block(m_parts.input);
    if (!same) {
        m_parts.input->clear();
        for (const auto& [name, id] : entries)
            m_parts.input->addItem(name, id);
    }
    // The cast gives the value the same type as the ids stored by addItem, so the lookup compares
    // like with like.
    const int selected = m_parts.input->findData(static_cast<uint>(m.selectedDevice()));
    // findData returns −1 for an id that is not in the list. With devices 41 and 57, a selection
    // of 57 shows row 2; if 57 is unplugged, the box falls back to row 0. Only the display changes
    // here, not the model's selection.
    m_parts.input->setCurrentIndex(selected >= 0 ? selected : 0);
    // The input can be changed only while the microphone is off; a start in progress locks it as
    // well.
    m_parts.input->setEnabled(!listening && !requesting);

    m_parts.audioDot->setColour(listening ? Theme::lime() : Theme::muted());
    setTextIfChanged(m_parts.audioStatus,
        listening        ? QStringLiteral("LISTENING")
            : requesting ? QStringLiteral("CONNECTING AUDIO")
                         : QStringLiteral("MICROPHONE OFF"));
    setTextIfChanged(m_parts.peak, peakText(m.peakDb()));
    // The meter and the slider below get the same threshold, so the white line moves along with
    // the slider.
    m_parts.meter->setValues(m.peakDb(), m.heldPeakDb(), m.thresholdDb());
    m_parts.threshold->setValue(m.thresholdDb());
    m_parts.threshold->setText(thresholdText(m.thresholdDb()));
    setTextIfChanged(m_parts.microphone,
        listening        ? QStringLiteral("Stop microphone")
            : requesting ? QStringLiteral("Cancel activation")
                         : QStringLiteral("Enable microphone"));
    setTextIfChanged(m_parts.audioMessage, fromStd(m.audioMessage()));
    m_parts.noSoundServer->setVisible(m.soundServerMissing());
    // The text is kept up to date even while hidden, so it is already current when listening makes
    // it visible.
    setTextIfChanged(m_parts.timing, timingText(m.bufferMs(), m.deliveryMs()));
    m_parts.timing->setVisible(listening);
    m_parts.timingNote->setVisible(listening);
}

// 04 Fine tuning: sensitivity, smoothing, aim rewind, axis and inversion.
QWidget* ControllerView::aimControls(QWidget* parent)
{
    // Rows whose values refreshAim rewrites are kept in m_parts, so this method must run before
    // it.
    auto* section = new QWidget(parent);
    auto* column = sectionStack(section, 10);
    column->addWidget(sectionLabel(QStringLiteral("04"), QStringLiteral("Fine tuning"), section));

    // Like the two sliders after it, this one starts from the model's value and reports user edits
    // straight to the model's setter. The limits are 0.4 to 3.0 here, 0 to 1 for smoothing and 0
    // to 200 ms for the rewind.
    m_parts.sensitivity = sliderRow(QStringLiteral("Sensitivity"), m_model.sensitivity(), 0.4, 3.0,
        sensitivityText(m_model.sensitivity()), section);
    connect(m_parts.sensitivity, &shellparts::SliderRow::edited, this, [this](double v) { m_model.setSensitivity(v); });
    column->addWidget(m_parts.sensitivity);
    m_parts.smoothing = sliderRow(
        QStringLiteral("Smoothing"), m_model.smoothing(), 0, 1, smoothingText(m_model.smoothing()), section);
    connect(m_parts.smoothing, &shellparts::SliderRow::edited, this, [this](double v) { m_model.setSmoothing(v); });
    column->addWidget(m_parts.smoothing);
    m_parts.rewind = sliderRow(QStringLiteral("Aim rewind before tap"), m_model.compensationMs(), 0, 200,
        rewindText(m_model.compensationMs()), section);
    connect(m_parts.rewind, &shellparts::SliderRow::edited, this, [this](double v) { m_model.setCompensationMs(v); });
    column->addWidget(m_parts.rewind);

    auto* axisRow = new QHBoxLayout;
    axisRow->setSpacing(8);
    axisRow->addWidget(label(QStringLiteral("Horizontal axis"), Fonts::font(11), Theme::primary(), section));
    m_parts.horizontalAxis = popUp(11, section);
    // The handler below and refreshAim go by row number, not by the item data, so yaw must stay in
    // row 0 and roll in row 1 unless both are changed too.
    m_parts.horizontalAxis->addItem(QStringLiteral("Yaw · side to side"), 0);
    m_parts.horizontalAxis->addItem(QStringLiteral("Roll · tilt"), 1);
    m_parts.horizontalAxis->setAccessibleName(QStringLiteral("Horizontal axis"));
    connect(m_parts.horizontalAxis, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // Every row other than 1 means yaw, which makes yaw the fallback.
        m_model.setHorizontalAxis(index == 1 ? AimHorizontalAxis::roll : AimHorizontalAxis::yaw);
    });
    axisRow->addWidget(m_parts.horizontalAxis, 1);
    column->addLayout(axisRow);

    auto* inversion = new QHBoxLayout;
    inversion->setSpacing(8);
    m_parts.invertX = checkBox(QStringLiteral("Invert X"), section);
    m_parts.invertY = checkBox(QStringLiteral("Invert Y"), section);
    connect(m_parts.invertX, &QCheckBox::clicked, this, [this](bool on) { m_model.setInvertX(on); });
    connect(m_parts.invertY, &QCheckBox::clicked, this, [this](bool on) { m_model.setInvertY(on); });
    inversion->addWidget(m_parts.invertX);
    inversion->addWidget(m_parts.invertY);
    inversion->addStretch(1);
    column->addLayout(inversion);
    return section;
}

// Writes the model's values back into the controls. Each slider gets value and text separately,
// since the wording comes from the view's own text helpers; update both or the number shown may no
// longer match the handle.
void ControllerView::refreshAim()
{
    const ControllerModel& m = m_model;
    m_parts.sensitivity->setValue(m.sensitivity());
    m_parts.sensitivity->setText(sensitivityText(m.sensitivity()));
    m_parts.smoothing->setValue(m.smoothing());
    m_parts.smoothing->setText(smoothingText(m.smoothing()));
    m_parts.rewind->setValue(m.compensationMs());
    m_parts.rewind->setText(rewindText(m.compensationMs()));
    {
        // setCurrentIndex would emit currentIndexChanged; the inner braces end the blocking as
        // soon as the row is set.
        const QSignalBlocker block(m_parts.horizontalAxis);
        m_parts.horizontalAxis->setCurrentIndex(m.horizontalAxis() == AimHorizontalAxis::roll ? 1 : 0);
    }
    {
        // Both boxes are blocked before either is written, so toggled is not emitted while only
        // one of them matches the model.
        const QSignalBlocker bx(m_parts.invertX);
        const QSignalBlocker by(m_parts.invertY);
        m_parts.invertX->setChecked(m.invertX());
        m_parts.invertY->setChecked(m.invertY());
    }
}
