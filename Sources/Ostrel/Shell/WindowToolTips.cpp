// Tooltips drawn inside the window they belong to, so every desktop shows them the same.
#include "Shell/WindowToolTips.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr const char* tipName = "windowToolTip";

// Looks as the toolkit's own tooltip: the style's tip panel under a one-line label.
class TipLabel : public QLabel
{
public:
    explicit TipLabel(QWidget* window)
        : QLabel(window)
    {
        setObjectName(QString::fromLatin1(tipName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setForegroundRole(QPalette::ToolTipText);
        setBackgroundRole(QPalette::ToolTipBase);
        setPalette(QToolTip::palette());
        setFont(QToolTip::font());
        setMargin(1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this));
        setFrameStyle(QFrame::NoFrame);
        setAlignment(Qt::AlignLeft);
        setIndent(1);
        setTextFormat(Qt::AutoText);
        hide();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QStylePainter painter(this);
        QStyleOptionFrame option;
        option.initFrom(this);
        painter.drawPrimitive(QStyle::PE_PanelTipLabel, option);
        painter.end();
        QLabel::paintEvent(event);
    }
};

} // namespace

WindowToolTips::WindowToolTips(QObject* parent)
    : QObject(parent)
    , m_expiry(new QTimer(this))
{
    m_expiry->setSingleShot(true);
    connect(m_expiry, &QTimer::timeout, this, &WindowToolTips::hide);
}

void WindowToolTips::install(QApplication& application)
{
    if (application.findChild<WindowToolTips*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    application.installEventFilter(new WindowToolTips(&application));
}

QLabel* WindowToolTips::shownTip(const QWidget* window)
{
    if (!window)
        return nullptr;
    auto* tip = window->findChild<QLabel*>(QString::fromLatin1(tipName), Qt::FindDirectChildrenOnly);
    return tip && tip->isVisible() ? tip : nullptr;
}

bool WindowToolTips::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget == m_tip)
            return false;
        // A widget without a tip passes the question on to its parent, as the toolkit does.
        if (widget->toolTip().isEmpty())
            return false;
        show(widget, *static_cast<QHelpEvent*>(event));
        return true;
    }
    case QEvent::Leave:
    case QEvent::Hide:
        if (watched == m_widget)
            hide();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
        if (m_tip && m_tip->isVisible())
            hide();
        break;
    default:
        break;
    }
    return false;
}

void WindowToolTips::show(QWidget* widget, const QHelpEvent& help)
{
    QWidget* window = widget->window();
    if (m_tip && m_tip->parentWidget() != window) {
        m_tip->deleteLater();
        m_tip = nullptr;
    }
    if (!m_tip)
        m_tip = new TipLabel(window);
    m_widget = widget;
    const QString text = widget->toolTip();
    m_tip->setWordWrap(Qt::mightBeRichText(text));
    m_tip->setText(text);
    m_tip->adjustSize();

    // Below and right of the pointer as the toolkit places its tips, turned to the other side
    // where the window ends, and never past the window's edges.
    const QSize size = m_tip->size();
    QPoint at = window->mapFromGlobal(help.globalPos()) + QPoint(2, 16);
    if (at.x() + size.width() > window->width())
        at.rx() -= 4 + size.width();
    if (at.y() + size.height() > window->height())
        at.ry() -= 24 + size.height();
    at.setX(std::clamp(at.x(), 0, std::max(0, window->width() - size.width())));
    at.setY(std::clamp(at.y(), 0, std::max(0, window->height() - size.height())));
    m_tip->move(at);
    m_tip->show();
    m_tip->raise();
    // The toolkit's own time a tip stays: ten seconds, longer for long texts.
    m_expiry->start(10000 + 40 * std::max(0, int(text.size()) - 100));
}

void WindowToolTips::hide()
{
    m_expiry->stop();
    m_widget = nullptr;
    if (m_tip)
        m_tip->hide();
}
