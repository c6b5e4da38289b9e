// A plain grid of the catalog's games that stands where the scrolling cover wall is not built yet:
// it shows the draw highlight, reports a tapped game, and is dimmed and frozen by the home.
#pragma once

#include "Console/PimloxStoreRecords.h"

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class PimloxMosaicStandIn : public QWidget
{
    Q_OBJECT
public:
    struct Inputs
    {
        std::vector<PimloxGame> games;
        std::map<std::string, PimloxProgress> progress;
        bool ambientEnabled = true;
        std::optional<std::string> highlightedID;
        std::optional<std::string> focusID;
        int focusToken = 0;
    };

    PimloxMosaicStandIn(std::function<void(const PimloxGame&)> inspect, QWidget* parent = nullptr);

    void setInputs(Inputs inputs);
    [[nodiscard]] const Inputs& inputs() const { return m_inputs; }
    // The tile of a game in widget coordinates (tests).
    [[nodiscard]] QRect tileRect(std::size_t index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(const PimloxGame&)> m_inspect;
    Inputs m_inputs;
};
