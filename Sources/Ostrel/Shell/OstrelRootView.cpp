// The window's root view: the screen content, at least 1000 × 720, on black.
#include "Shell/OstrelRootView.h"

#include "Shell/StandInHome.h"

#include <QPainter>
#include <QVBoxLayout>

OstrelRootView::OstrelRootView(ControllerModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stand-in home (duck hunt and controller setup) is the content until the console takes its place.
    m_content = new StandInHome(m_model, this);
    m_content->setMinimumSize(minimumContentWidth, minimumContentHeight);
    layout->addWidget(m_content);
    setMinimumSize(minimumContentWidth, minimumContentHeight);
}

void OstrelRootView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::black);
}
