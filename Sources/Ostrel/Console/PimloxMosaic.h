// The cover wall behind the console's play button: every catalog game repeated to fill the area,
// drifting slowly while nobody touches it, scrolled by wheel, keys or drag, remembering its position.
#pragma once

#include "Console/PimloxStoreRecords.h"

#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class PimloxCoverCard;
class PimloxImageCache;
class QTimer;

// The wall's viewport: a vertical offset in fractional points over one document widget.
class MosaicScrollView : public QWidget
{
    Q_OBJECT

public:
    explicit MosaicScrollView(QWidget* parent = nullptr);

    // False drops scroll-wheel and key events entirely.
    bool acceptsInput = true;
    // Called for every accepted scroll-wheel or key event, before it scrolls.
    std::function<void()> interacted;
    // Called after every change of size.
    std::function<void()> resized;

    QWidget* document() const { return m_document; }
    // The top of the visible area in the document.
    double offset() const { return m_offset; }
    // Sets the top of the visible area (not clamped) and reports the change.
    void setOffset(double offset);
    // The visible size.
    QSize contentSize() const { return size(); }
    // Scrolls by `delta` points within the document's range, as the user does.
    void scrollBy(double delta);
    // Where widgets that stand over the wall go (the home's play button): over the document, and held
    // in place while the wall moves beneath them. A sibling over the wall instead would make every
    // move repaint the whole wall.
    QWidget* overlayHost() { return this; }

signals:
    // The visible area moved (by the user, the platform or the wall itself).
    void boundsChanged();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void placeDocument();
    // Whether a move by `dy` points may shift the pixels already on screen instead of painting the
    // whole wall again.
    bool canShiftPixels(int dy) const;

    QWidget* m_document;
    double m_offset = 0;
};

class PimloxMosaic : public QWidget
{
    Q_OBJECT

public:
    // What the home hands the wall on every update.
    struct Description
    {
        std::vector<PimloxGame> games;
        std::map<std::string, PimloxProgress> progress;
        // Only y is used.
        QPointF savedOffset;
        // The wall accepts input and may drift.
        bool ambientEnabled = true;
        std::optional<std::string> highlightedID;
        std::optional<std::string> focusID;
        // A new value asks for a new focus.
        int focusToken = 0;
        std::function<void(const PimloxGame&)> inspect;
        std::function<void(QPointF)> saveOffset;
    };

    // The wall's arithmetic for a visible size w × h.
    struct Metrics
    {
        int columns = 0;
        QSize itemSize;
        int rows = 0;
        int needed = 0;
    };
    [[nodiscard]] static Metrics metrics(double width, double height);
    // How many cards a catalog of `games` entries gets for `needed` places.
    [[nodiscard]] static int cardCount(int games, int needed);

    static constexpr double spacing = 8;
    static constexpr double inset = 8;
    static constexpr double driftStep = 0.32;
    static constexpr double idleSeconds = 6;
    static constexpr double persistInterval = 0.5;
    static constexpr int minimumCards = 48;

    explicit PimloxMosaic(Description description, QWidget* parent = nullptr, PimloxImageCache* cache = nullptr);
    // Stops the timer without saving: call stop() first to keep the position.
    ~PimloxMosaic() override;

    using QWidget::update;
    // Applies a new description (the home calls this on every change).
    void update(Description description);
    // The wall is being taken down: saves its position and stops its timer.
    void stop();

    // The steps the timer, the viewport and the gestures drive; public so tests can drive them.
    void relayout();
    void ambientTick();
    [[nodiscard]] std::optional<int> nearestIndex(const std::string& gameID) const;
    // A drag's phases with the pointer's vertical travel since it began.
    enum class Pan { began, changed, ended };
    void panned(Pan phase, double translationY);

    // Whether the window counts as the key window (the drift runs only then); tests may replace it.
    void setKeyWindowCheck(std::function<bool()> check) { m_keyWindow = std::move(check); }

    const Description& description() const { return m_parent; }
    const std::vector<PimloxGame>& cards() const { return m_cards; }
    MosaicScrollView* scrollView() const { return m_scroll; }
    // Where widgets standing over the wall go (see MosaicScrollView::overlayHost).
    QWidget* overlayHost() const { return m_scroll ? m_scroll->overlayHost() : nullptr; }
    PimloxCoverCard* card(int index) const;
    double offset() const;
    // The largest offset: document height minus visible height, at least 0.
    double maxOffset() const;
    QSize itemSize() const { return m_itemSize; }
    int columns() const;
    bool restored() const { return m_restored; }
    std::optional<int> highlightedIndex() const { return m_highlightedIndex; }
    double direction() const { return m_direction; }
    bool timerActive() const;
    double lastInteraction() const { return m_lastInteraction; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildCards(int minimumCount);
    void reload();
    void configure(int index);
    void moveTo(double y);
    void persistPosition();
    void scrolled();
    void focus(const std::string& gameID);
    void cardClicked(const PimloxGame& game);
    void placeCards();
    bool keyWindow() const;

    Description m_parent;
    PimloxImageCache* m_cache;
    QPointer<MosaicScrollView> m_scroll;
    QPointer<QTimer> m_timer;
    double m_lastInteraction;
    double m_lastPersist;
    double m_direction = 1;
    double m_lastWidth = 0;
    double m_lastHeight = 0;
    bool m_restored = false;
    int m_lastFocusToken;
    std::optional<int> m_highlightedIndex;
    bool m_programmaticScroll = false;
    double m_panOrigin = 0;
    std::vector<PimloxGame> m_cards;
    std::vector<PimloxCoverCard*> m_cardViews;
    QSize m_itemSize;
    std::function<bool()> m_keyWindow;
    bool m_stopped = false;

    // Drag tracking across the cards.
    bool m_pressActive = false;
    bool m_panning = false;
    QPointF m_pressPoint;
};
