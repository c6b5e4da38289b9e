// The console's word that progress is not being kept: shown while writes of the settings fail.
#include "Console/PimloxSaveNotice.h"

#include "Console/PimloxStyle.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

PimloxSaveNotice::PimloxSaveNotice(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("saveNotice"));
    // Gives assistive tools both lines as one name for the notice.
    setAccessibleName(QString::fromUtf8(headline) + ". " + QString::fromUtf8(detail));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 12, 22, 12);
    layout->setSpacing(4);
    layout->addWidget(PimloxStyle::text(
        QString::fromUtf8(headline), PimloxStyle::label(12, 1), PimloxStyle::red(), this, Qt::AlignCenter));
    layout->addWidget(PimloxStyle::text(
        QString::fromUtf8(detail), PimloxStyle::font(12), PimloxStyle::white(0.7), this, Qt::AlignCenter));
    setCursor(Qt::PointingHandCursor);
}

void PimloxSaveNotice::place()
{
    // Placement needs a parent to centre in. The notice does not follow the parent's size by
    // itself, so this has to be called again after a resize. In a parent 900 wide, a notice 400
    // wide starts at 250.
    if (!parentWidget())
        return;
    adjustSize();
    const QSize size = sizeHint();
    setGeometry((parentWidget()->width() - size.width()) / 2, 16, size.width(), size.height());
    raise();
}

void PimloxSaveNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the 2 pixel pen, so the outline is not clipped.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(PimloxStyle::red(), 2));
    painter.setBrush(PimloxStyle::panel());
    painter.drawRoundedRect(box, 5, 5);
}

void PimloxSaveNotice::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from passing to the console underneath. The notice is only
    // hidden and can be shown again.
    event->accept();
    hide();
}
