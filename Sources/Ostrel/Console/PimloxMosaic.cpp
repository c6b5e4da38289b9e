// The cover wall: layout, idle drift, saved position, drag, focus and highlight.
#include "Console/PimloxMosaic.h"

#include "Console/PimloxCoverCard.h"
#include "Platform/HostClock.h"
#include "Platform/ReduceMotion.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

// ---------------------------------------------------------------- the viewport

MosaicScrollView::MosaicScrollView(QWidget* parent)
    : QWidget(parent)
    , m_document(new QWidget(this))
{
    // A click, not the Tab key, gives the viewport focus, and keyPressEvent needs that focus to
    // scroll.
    setFocusPolicy(Qt::ClickFocus);
    // The viewport paints the black the cards stand on itself, so it is opaque: a move of the wall
    // then shifts the pixels on screen and paints only the strip it uncovers (and what stands over
    // it), instead of every card again.
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    m_document->setAttribute(Qt::WA_NoSystemBackground, true);
}

void MosaicScrollView::paintEvent(QPaintEvent* event)
{
    // Only the gaps between the cards reach here; the cards paint all of their own places.
    QPainter painter(this);
    for (const QRect& box : event->region())
        painter.fillRect(box, Qt::black);
}

void MosaicScrollView::setOffset(double offset)
{
    // Rounding NaN or infinity to a pixel has no usable result, so such an offset becomes 0. The
    // range is not checked here: scrollBy and PimloxMosaic::moveTo clamp before they call.
    if (!std::isfinite(offset))
        offset = 0;
    m_offset = offset;
    placeDocument();
    emit boundsChanged();
}

void MosaicScrollView::scrollBy(double delta)
{
    const double range = std::max(double(m_document->height()) - height(), 0.0);
    const double target = std::clamp(m_offset + delta, 0.0, range);
    // At either end the target equals the current offset, so no boundsChanged is sent for a wall
    // that did not move.
    if (target != m_offset)
        setOffset(target);
}

void MosaicScrollView::placeDocument()
{
    // The offset keeps its fraction while the document sits on whole pixels, so small steps add
    // up: 10.4 places it at -10 and 10.6 at -11. A step that does not change the rounded place
    // moves nothing.
    const int top = -int(std::lround(m_offset));
    const int dy = top - m_document->y();
    if (dy == 0)
        return;
    if (!canShiftPixels(dy)) {
        m_document->move(0, top);
        return;
    }
    // Shifting moves every child; the overlays go back where they stood, which repaints only their
    // own places.
    std::vector<std::pair<QWidget*, QPoint>> overlays;
    // The places are noted before the shift, since afterwards the overlays have already moved.
    // Child windows are left out because they have a position of their own.
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && widget != m_document && !widget->isWindow())
            overlays.emplace_back(widget, widget->pos());
    }
    // This moves the document by dy along with the pixels, which brings it to top without a
    // separate move.
    scroll(0, dy);
    for (const auto& [widget, at] : overlays)
        widget->move(at);
}

bool MosaicScrollView::canShiftPixels(int dy) const
{
    if (!isVisible())
        return false;
    // A shift by a fraction of a device pixel cannot reuse the pixels on screen.
    const double pixels = dy * devicePixelRatioF();
    // At a pixel ratio of 1.5, a dy of 1 is 1.5 device pixels and needs a repaint, while a dy of 2
    // is exactly 3 and can be shifted.
    if (pixels != std::round(pixels))
        return false;
    // Under an effect (the dimmed wall behind a modal) the pixels on screen are not the wall's own.
    for (const QWidget* widget = this; widget; widget = widget->parentWidget()) {
        if (widget->graphicsEffect())
            return false;
        if (widget->isWindow())
            break;
    }
    return true;
}

void MosaicScrollView::wheelEvent(QWheelEvent* event)
{
    // Accepted before the input check, so a wall that takes no input swallows the wheel instead of
    // passing it to its parent.
    event->accept();
    if (!acceptsInput)
        return;
    if (const auto call = interacted)
        call();
    // Trackpads report points; wheels report notches of 120, three 16-point lines each.
    const double delta
        = !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 120.0 * 48.0;
    // Turning the wheel up gives a positive delta but must lead toward the start, hence the minus
    // sign.
    scrollBy(-delta);
}

void MosaicScrollView::keyPressEvent(QKeyEvent* event)
{
    if (!acceptsInput) {
        event->accept();
        return;
    }
    // A page leaves 40 of the old view visible: a height of 800 moves by 760. The lower bound
    // keeps the step positive in a very short viewport.
    const double page = std::max(height() - 40, 40);
    double delta = 0;
    switch (event->key()) {
    case Qt::Key_Up:
        delta = -40;
        break;
    case Qt::Key_Down:
        delta = 40;
        break;
    case Qt::Key_PageUp:
        delta = -page;
        break;
    case Qt::Key_PageDown:
        delta = page;
        break;
    case Qt::Key_Home:
        // An oversized step is enough for Home and End, because scrollBy clamps the sum to the
        // exact first or last offset.
        delta = -std::numeric_limits<double>::max();
        break;
    case Qt::Key_End:
        delta = std::numeric_limits<double>::max();
        break;
    default:
        break;
    }
    if (const auto call = interacted)
        call();
    // A zero delta means the key is not a scroll key, so it goes on to the default handling. It
    // has still counted as an interaction.
    if (delta == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    scrollBy(delta);
}

void MosaicScrollView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (const auto call = resized)
        call();
}

// ---------------------------------------------------------------- the wall

PimloxMosaic::Metrics PimloxMosaic::metrics(double width, double height)
{
    Metrics m;
    // A width of 1000 gives 1008 / 180, so 5 columns. The cards are then (1000 - 16 - 32) / 5 =
    // 190 wide and 111 + 43 = 154 high. Below four columns' worth of width the cards get narrower
    // instead of fewer.
    m.columns = std::max(int(std::floor((width + 8) / 180)), 4);
    const int itemWidth = int(std::floor((width - 16 - 8 * (m.columns - 1)) / m.columns));
    const int itemHeight = int(std::floor(itemWidth / 1.7)) + 43;
    m.itemSize = QSize(itemWidth, itemHeight);
    // The two rows beyond the viewport's height make the wall taller than the view, so there is
    // something to scroll.
    m.rows = int(std::ceil(height / (itemHeight + spacing))) + 2;
    m.needed = m.columns * m.rows;
    return m;
}

int PimloxMosaic::cardCount(int games, int needed)
{
    if (games <= 0)
        return 0;
    // No games means no covers to repeat, hence the zero above. Otherwise the largest of the three
    // wins, so each game has at least one card.
    return std::max({ needed, minimumCards, games });
}

PimloxMosaic::PimloxMosaic(Description description, QWidget* parent, PimloxImageCache* cache)
    : QWidget(parent)
    , m_parent(std::move(description))
    , m_cache(cache)
    , m_lastInteraction(-std::numeric_limits<double>::infinity())
    , m_lastPersist(-std::numeric_limits<double>::infinity())
    , m_lastFocusToken(m_parent.focusToken)
{
    rebuildCards(minimumCards);

    // Building the views.
    auto* scroll = new MosaicScrollView(this);
    m_scroll = scroll;
    scroll->setGeometry(rect());
    // A provisional size, replaced by relayout once the viewport has been measured.
    scroll->document()->setGeometry(0, 0, 1000, 1200);
    // The cards get the same filter in reload, so a drag can begin on a gap or on a cover.
    scroll->document()->installEventFilter(this);

    // Installing.
    scroll->acceptsInput = m_parent.ambientEnabled;
    QPointer<PimloxMosaic> self(this);
    scroll->interacted = [self] {
        if (self)
            self->m_lastInteraction = HostClock::seconds();
    };
    scroll->resized = [self] {
        if (self)
            self->relayout();
    };
    connect(scroll, &MosaicScrollView::boundsChanged, this, &PimloxMosaic::scrolled);
    reload();

    auto* timer = new QTimer(this);
    timer->setInterval(1000 / 30);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &PimloxMosaic::ambientTick);
    timer->start();
    m_timer = timer;

    // The first layout once the views have their size.
    QTimer::singleShot(0, this, &PimloxMosaic::relayout);
}

PimloxMosaic::~PimloxMosaic()
{
    if (m_timer)
        m_timer->stop();
}

void PimloxMosaic::stop()
{
    // Saved directly, because the timed saving in scrolled may have skipped the latest moves.
    persistPosition();
    if (m_timer) {
        m_timer->stop();
        delete m_timer;
    }
    if (m_scroll)
        disconnect(m_scroll, &MosaicScrollView::boundsChanged, this, &PimloxMosaic::scrolled);
    m_stopped = true;
}

bool PimloxMosaic::timerActive() const
{
    return m_timer && m_timer->isActive();
}

double PimloxMosaic::offset() const
{
    return m_scroll ? m_scroll->offset() : 0;
}

double PimloxMosaic::maxOffset() const
{
    if (!m_scroll)
        return 0;
    return std::max(double(m_scroll->document()->height()) - m_scroll->contentSize().height(), 0.0);
}

int PimloxMosaic::columns() const
{
    if (!m_scroll || m_itemSize.isEmpty())
        return 1;
    // A row of n cards has only n - 1 gaps. Adding one spacing to the usable width lets each card
    // count as its width plus a gap, so the division gives n.
    return std::max(
        int(std::floor((m_scroll->document()->width() - 16 + spacing) / (m_itemSize.width() + spacing))), 1);
}

PimloxCoverCard* PimloxMosaic::card(int index) const
{
    if (index < 0 || index >= int(m_cardViews.size()))
        return nullptr;
    return m_cardViews[std::size_t(index)];
}

void PimloxMosaic::rebuildCards(int minimumCount)
{
    m_cards.clear();
    const auto& games = m_parent.games;
    if (games.empty())
        return;
    const std::size_t n = std::max(games.size(), std::size_t(std::max(minimumCount, 0)));
    m_cards.reserve(n);
    // Games repeat in order to fill the wall: three games on seven cards give A B C A B C A. One
    // game can therefore stand at several indexes, and nearestIndex chooses among them.
    for (std::size_t i = 0; i < n; ++i)
        m_cards.push_back(games[i % games.size()]);
}

void PimloxMosaic::reload()
{
    if (!m_scroll)
        return;
    QWidget* document = m_scroll->document();
    // Only the difference in number is deleted or created, at the end of the list. Remaining
    // widgets are reused, and the loop over configure gives each its current game.
    while (m_cardViews.size() > m_cards.size()) {
        delete m_cardViews.back();
        m_cardViews.pop_back();
    }
    while (m_cardViews.size() < m_cards.size()) {
        const std::size_t index = m_cardViews.size();
        auto* card = new PimloxCoverCard(m_cards[index], {}, false, {}, document, m_cache);
        card->installEventFilter(this);
        // A child added to a parent already on screen stays hidden until it is shown.
        card->show();
        m_cardViews.push_back(card);
    }
    for (int i = 0; i < int(m_cards.size()); ++i)
        configure(i);
    placeCards();
}

void PimloxMosaic::placeCards()
{
    // Before relayout has worked out a card size there is nothing to place by.
    if (m_itemSize.isEmpty() || !m_scroll)
        return;
    const int c = std::max(
        1, int(std::floor((m_scroll->document()->width() - 2 * inset + spacing) / (m_itemSize.width() + spacing))));
    for (int i = 0; i < int(m_cardViews.size()); ++i) {
        // With 5 columns, index 7 lands in row 1, column 2.
        const int row = i / c, column = i % c;
        m_cardViews[std::size_t(i)]->setGeometry(int(inset + column * (m_itemSize.width() + spacing)),
            int(inset + row * (m_itemSize.height() + spacing)), m_itemSize.width(), m_itemSize.height());
    }
}

void PimloxMosaic::configure(int index)
{
    // Both lists are checked because rebuildCards changes the games before reload brings the
    // widgets into step.
    if (index < 0 || index >= int(m_cards.size()) || index >= int(m_cardViews.size()))
        return;
    const PimloxGame& game = m_cards[std::size_t(index)];
    const auto found = m_parent.progress.find(game.id);
    const PimloxProgress progress = found != m_parent.progress.end() ? found->second : PimloxProgress {};
    PimloxCoverCard* card = m_cardViews[std::size_t(index)];
    card->setCard(game, progress, m_highlightedIndex == index);
    QPointer<PimloxMosaic> self(this);
    // The game is captured by value, so the action does not depend on m_cards, which rebuildCards
    // empties.
    card->setAction([self, game] {
        if (self)
            self->cardClicked(game);
    });
}

void PimloxMosaic::cardClicked(const PimloxGame& game)
{
    if (!m_parent.ambientEnabled)
        return;
    m_lastInteraction = HostClock::seconds();
    // The position is saved before the host is told, since inspect may take the user away from the
    // wall.
    persistPosition();
    if (const auto inspect = m_parent.inspect)
        inspect(game);
}

void PimloxMosaic::relayout()
{
    if (!m_scroll)
        return;
    // The viewport always fills the wall.
    if (m_scroll->geometry() != rect())
        m_scroll->setGeometry(rect());
    const double w = m_scroll->contentSize().width();
    const double h = m_scroll->contentSize().height();
    // A viewport this narrow is treated as not laid out yet. Returning here also leaves m_restored
    // false, so the saved position waits for a usable width.
    if (w <= 100)
        return;
    QWidget* document = m_scroll->document();
    // Differences of up to one unit are ignored. A caller that needs a full layout at an unchanged
    // size sets m_lastWidth to 0, as update does.
    if (std::abs(w - m_lastWidth) > 1 || std::abs(h - m_lastHeight) > 1) {
        m_lastWidth = w;
        m_lastHeight = h;
        const Metrics m = metrics(w, h);
        m_itemSize = m.itemSize;
        if (!m_parent.games.empty()) {
            const int wanted = cardCount(int(m_parent.games.size()), m.needed);
            // A new viewport size can need a different number of cards. The widgets are touched
            // only when that number really changes.
            if (wanted != int(m_cards.size())) {
                rebuildCards(wanted);
                reload();
            }
        }
        // The width must be set before placeCards, which derives its columns from the document.
        // The height follows once the rows are known.
        document->resize(int(w), std::max(document->height(), 1));
        placeCards();
        const int columnsLaidOut
            = std::max(1, int(std::floor((w - 2 * inset + spacing) / (m_itemSize.width() + spacing))));
        // Division rounded up: 32 cards in 5 columns give 36 / 5 = 7 rows, the last one partly
        // filled.
        const int rows = (int(m_cards.size()) + columnsLaidOut - 1) / columnsLaidOut;
        const double content = rows > 0 ? 2 * inset + rows * m_itemSize.height() + (rows - 1) * spacing : 0;
        // The document is at least as high as the viewport, so a short wall has a scroll range of
        // 0.
        document->resize(int(w), int(std::max(h, std::ceil(content))));
        // Moving to the current offset clamps it again, which matters when the new layout is
        // shorter.
        if (m_restored)
            moveTo(m_scroll->offset());
    }
    // Runs once, after the document has its real height, because moveTo would cut the saved offset
    // down to the provisional range.
    if (!m_restored && document->height() > 0) {
        m_restored = true;
        moveTo(m_parent.savedOffset.y());
        // A wall first shown with a highlight shows it at once, not only after the next change.
        if (m_parent.highlightedID && !m_highlightedIndex) {
            // The search starts from the middle of the view, so it has to follow the move to the
            // saved position.
            m_highlightedIndex = nearestIndex(*m_parent.highlightedID);
            for (int i = 0; i < int(m_cards.size()); ++i)
                configure(i);
        }
    }
}

void PimloxMosaic::moveTo(double y)
{
    if (!m_scroll)
        return;
    const double m = maxOffset();
    // A damaged offset counts as the start of the wall.
    const double wanted = std::isfinite(y) ? y : 0.0;
    // boundsChanged reaches scrolled while setOffset is still running, so the flag marks this move
    // as the wall's own. Without it each drift step would count as an interaction and stop the
    // drift until the idle time had passed again.
    m_programmaticScroll = true;
    m_scroll->setOffset(std::min(std::max(wanted, 0.0), m));
    m_programmaticScroll = false;
}

void PimloxMosaic::persistPosition()
{
    // Until the saved position is restored, the offset is only the starting value, and saving it
    // would overwrite the real one.
    if (!m_restored || !m_scroll)
        return;
    const QPointF origin(0, m_scroll->offset());
    if (!std::isfinite(origin.y()))
        return;
    if (const auto save = m_parent.saveOffset)
        save(origin);
}

void PimloxMosaic::scrolled()
{
    if (!m_restored)
        return;
    const double now = HostClock::seconds();
    if (!m_programmaticScroll)
        m_lastInteraction = now;
    // Limits how often a moving wall saves. The last save starts at minus infinity, so the first
    // move after restoring is saved at once.
    if (now - m_lastPersist > persistInterval) {
        m_lastPersist = now;
        persistPosition();
    }
}

bool PimloxMosaic::keyWindow() const
{
    // When a function is set here, its answer replaces the window's own active state.
    if (m_keyWindow)
        return m_keyWindow();
    return m_scroll && m_scroll->window() && m_scroll->window()->isActiveWindow();
}

void PimloxMosaic::ambientTick()
{
    if (!m_parent.ambientEnabled)
        return;
    // The last interaction starts at minus infinity, so a new wall may drift without waiting.
    if (HostClock::seconds() - m_lastInteraction < idleSeconds)
        return;
    if (ReduceMotion::enabled())
        return;
    // A wall its window does not show (the run screen stands in for the home) stays where it is
    // and so saves nothing either.
    if (!m_scroll || !m_scroll->isVisibleTo(m_scroll->window()) || !keyWindow())
        return;
    const double m = double(m_scroll->document()->height()) - m_scroll->contentSize().height();
    if (!(m > 0))
        return;
    const double y = m_scroll->offset();
    // With a range of 400 the drift turns back at 399 and turns forward again at 0. In between it
    // keeps its direction.
    if (y >= m - 1)
        m_direction = -1;
    if (y <= 0)
        m_direction = 1;
    moveTo(y + m_direction * driftStep);
}

std::optional<int> PimloxMosaic::nearestIndex(const std::string& gameID) const
{
    if (!m_scroll || m_itemSize.isEmpty())
        return std::nullopt;
    const int c = columns();
    const double middle = m_scroll->offset() + m_scroll->contentSize().height() / 2.0;
    // The row at the middle of the viewport, held at 0 when the middle lies above the first card.
    const int t = std::max(int((middle - inset) / (m_itemSize.height() + spacing)), 0);
    std::optional<int> best;
    for (int i = 0; i < int(m_cards.size()); ++i) {
        if (m_cards[std::size_t(i)].id != gameID)
            continue;
        // With 5 columns and t at 4, copies at 3, 18 and 33 are in rows 0, 3 and 6, so 18 wins at
        // a distance of 1. On a tie the earlier index stays.
        if (!best || std::abs(i / c - t) < std::abs(*best / c - t))
            best = i;
    }
    return best;
}

void PimloxMosaic::focus(const std::string& gameID)
{
    if (!m_scroll)
        return;
    m_lastInteraction = HostClock::seconds();
    const std::optional<int> index = nearestIndex(gameID);
    if (!index)
        return;
    const int c = columns();
    const double itemTop = inset + (*index / c) * (m_itemSize.height() + spacing);
    // Centres the card: a top of 600, a height of 154 and a viewport of 700 give 600 + 77 - 350 =
    // 327. Near either end moveTo clamps this, and the card sits off centre.
    moveTo(itemTop + m_itemSize.height() / 2.0 - m_scroll->contentSize().height() / 2.0);
    persistPosition();
}

void PimloxMosaic::update(Description description)
{
    auto ids = [](const std::vector<PimloxGame>& games) {
        std::vector<std::string> list;
        for (const PimloxGame& game : games)
            list.push_back(game.id);
        return list;
    };
    // Both comparisons need the old description, so they come before the move. The lists are
    // compared in order, so the same games in a new order count as changed.
    const bool gamesChanged = ids(description.games) != ids(m_parent.games);
    const bool refreshHighlight
        = description.progress != m_parent.progress || description.highlightedID != m_parent.highlightedID;

    m_parent = std::move(description);
    if (m_scroll) {
        m_scroll->acceptsInput = m_parent.ambientEnabled;
        if (!m_parent.ambientEnabled) {
            // Focus is taken away only from the viewport or something inside it; a field elsewhere
            // in the window keeps its own.
            QWidget* focused = QApplication::focusWidget();
            if (focused && (focused == m_scroll || m_scroll->isAncestorOf(focused)))
                focused->clearFocus();
        }
    }
    if (gamesChanged) {
        rebuildCards(minimumCards);
        reload();
        // Makes the size check in relayout fail, so the new cards are counted and placed even
        // though the viewport is unchanged.
        m_lastWidth = 0;
    }
    relayout();
    if (refreshHighlight) {
        // This follows relayout because an index is only valid for the card list and columns now
        // in place.
        m_highlightedIndex = m_parent.highlightedID ? nearestIndex(*m_parent.highlightedID) : std::nullopt;
        for (int i = 0; i < int(m_cards.size()); ++i)
            configure(i);
    }
    // Each token is acted on once, so repeated updates do not pull the wall back to the card. A
    // new token without a focusID is not recorded and still works when an ID arrives.
    if (m_parent.focusToken != m_lastFocusToken && m_parent.focusID) {
        m_lastFocusToken = m_parent.focusToken;
        focus(*m_parent.focusID);
    }
}

void PimloxMosaic::panned(Pan phase, double translationY)
{
    if (!m_parent.ambientEnabled || !m_scroll)
        return;
    m_lastInteraction = HostClock::seconds();
    if (phase == Pan::began)
        m_panOrigin = m_scroll->offset();
    // The translation is the whole distance since the press, not the last step. From an origin of
    // 300, dragging up by 50 gives 350.
    moveTo(m_panOrigin - translationY);
    if (phase == Pan::ended)
        persistPosition();
}

void PimloxMosaic::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The viewport's own resize runs the layout.
    if (m_scroll)
        m_scroll->setGeometry(rect());
}

bool PimloxMosaic::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressActive = true;
            m_panning = false;
            // Global coordinates are needed because the watched card moves with the wall.
            // Positions relative to it would feed the wall's own movement back into the drag.
            m_pressPoint = mouse->globalPosition();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_pressActive || !(mouse->buttons() & Qt::LeftButton))
            break;
        const double travel = mouse->globalPosition().y() - m_pressPoint.y();
        // Movements under 4, counted as horizontal plus vertical distance, remain a click, and the
        // events go on to the card. Two across and two down already start a drag.
        if (!m_panning && (mouse->globalPosition() - m_pressPoint).manhattanLength() >= 4) {
            m_panning = true;
            panned(Pan::began, 0);
        }
        if (m_panning) {
            panned(Pan::changed, travel);
            // Once a drag is running, the card under the pointer no longer receives the moves.
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !m_pressActive)
            break;
        m_pressActive = false;
        if (m_panning) {
            m_panning = false;
            // The release passes the final travel, and Pan::ended makes panned save the resting
            // position.
            panned(Pan::ended, mouse->globalPosition().y() - m_pressPoint.y());
            // A drag is not a click.
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
