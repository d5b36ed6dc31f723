#pragma once

#include <QString>

#include <exception>

// The exit statuses of zemtar-cli, which scripts and test benches act on.
namespace cli {

enum class ExitStatus : int {
    Done = 0,
    Declined = 1, // the operator did not confirm a calibration; nothing was sent
    Usage = 2, // an unknown command or option, a value out of range
    Refused = 3, // the new coefficient is outside 701 to 1399 or cannot be computed; nothing was sent
    NoAnswer = 4, // no reply, or a wrong one (time-out, bad CRC, wrong length), after the retries
    PortFailed = 5, // the port cannot be opened (absent, in use, no access) or failed under an exchange
    NotHeld = 6, // the calibration was written, but the module does not hold the new coefficient
    OutputFailed = 7, // standard output or the trace could not be written (a full disk, a closed output)
};

// A signal (SIGINT, SIGTERM, SIGHUP) ended the command before it had begun anything it must
// finish: 128 + the signal's number, as a shell reports a program that the signal ended.
inline ExitStatus interruptedBy(int signalNumber) { return static_cast<ExitStatus>(128 + signalNumber); }

// Ends a command: its exit status and the one line that goes to standard error. main() is the one
// place that catches it.
class CommandFailure : public std::exception
{
public:
    CommandFailure(ExitStatus status, QString text) : status_(status), text_(std::move(text)), utf8_(text_.toUtf8()) { }

    ExitStatus status() const noexcept { return status_; }
    const QString &text() const noexcept { return text_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    ExitStatus status_;
    QString text_;
    QByteArray utf8_;
};

} // namespace cli
