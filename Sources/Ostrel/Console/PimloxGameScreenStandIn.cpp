// A plain game screen that stands where a game's own screen is not built yet: its title, score and
// pause message, "SAVE & EXIT", the controller settings and "RESUME", with the screen's appearance
// and leaving handlers supplied by its host.
#include "Console/PimloxGameScreenStandIn.h"

#include "Console/PimloxStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// Lays out a fixed column of header row, status line and resume button, and passes each button
// click to the matching hook of the host. The status text is pulled, not pushed: refresh asks the
// status hook for it once during construction, then whenever a caller invokes the slot. The hooks
// are kept for the widget's whole life, and an empty one makes its button do nothing.
PimloxGameScreenStandIn::PimloxGameScreenStandIn(Hooks hooks, QWidget* parent)
    : QWidget(parent)
    , m_hooks(std::move(hooks))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(18);
    auto* header = new QHBoxLayout;
    m_leave = new PimloxButton(QStringLiteral("SAVE & EXIT"), false, this);
    connect(m_leave, &QPushButton::clicked, this, [this] {
        // The hook is copied to a local before the call, so the function being run stays alive
        // even if it destroys this screen. Nothing here touches the screen after the call.
        if (auto leave = m_hooks.saveAndExit)
            leave();
    });
    header->addWidget(m_leave);
    header->addStretch(1);
    auto* title = new QLabel(m_hooks.title, this);
    title->setFont(PimloxStyle::label(18, 1));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(PimloxStyle::yellow().name()));
    header->addWidget(title);
    header->addStretch(1);
    m_settings = new PimloxButton(QStringLiteral("SETTINGS"), false, this);
    connect(m_settings, &QPushButton::clicked, this, [this] {
        if (auto settings = m_hooks.settings)
            settings();
    });
    header->addWidget(m_settings);
    column->addLayout(header);
    column->addStretch(1);
    m_status = new QLabel(this);
    m_status->setFont(PimloxStyle::label(16));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setStyleSheet(QStringLiteral("color: white;"));
    column->addWidget(m_status);
    m_resume = new PimloxButton(QStringLiteral("RESUME"), true, this);
    connect(m_resume, &QPushButton::clicked, this, [this] {
        if (auto resume = m_hooks.resume)
            resume();
    });
    column->addWidget(m_resume, 0, Qt::AlignHCenter);
    // One share of spare height above the status and two below put the message and button above
    // the middle.
    column->addStretch(2);
    refresh();
}

void PimloxGameScreenStandIn::refresh()
{
    // Without a status hook the label keeps the text it has.
    if (m_hooks.status)
        m_status->setText(m_hooks.status());
}

void PimloxGameScreenStandIn::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor::fromRgbF(0.025f, 0.035f, 0.075f));
}
