// The window's root view: the screen content, at least 1000 × 720, on black.
#include "App/OstrelRootView.h"

#include "Console/PimloxConsoleView.h"
#include "Console/PimloxStore.h"
#include "Platform/UserDefaults.h"

#include <QPainter>
#include <QVBoxLayout>

OstrelRootView::OstrelRootView(ControllerModel& model, QWidget* parent)
    : OstrelRootView(model, UserDefaults::standard(), parent)
{ }

OstrelRootView::OstrelRootView(ControllerModel& model, UserDefaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_store(std::make_unique<PimloxStore>(defaults, PimloxGame::catalog()))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The console is the whole content; it reopens a pending game's briefing as it is shown.
    m_content = new PimloxConsoleView(m_model, *m_store, defaults, this);
    m_content->setMinimumSize(minimumContentWidth, minimumContentHeight);
    layout->addWidget(m_content);
    setMinimumSize(minimumContentWidth, minimumContentHeight);
    m_content->appear();
}

OstrelRootView::~OstrelRootView()
{
    // The console and its run read the store, so they go first.
    m_content->disappear();
    delete m_content;
    m_content = nullptr;
}

QWidget* OstrelRootView::content() const
{
    return m_content;
}

void OstrelRootView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::black);
}
