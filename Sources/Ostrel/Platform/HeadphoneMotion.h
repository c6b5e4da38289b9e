// The earbud head-tracking motion service: authorization, availability, device-motion updates and
// connection events. Linux has no such service; a scripted fake drives the motion tests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

class HeadphoneMotion
{
public:
    enum class Authorization { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };
    enum class SensorLocation { unknown = 0, left = 1, right = 2 };

    // One device-motion sample as the sensor reports it.
    struct Sample
    {
        double qx = 0, qy = 0, qz = 0, qw = 1; // attitude quaternion
        double yaw = 0, pitch = 0, roll = 0; // radians
        double timestamp = 0; // host-clock seconds
        SensorLocation location = SensorLocation::unknown;
    };

    // Called for every sample or error on the service's own one-at-a-time queue (never assume
    // the main thread): exactly one of the two is set.
    using Handler = std::function<void(const std::optional<Sample>& sample, const std::optional<std::string>& error)>;

    virtual ~HeadphoneMotion() = default;

    [[nodiscard]] virtual Authorization authorizationStatus() const = 0;
    [[nodiscard]] virtual bool isDeviceMotionAvailable() const = 0;
    [[nodiscard]] virtual bool isDeviceMotionActive() const = 0;
    virtual void startDeviceMotionUpdates(Handler handler) = 0;
    virtual void stopDeviceMotionUpdates() = 0;

    [[nodiscard]] virtual bool isConnectionStatusActive() const = 0;
    virtual void startConnectionStatusUpdates() = 0;
    virtual void stopConnectionStatusUpdates() = 0;

    // The delegate: set by the owner right after creation; may be called on any thread while
    // connection-status updates are active.
    std::function<void()> onConnect;
    std::function<void()> onDisconnect;

    // The platform's service. On Linux: authorized, never available, no connection events.
    static std::unique_ptr<HeadphoneMotion> makeSystem();
};

// No earbud motion service exists on Linux: authorized and never available, so the controller
// reports "unavailable" and mouse mode serves.
class LinuxHeadphoneMotion final : public HeadphoneMotion
{
public:
    Authorization authorizationStatus() const override { return Authorization::authorized; }
    bool isDeviceMotionAvailable() const override { return false; }
    bool isDeviceMotionActive() const override { return false; }
    void startDeviceMotionUpdates(Handler) override { }
    void stopDeviceMotionUpdates() override { }
    bool isConnectionStatusActive() const override { return m_connectionActive; }
    void startConnectionStatusUpdates() override { m_connectionActive = true; }
    void stopConnectionStatusUpdates() override { m_connectionActive = false; }

private:
    bool m_connectionActive = false;
};

// A motion service a test scripts: it delivers what it is told, synchronously on the caller's
// thread, to the handler of the running subscription (and keeps stopped subscriptions' handlers
// so a test can deliver a late sample from one).
class FakeHeadphoneMotion final : public HeadphoneMotion
{
public:
    Authorization authorization = Authorization::authorized;
    bool available = true;

    Authorization authorizationStatus() const override { return authorization; }
    bool isDeviceMotionAvailable() const override { return available; }
    bool isDeviceMotionActive() const override { return m_active; }
    void startDeviceMotionUpdates(Handler handler) override;
    void stopDeviceMotionUpdates() override;
    bool isConnectionStatusActive() const override { return m_connectionActive; }
    void startConnectionStatusUpdates() override { m_connectionActive = true; }
    void stopConnectionStatusUpdates() override { m_connectionActive = false; }

    // Delivery to the running subscription; false when none runs.
    bool deliver(const Sample& sample);
    bool deliverError(const std::string& description);
    // Delivery to the subscription that ran before the current one (a sample still in flight).
    bool deliverToPrevious(const Sample& sample);
    // Connection events, when connection-status updates are active.
    void connect();
    void disconnect();

    [[nodiscard]] int startCount() const { return m_starts; }
    [[nodiscard]] int stopCount() const { return m_stops; }

    // A sample turned by the given angles (degrees) about the vertical, lateral and forward axes,
    // in that order, taken at `timestamp` from the given earbud.
    [[nodiscard]] static Sample turned(double yawDegrees, double pitchDegrees, double timestamp,
        SensorLocation location = SensorLocation::left, double rollDegrees = 0);

private:
    bool m_active = false;
    bool m_connectionActive = false;
    Handler m_handler;
    Handler m_previous;
    int m_starts = 0;
    int m_stops = 0;
};
