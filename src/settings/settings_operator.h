#pragma once

namespace settings {

// How the configuration read ended, judged by its last attempt.
enum class ConfigurationOutcome {
    ReadError, // a valid reply whose coefficient could not be taken
    Complete,
    CommunicationFailure, // no valid reply
};

// What the calibration and the configuration read tell and ask the operator. The window answers
// with its message boxes.
class SettingsOperator
{
public:
    virtual ~SettingsOperator() = default;

    // A calibration step found that the port cannot be opened; the step is tried again at the
    // next tick.
    virtual void calibrationPortFailed() = 0;
    // The outcome of a configuration read: true when the operator asks for another attempt.
    virtual bool configurationReadEnded(ConfigurationOutcome outcome) = 0;
};

// Stops and resumes the poll and the PC clock together (Sample_Timer and PCTime_Timer), as the
// port choice and the configuration read do. The window owns both timers and their intervals.
class PollingSwitch
{
public:
    virtual ~PollingSwitch() = default;
    virtual void stop() = 0;
    // Both timers enabled again at their intervals (500 ms and 1000 ms).
    virtual void resume() = 0;
};

} // namespace settings
