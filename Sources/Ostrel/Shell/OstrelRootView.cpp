// The window's root view: the screen content, at least 1000 × 720, on black.
#include "Shell/OstrelRootView.h"

#include <QPainter>
#include <QVBoxLayout>

OstrelRootView::OstrelRootView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_content = new QWidget(this);
    m_content->setMinimumSize(minimumContentWidth, minimumContentHeight);
    layout->addWidget(m_content);
    setMinimumSize(minimumContentWidth, minimumContentHeight);
}

void OstrelRootView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::black);
}
