// The controller strip under the saloon shootout and the mini-games: aim source, connect, centre,
// microphone, the game's action (Space) and the settings button.
#include "Shell/GameInputBar.h"

#include "Controller/ControllerModel.h"
#include "Shell/ControllerViewParts.h"
#include "Shell/Fonts.h"
#include "Shell/Icons.h"
#include "Shell/ShellControls.h"
#include "Shell/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {
// Leaves a button alone when it already shows the text, as refresh() runs on every change signal
// whether or not this label is affected.
void setTextIfChanged(QPushButton* b, const QString& text)
{
    if (b->text() != text)
        b->setText(text);
}
} // namespace

// Clicks go straight to the controller, and its changed signal brings the new state back through
// refresh(), so the widgets hold no state of their own. The controller is kept by reference and
// must outlive the bar.
GameInputBar::GameInputBar(ControllerModel& controller, std::function<void()> configure, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_configure(std::move(configure))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);

    m_parts.aimSource = new controls::SegmentedPicker({ QStringLiteral("AirPods"), QStringLiteral("Mouse") }, 11, this);
    m_parts.aimSource->setFixedWidth(145);
    m_parts.aimSource->setAccessibleName(QStringLiteral("Control"));
    // Index 1 is the Mouse segment. The picker emits chosen for clicks only, so the setSelected()
    // in refresh() does not come back here.
    connect(m_parts.aimSource, &controls::SegmentedPicker::chosen, this,
        [this](int index) { m_controller.setMouseMode(index == 1); });
    row->addWidget(m_parts.aimSource, 0, Qt::AlignVCenter);

    // Created without text, like the other text buttons below; refresh() fills in the labels
    // before the constructor ends.
    m_parts.connect = controls::borderedButton(QString(), controls::ControlSize::small, this);
    QObject::connect(m_parts.connect, &QPushButton::clicked, this, [this] { m_controller.retryMotion(); });
    row->addWidget(m_parts.connect, 0, Qt::AlignVCenter);

    m_parts.centre = controls::borderedButton(QString(), controls::ControlSize::small, this);
    QObject::connect(m_parts.centre, &QPushButton::clicked, this, [this] { m_controller.center(); });
    // The key clicks the button only while it is visible and enabled, so the rules in refresh()
    // govern C as well as the mouse.
    controls::bindKey(m_parts.centre, Qt::Key_C);
    row->addWidget(m_parts.centre, 0, Qt::AlignVCenter);

    m_parts.microphone = controls::borderedButton(QString(), controls::ControlSize::small, this);
    QObject::connect(m_parts.microphone, &QPushButton::clicked, this, [this] { m_controller.toggleMicrophone(); });
    row->addWidget(m_parts.microphone, 0, Qt::AlignVCenter);

    row->addStretch(1);

    m_parts.action = controls::borderedButton(QString(), controls::ControlSize::small, this);
    QObject::connect(m_parts.action, &QPushButton::clicked, this, [this] { m_controller.fire(std::nullopt); });
    controls::bindKey(m_parts.action, Qt::Key_Space);
    row->addWidget(m_parts.action, 0, Qt::AlignVCenter);

    m_parts.settings = controls::symbolButton(
        static_cast<int>(Icons::Symbol::sliderHorizontal3), 13, true, QStringLiteral("Controller settings"), this);
    // A bordered 13-pixel symbol button comes out 31 by 25; the height is cut to 22 to line up
    // with the small buttons in the row.
    m_parts.settings->setFixedHeight(22);
    QObject::connect(m_parts.settings, &QPushButton::clicked, this, [this] {
        // Copied: the host may replace or destroy the bar while configuring.
        if (auto configure = m_configure)
            configure();
    });
    row->addWidget(m_parts.settings, 0, Qt::AlignVCenter);
    column->addLayout(row);

    m_parts.message = shellparts::label(QString(), Fonts::font(10), Theme::orange(), this, true);
    column->addWidget(m_parts.message);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QObject::connect(&m_controller, &ControllerModel::changed, this, &GameInputBar::refresh);
    // Until setGame() is called, m_isPlaying is false, so this first pass leaves the action button
    // hidden.
    refresh();
}

// The values are stored, not just applied, because later controller changes combine them with the
// controller's state again.
void GameInputBar::setGame(bool isPlaying, bool canShoot, const QString& actionLabel)
{
    m_isPlaying = isPlaying;
    m_canShoot = canShoot;
    m_actionLabel = actionLabel;
    refresh();
}

// Derives every control from the controller and the stored game values without changing either, so
// it can be called at any time and repeatedly.
void GameInputBar::refresh()
{
    const ControllerModel& c = m_controller;
    const bool earbud = !c.mouseMode();
    m_parts.aimSource->setSelected(c.mouseMode() ? 1 : 0);

    setTextIfChanged(m_parts.connect, c.motionWanted() ? QStringLiteral("Reconnect") : QStringLiteral("Connect"));
    // Stays enabled while motion is wanted but not yet streaming, so that Reconnect can be
    // pressed.
    m_parts.connect->setEnabled(c.motionState() != "streaming");
    m_parts.connect->setVisible(earbud);

    setTextIfChanged(m_parts.centre, c.centering() ? QStringLiteral("Centering…") : QStringLiteral("Center · C"));
    m_parts.centre->setEnabled(c.motionState() == "streaming" && !c.centering());
    m_parts.centre->setVisible(earbud);

    // Listening is tested first and wins over a pending request for the label; the request alone
    // decides whether the button is enabled.
    setTextIfChanged(m_parts.microphone,
        c.audioState() == "listening" ? QStringLiteral("Mic on")
            : c.isRequestingMic()     ? QStringLiteral("Connecting audio…")
                                      : QStringLiteral("Enable mic"));
    m_parts.microphone->setEnabled(!c.isRequestingMic());
    m_parts.microphone->setVisible(earbud);

    setTextIfChanged(m_parts.action, m_actionLabel + QStringLiteral(" · Space"));
    // Both sides must agree: if the controller can fire but the game does not let the player act,
    // the button is greyed and Space does nothing.
    m_parts.action->setEnabled(c.canFire() && m_canShoot);
    m_parts.action->setVisible(m_isPlaying);

    const bool trouble = c.audioState() == "error" || c.audioState() == "denied";
    const QString message = QString::fromStdString(c.audioMessage());
    if (m_parts.message->text() != message)
        m_parts.message->setText(message);
    // Shown for error and denied only, in mouse mode too. The text is kept current even while the
    // label is hidden.
    m_parts.message->setVisible(trouble);
}

void GameInputBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::panel());
    p.drawRoundedRect(rect(), 12, 12);
}
