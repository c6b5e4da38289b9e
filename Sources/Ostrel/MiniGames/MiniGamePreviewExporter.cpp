// Writes the mini-games' catalog file and one preview picture per game into a directory, with no window.
#include "MiniGames/MiniGamePreviewExporter.h"

#include "MiniGames/MiniGameCanvas.h"
#include "MiniGames/MiniGameLibrary.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageWriter>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Appends the text as a quoted JSON string. Quotes, backslashes and control characters must be
// escaped for the result to parse; the slash is escaped too, which JSON permits but does not
// require.
void appendString(std::string& out, const std::string& text)
{
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += "\\/";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Plain char may be signed, in which case a UTF-8 byte such as 0xC3 would be negative
            // and pass for a control character. The cast keeps it at 195, so it is copied
            // unchanged.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += escaped;
            } else {
                // Other characters, UTF-8 sequences included, are written as they are.
                out += c;
            }
        }
    }
    out += '"';
}

void appendNumber(std::string& out, double value)
{
    // JSON has no spelling for infinity or NaN, so such a value stops the export instead of
    // producing a file that cannot be parsed.
    if (!std::isfinite(value))
        throw std::invalid_argument("The catalog holds a duration that is not a finite number.");
    // Whole numbers within the exact range of a double are written without a fraction (90, not 90.0).
    if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0) {
        char digits[32];
        // Negative zero compares equal to zero and is replaced by plain 0.0, which would otherwise
        // print as "-0".
        std::snprintf(digits, sizeof digits, "%.0f", value == 0 ? 0.0 : value);
        out += digits;
        return;
    }
    char digits[64];
    // to_chars gives the shortest text that reads back as the same double and ignores the locale,
    // so 62.5 never gets a decimal comma. It adds no terminator, hence the append up to
    // result.ptr.
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

fs::path pathOf(const QString& text)
{
    // encodeName turns the Qt string into the byte form the system uses for file names.
    return fs::path(QFile::encodeName(text).toStdString());
}

// Must be called right after the failing call, before another one overwrites errno. An errno of 0
// becomes EIO, since a code of 0 would read as success.
std::error_code lastError()
{
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

// Writes (or overwrites) the whole file; a failure carries the system's own error. The bytes go to a
// temporary file beside the target first and are moved into place only once all of them are on disk, so
// a full disk leaves the old file (or none), never a truncated one.
void writeFile(const fs::path& path, const char* data, std::size_t size)
{
    // Shared by all calls in the process, so two threads writing the same target still get
    // different temporary names; the process id separates concurrent processes.
    static std::atomic<unsigned> counter { 0 };
    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = path;
        // For "rally.png" in process 41 the first name is ".rally.png.tmp-41-0". It stays in the
        // target's directory because rename cannot move a file across file systems.
        temporary.replace_filename("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-"
            + std::to_string(counter.fetch_add(1)));
        // O_EXCL refuses a name that already exists, such as a leftover of an earlier process with
        // the same id. Only that error moves on to the next number, for up to 100 tries; others
        // end the loop.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw fs::filesystem_error("cannot write file", path, lastError());

    std::error_code failure;
    std::size_t written = 0;
    // A write may take fewer bytes than asked, so the loop continues from where the last one
    // stopped. With size 0 it is skipped and an empty file is still put in place.
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 sets no errno and would repeat forever, so it is reported as a full disk.
        if (n <= 0) {
            failure = n < 0 ? lastError() : std::make_error_code(std::errc::no_space_on_device);
            break;
        }
        written += std::size_t(n);
    }
    if (!failure && ::fsync(fd) != 0)
        failure = lastError();
    // The close runs even after a failure, so the descriptor is not leaked, and its own error
    // counts only if no earlier one was recorded.
    if (::close(fd) != 0 && !failure)
        failure = lastError();
    // rename replaces an existing target in one step, so a reader sees either the old file or the
    // complete new one.
    if (!failure && ::rename(temporary.c_str(), path.c_str()) != 0)
        failure = lastError();
    if (failure) {
        ::unlink(temporary.c_str());
        throw fs::filesystem_error("cannot write file", path, failure);
    }
}

} // namespace

MiniGamePreviewExporter::ExportError::ExportError(Case kind, std::string gameID, const std::string& description)
    : std::runtime_error(description)
    , m_case(kind)
    , m_gameID(std::move(gameID))
{ }

MiniGamePreviewExporter::ExportError MiniGamePreviewExporter::ExportError::renderFailed(const std::string& gameID)
{
    return ExportError(Case::renderFailed, gameID, "renderFailed(\"" + gameID + "\")");
}

std::vector<MiniGamePreviewExporter::CatalogEntry> MiniGamePreviewExporter::catalog(
    const std::vector<MiniGameDefinition>& games)
{
    std::vector<CatalogEntry> entries;
    entries.reserve(games.size());
    for (const MiniGameDefinition& game : games) {
        // A definition has no duration field, so a fresh state is made just to read it. The fixed
        // seed keeps the result repeatable; a game without makeState falls back to a default
        // MiniState.
        const MiniState fresh = game.makeState ? game.makeState(previewSeed) : MiniState {};
        entries.push_back(
            { game.id, game.title, game.instructions, game.unlockScore, fresh.duration, game.actionLabel });
    }
    return entries;
}

std::string MiniGamePreviewExporter::catalogJson(const std::vector<CatalogEntry>& entries)
{
    // An empty list has its own fixed form, with a blank line between the brackets.
    if (entries.empty())
        return "[\n\n]";
    std::string out = "[\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CatalogEntry& e = entries[i];
        // Members in sorted key order: action, duration, id, instructions, title, unlockScore.
        out += "  {\n    \"action\" : ";
        appendString(out, e.action);
        out += ",\n    \"duration\" : ";
        appendNumber(out, e.duration);
        out += ",\n    \"id\" : ";
        appendString(out, e.id);
        out += ",\n    \"instructions\" : ";
        appendString(out, e.instructions);
        out += ",\n    \"title\" : ";
        appendString(out, e.title);
        out += ",\n    \"unlockScore\" : ";
        // Written as an integer rather than through appendNumber, which would round scores beyond
        // the exact range of a double.
        out += std::to_string(e.unlockScore);
        out += "\n  }";
        // The comma goes between entries only, as JSON allows none after the last.
        out += i + 1 < entries.size() ? ",\n" : "\n";
    }
    out += "]";
    return out;
}

MiniState MiniGamePreviewExporter::previewState(const MiniGameDefinition& game)
{
    MiniState state = game.makeState ? game.makeState(previewSeed) : MiniState {};
    // The action comes before the frames so that its effect has time to develop in the picture.
    // step() ignores a finished state, so a run that ends early keeps its final frame.
    if (game.action)
        game.action(state, previewInput);
    for (int frame = 0; frame < previewFrames; ++frame)
        game.step(state, previewFrameStep, previewInput);
    return state;
}

std::optional<QImage> MiniGamePreviewExporter::renderPreview(
    const MiniGameDefinition& game, const MiniState& state, const MiniInput& input)
{
    return MiniGameCanvas::render(game, state, input, QSize(previewWidth, previewHeight));
}

void MiniGamePreviewExporter::exportTo(const QString& directory)
{
    exportTo(directory, MiniGameLibrary::games(), &renderPreview);
}

void MiniGamePreviewExporter::exportTo(
    const QString& directory, const std::vector<MiniGameDefinition>& games, const Renderer& render)
{
    // Made absolute once, so later writes do not depend on the working directory.
    const fs::path root = fs::absolute(pathOf(directory));
    std::error_code error;
    fs::create_directories(root, error);
    if (error)
        throw fs::filesystem_error("cannot create directory", root, error);
    // create_directories reports nothing when the path exists; an existing file is still no directory.
    if (!fs::is_directory(root, error))
        throw fs::filesystem_error(
            "cannot create directory", root, error ? error : std::make_error_code(std::errc::not_a_directory));

    // Pictures are written one by one. If a game fails, those before it are already replaced,
    // while an existing catalog stays untouched.
    for (const MiniGameDefinition& game : games) {
        const MiniState state = previewState(game);
        // An empty renderer counts as a failed picture instead of throwing bad_function_call.
        const std::optional<QImage> image = render ? render(game, state, previewInput) : std::nullopt;
        if (!image || image->isNull())
            throw ExportError::renderFailed(game.id);
        // The picture is encoded in memory first, so an encoding failure is reported for its game
        // before any file is touched.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(*image) || png.isEmpty())
            throw ExportError::renderFailed(game.id);
        writeFile(root / (game.id + ".png"), png.constData(), static_cast<std::size_t>(png.size()));
    }
    // The catalog comes last, once every picture it names is in place: a full disk or a failed
    // picture never leaves a catalog that lists pictures which are missing.
    const std::string catalogText = catalogJson(catalog(games));
    writeFile(root / "catalog.json", catalogText.data(), catalogText.size());
}
