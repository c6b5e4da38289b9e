// Integer and data values under string keys, kept across launches and written at once.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSettings;

class UserDefaults
{
public:
    // The player's own defaults, in the user's configuration directory.
    static UserDefaults& standard();

    // Defaults kept in the given INI file (tests use a temporary file).
    explicit UserDefaults(const QString& filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The integer under the key; 0 when absent or not an integer, as the platform reads it.
    std::int64_t integer(const std::string& key) const;
    bool hasValue(const std::string& key) const;

    // The bytes of a data value; none when the key is absent or holds something else (a text or a
    // list typed into the file by hand, a value of a type this program does not know).
    std::optional<std::vector<std::uint8_t>> data(const std::string& key) const;
    // The value's text exactly as it stands in the file after "key=", whatever it holds; none when
    // the file has no such line. For keys made of letters, digits, ".", "_" and "-".
    std::optional<std::vector<std::uint8_t>> storedText(const std::string& key) const;

    // Each write reaches the file before it returns; false when the file could not be written
    // (a read-only or full disk), in which case the value is still held for this run.
    bool setInteger(const std::string& key, std::int64_t value);
    bool setData(const std::string& key, const std::vector<std::uint8_t>& value);
    bool remove(const std::string& key);
    // Writes pending values to the file now (each setter already does).
    bool synchronize();
    QString filePath() const;

    // A file of its own beside the settings file, for bytes that must be kept but must not make
    // every later write of the settings larger. Written once, atomically; false on failure.
    QString sideFilePath(const std::string& name) const;
    bool writeSideFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

private:
    std::unique_ptr<QSettings> m_settings;
};
