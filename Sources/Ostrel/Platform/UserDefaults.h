// Integer and data values under string keys, kept across launches: held in memory, written by a thread of their own.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Reads answer from memory at once, and a write only hands the values to the writer thread, so
// no frame ever waits for the disk. The writer replaces the INI file atomically (a temporary file,
// synced, renamed over it), always with the latest values: writes that arrive while one is under
// way become one. Only quitting waits for the disk, and only for a bounded time.
class UserDefaults : public QObject
{
    Q_OBJECT

public:
    // How long quitting waits for the last values to reach the disk. A disk that does not answer
    // in this time (a dead network folder, a hung USB stick) must not keep the program from
    // ending; what was not written by then is lost, as it would be on a power cut.
    static constexpr std::chrono::milliseconds quitWriteBound { 3000 };

    // The player's own defaults, in the user's configuration directory.
    static UserDefaults& standard();

    // Defaults kept in the given INI file (tests use a temporary file). Reads the file once, here.
    explicit UserDefaults(const QString& filePath);
    // Waits, at most `quitWriteBound`, for the values handed over to be written.
    ~UserDefaults() override;
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The integer under the key; 0 when absent or not an integer, as the platform reads it.
    std::int64_t integer(const std::string& key) const;
    bool hasValue(const std::string& key) const;

    // The bytes of a data value; none when the key is absent or holds something else (a text or a
    // list typed into the file by hand, a value of a type this program does not know).
    std::optional<std::vector<std::uint8_t>> data(const std::string& key) const;
    // The value's text exactly as it stood in the file after "key=" when this run read it, whatever
    // it holds; none when the file had no such line. For keys made of letters, digits, ".", "_"
    // and "-".
    std::optional<std::vector<std::uint8_t>> storedText(const std::string& key) const;

    // Each change is held at once and handed to the writer; whether the disk took it is told later
    // by `written`.
    void setInteger(const std::string& key, std::int64_t value);
    void setData(const std::string& key, const std::vector<std::uint8_t>& value);
    void remove(const std::string& key);
    // Waits until every value handed over so far has been written (or its write failed), at most
    // `bound`; true when the writer got there in time. Only quitting and tests wait.
    bool waitUntilWritten(std::chrono::milliseconds bound = quitWriteBound);
    // Whether the latest write that finished failed.
    [[nodiscard]] bool lastWriteFailed() const { return m_lastWriteFailed; }
    QString filePath() const { return m_filePath; }

    // A file of its own beside the settings file, for bytes that must be kept but must not make
    // every later write of the settings larger. Written at once, atomically, and only as a regular
    // file in the settings folder: false on failure, and false, leaving it alone, when a link, a
    // directory or anything else that is not a regular file has that name.
    QString sideFilePath(const std::string& name) const;
    bool writeSideFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    // Whether anything at all has the side file's name, a dangling link included.
    bool sideFileNameTaken(const std::string& name) const;

    // Runs on the writer thread as each write of the file begins, before anything is written. A test
    // seam: tests make the disk slow or hang with it.
    using WriteHook = std::function<void()>;
    void setWriteHook(WriteHook hook);

signals:
    // On the main thread after each write of the file: whether it reached the disk.
    void written(bool ok);

private:
    struct Writer;
    void changed();
    void report(bool ok);

    QString m_filePath;
    // The values, read by the main thread without locks; the writer gets a copy of them.
    std::map<QString, QVariant> m_values;
    // Keys read from the file whose bytes were not written as data (see the constructor).
    std::set<QString> m_foreignData;
    std::shared_ptr<Writer> m_writer;
    QByteArray m_loadedText;
    bool m_lastWriteFailed = false;
};
