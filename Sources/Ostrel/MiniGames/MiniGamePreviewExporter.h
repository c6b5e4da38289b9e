// Writes the mini-games' catalog file and one preview picture per game into a directory, with no window.
#pragma once

#include "MiniGames/MiniGameCore.h"
#include "MiniGames/MiniState.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class MiniGamePreviewExporter
{
public:
    static constexpr int previewWidth = 960;
    static constexpr int previewHeight = 540;
    static constexpr std::uint64_t previewSeed = 42;
    static constexpr int previewFrames = 45;
    static constexpr double previewFrameStep = 1.0 / 60.0;
    static constexpr MiniInput previewInput { 0.5, 0.55 };

    // The export's own failure: a game whose picture could not be rendered or encoded. Its text form names the
    // case and the game, as in renderFailed("hoops"). File-system failures are std::filesystem::filesystem_error.
    class ExportError : public std::runtime_error
    {
    public:
        enum class Case { renderFailed };

        [[nodiscard]] static ExportError renderFailed(const std::string& gameID);
        [[nodiscard]] Case kind() const { return m_case; }
        [[nodiscard]] const std::string& gameID() const { return m_gameID; }

    private:
        ExportError(Case kind, std::string gameID, const std::string& description);
        Case m_case;
        std::string m_gameID;
    };

    // One line of the catalog file.
    struct CatalogEntry
    {
        std::string id;
        std::string title;
        std::string instructions;
        std::int64_t unlockScore = 0;
        double duration = 0;
        std::string action;
    };

    // Renders one game's picture; nullopt means the picture could not be made.
    using Renderer = std::function<std::optional<QImage>(
        const MiniGameDefinition& game, const MiniState& state, const MiniInput& input)>;

    // Creates `directory` (relative paths from the working directory) with any missing parents, writes
    // "<id>.png" for each game of the library in order and then "catalog.json". Throws the first failure and does
    // no further work; files already written stay. Touches neither the controller, the store nor user defaults.
    static void exportTo(const QString& directory);
    // The same over any list of games and any renderer.
    static void exportTo(
        const QString& directory, const std::vector<MiniGameDefinition>& games, const Renderer& render);

    [[nodiscard]] static std::vector<CatalogEntry> catalog(const std::vector<MiniGameDefinition>& games);
    // The catalog as the arcade's pretty-printed JSON: two-space indents, members in sorted key order written
    // as `"key" : value`, "/" escaped, integral numbers without a fraction, no line feed at the end.
    [[nodiscard]] static std::string catalogJson(const std::vector<CatalogEntry>& entries);
    // The state a preview shows: seed 42, one tap at (0.5, 0.55), then 45 frames of 1/60 s at that aim.
    [[nodiscard]] static MiniState previewState(const MiniGameDefinition& game);
    // The canvas of the preview state at 960 x 540, one pixel per point.
    [[nodiscard]] static std::optional<QImage> renderPreview(
        const MiniGameDefinition& game, const MiniState& state, const MiniInput& input);
};
