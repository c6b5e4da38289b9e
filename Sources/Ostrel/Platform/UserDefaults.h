// Integer and data values under string keys, kept across launches and written at once.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSettings;

class UserDefaults {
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
    void setInteger(const std::string& key, std::int64_t value);

    std::optional<std::vector<std::uint8_t>> data(const std::string& key) const;
    void setData(const std::string& key, const std::vector<std::uint8_t>& value);

    void remove(const std::string& key);
    // Writes pending values to the file now (each setter already does).
    void synchronize();
    QString filePath() const;

private:
    std::unique_ptr<QSettings> m_settings;
};
