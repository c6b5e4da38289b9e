// Finds and opens the desktop's settings application; finding none does nothing.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class SystemSettings
{
public:
    virtual ~SystemSettings() = default;

    // The settings application's program, or none when no known one is installed.
    [[nodiscard]] virtual std::optional<QString> locate() const;
    // Starts the program detached, without a shell; the outcome is not observed.
    virtual void launch(const QString& program);

    // Opens the settings application when one is found.
    void open();

    static SystemSettings& shared();
    // Installs another service for the whole process (tests); nullptr puts the desktop's back.
    static void setShared(std::shared_ptr<SystemSettings> settings);

    // The programs looked for, in order.
    static QStringList candidates();
};

// A settings service that records what it was asked (tests).
class FakeSystemSettings final : public SystemSettings
{
public:
    explicit FakeSystemSettings(std::optional<QString> program)
        : m_program(std::move(program))
    { }
    std::optional<QString> locate() const override { return m_program; }
    void launch(const QString& program) override { launched.append(program); }
    QStringList launched;

private:
    std::optional<QString> m_program;
};
