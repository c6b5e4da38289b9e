// The Linux motion service (none) and the scripted fake.
#include "Platform/HeadphoneMotion.h"

#include <cmath>
#include <numbers>

std::unique_ptr<HeadphoneMotion> HeadphoneMotion::makeSystem()
{
    return std::make_unique<LinuxHeadphoneMotion>();
}

void FakeHeadphoneMotion::startDeviceMotionUpdates(Handler handler)
{
    ++m_starts;
    m_previous = std::move(m_handler);
    m_handler = std::move(handler);
    m_active = true;
}

void FakeHeadphoneMotion::stopDeviceMotionUpdates()
{
    ++m_stops;
    // The check keeps a second stop in a row from replacing the kept handler with an empty one.
    if (m_handler)
        m_previous = std::move(m_handler);
    // A moved-from std::function is left in an unspecified state, so it is emptied here for the
    // tests in the deliver methods to work.
    m_handler = nullptr;
    m_active = false;
}

bool FakeHeadphoneMotion::deliver(const Sample& sample)
{
    if (!m_active || !m_handler)
        return false;
    // Runs a copy, so a handler that stops or restarts updates from inside this call does not
    // destroy the function being executed.
    Handler handler = m_handler;
    handler(sample, std::nullopt);
    return true;
}

bool FakeHeadphoneMotion::deliverError(const std::string& description)
{
    if (!m_active || !m_handler)
        return false;
    Handler handler = m_handler;
    handler(std::nullopt, description);
    return true;
}

bool FakeHeadphoneMotion::deliverToPrevious(const Sample& sample)
{
    // m_active is not asked, so a late sample can arrive after the stop.
    if (!m_previous)
        return false;
    Handler handler = m_previous;
    handler(sample, std::nullopt);
    return true;
}

void FakeHeadphoneMotion::connect()
{
    if (m_connectionActive && onConnect) {
        auto callback = onConnect;
        callback();
    }
}

void FakeHeadphoneMotion::disconnect()
{
    if (m_connectionActive && onDisconnect) {
        auto callback = onDisconnect;
        callback();
    }
}

// Builds the quaternion from half angles and stores the same angles in radians, so both describe
// one attitude. A yaw of 90 degrees alone gives qw and qz of about 0.707, qx and qy of 0, and a
// yaw of about 1.571.
HeadphoneMotion::Sample FakeHeadphoneMotion::turned(
    double yawDegrees, double pitchDegrees, double timestamp, SensorLocation location, double rollDegrees)
{
    const double toRad = std::numbers::pi / 180;
    const double cy = std::cos(yawDegrees * toRad / 2), sy = std::sin(yawDegrees * toRad / 2);
    const double cp = std::cos(pitchDegrees * toRad / 2), sp = std::sin(pitchDegrees * toRad / 2);
    const double cr = std::cos(rollDegrees * toRad / 2), sr = std::sin(rollDegrees * toRad / 2);
    // Yaw about z, then pitch about y, then roll about x (z-y-x order).
    Sample s;
    s.qw = cr * cp * cy + sr * sp * sy;
    s.qx = sr * cp * cy - cr * sp * sy;
    s.qy = cr * sp * cy + sr * cp * sy;
    s.qz = cr * cp * sy - sr * sp * cy;
    s.yaw = yawDegrees * toRad;
    s.pitch = pitchDegrees * toRad;
    s.roll = rollDegrees * toRad;
    s.timestamp = timestamp;
    s.location = location;
    return s;
}
