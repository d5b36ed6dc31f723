#pragma once

#include "port_fixture.h"

#include "virtual_module/virtual_module.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace std::chrono_literals;

// How long a test waits for the program at most. It only catches a program that hangs: the
// longest command (a calibration with retries) ends within a few seconds.
inline constexpr auto kProgramDeadline = 60s;

// zemtar-cli as a process of its own, with the port numbers standing for paths in the fixture's
// folder (COMn is <folder>/COMn). It runs while the test's event loop runs, so that the virtual
// modules of the fixture, in this process, answer it.
class CliProcess
{
public:
    explicit CliProcess(const PortFixture &ports)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZEMTAR_PORT_DIR"), QFileInfo(ports.pathOf(1)).absolutePath());
        process_.setProcessEnvironment(environment);
        process_.setProgram(QStringLiteral(ZEMTAR_CLI_PROGRAM));
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_,
            [this] { out_ += process_.readAllStandardOutput(); });
        QObject::connect(&process_, &QProcess::readyReadStandardError, &process_,
            [this] { err_ += process_.readAllStandardError(); });
    }

    ~CliProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
        if (terminalMaster_ >= 0)
            ::close(terminalMaster_);
        if (terminalSlave_ >= 0)
            ::close(terminalSlave_);
        if (pipeWriteEnd_ >= 0)
            ::close(pipeWriteEnd_);
        readerGoesAway();
    }

    // Standard output or standard error (`stream`) goes into a pipe that the test reads nothing
    // from, until readerGoesAway() closes its reading end. `callerIgnoresSigpipe`: the program
    // starts with SIGPIPE ignored, as a service manager may start it.
    bool writeToPipe(int stream, bool callerIgnoresSigpipe)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        pipeReadEnd_ = ends[0];
        pipeWriteEnd_ = ends[1];
        process_.setChildProcessModifier([end = pipeWriteEnd_, stream, callerIgnoresSigpipe] {
            ::dup2(end, stream);
            if (callerIgnoresSigpipe)
                ::signal(SIGPIPE, SIG_IGN);
        });
        return true;
    }
    void readerGoesAway()
    {
        if (pipeReadEnd_ >= 0)
            ::close(std::exchange(pipeReadEnd_, -1));
    }

    // Standard input becomes a pseudo-terminal, on which `typed` has been typed.
    bool typeOnTerminal(const QByteArray &typed)
    {
        terminalMaster_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminalMaster_ < 0 || ::grantpt(terminalMaster_) != 0 || ::unlockpt(terminalMaster_) != 0)
            return false;
        char name[128];
        if (::ptsname_r(terminalMaster_, name, sizeof name) != 0)
            return false;
        terminalSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminalSlave_ < 0)
            return false;
        process_.setChildProcessModifier([slave = terminalSlave_] { ::dup2(slave, STDIN_FILENO); });
        return ::write(terminalMaster_, typed.constData(), static_cast<size_t>(typed.size())) == typed.size();
    }

    // What the program wrote to its terminal (standard input), with the terminal's echo of what
    // was typed.
    QByteArray terminalOutput() const
    {
        QByteArray shown;
        if (terminalMaster_ < 0)
            return shown;
        ::fcntl(terminalMaster_, F_SETFL, ::fcntl(terminalMaster_, F_GETFL) | O_NONBLOCK);
        char buffer[512];
        for (ssize_t n; (n = ::read(terminalMaster_, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, n);
        return shown;
    }

    // Files the program writes end at `bytes`: a write past it fails (EFBIG), as on a disk that
    // fills up during the run.
    void limitFileSize(rlim_t bytes)
    {
        process_.setChildProcessModifier([bytes] {
            const rlimit limit {bytes, bytes};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
        });
    }

    // Standard output goes to this file instead of the test (/dev/full: a full disk).
    void writeOutputTo(const QString &file) { process_.setStandardOutputFile(file); }

    void start(const QStringList &arguments)
    {
        process_.setArguments(arguments);
        process_.start();
    }

    // Runs the event loop until the program has printed at least `count` whole lines on
    // standard output, has ended, or `within` has passed. True when the lines are there.
    bool waitForLines(qsizetype count, std::chrono::milliseconds within = kProgramDeadline)
    {
        runUntil([&] { return lines().size() >= count; }, within);
        return lines().size() >= count;
    }

    // Runs the event loop until the program has ended, or `within` has passed.
    bool waitForFinished(std::chrono::milliseconds within = kProgramDeadline)
    {
        return runUntil([] { return false; }, within);
    }

    void sendSignal(int signalNumber) { ::kill(static_cast<pid_t>(process_.processId()), signalNumber); }
    qint64 processId() const { return process_.processId(); }

    bool exitedNormally() const
    {
        return process_.state() == QProcess::NotRunning && process_.exitStatus() == QProcess::NormalExit;
    }
    int exitCode() const { return process_.exitCode(); }
    const QByteArray &standardOutput() const { return out_; }
    QString standardError() const { return QString::fromUtf8(err_); }
    // The whole lines of standard output so far.
    QStringList lines() const
    {
        QStringList whole = QString::fromUtf8(out_).split(u'\n');
        whole.removeLast(); // what follows the last line break: empty, or a line still being written
        return whole;
    }

private:
    bool runUntil(const std::function<bool()> &done, std::chrono::milliseconds within)
    {
        if (done())
            return true;
        if (process_.state() == QProcess::NotRunning)
            return process_.error() != QProcess::FailedToStart;
        QEventLoop loop;
        bool reached = false;
        auto check = [&] {
            if (done()) {
                reached = true;
                loop.quit();
            }
        };
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, &loop, check);
        QObject::connect(&process_, &QProcess::finished, &loop, [&] {
            out_ += process_.readAllStandardOutput();
            err_ += process_.readAllStandardError();
            reached = true;
            loop.quit();
        });
        QObject::connect(&process_, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                loop.quit();
        });
        QTimer::singleShot(within, &loop, &QEventLoop::quit);
        loop.exec();
        return reached;
    }

    QProcess process_;
    QByteArray out_;
    QByteArray err_;
    int terminalMaster_ = -1;
    int terminalSlave_ = -1;
    int pipeReadEnd_ = -1;
    int pipeWriteEnd_ = -1;
};

// Runs zemtar-cli to its end; fails the test when it does not end in time.
struct CliRun
{
    int exitCode = -1;
    QStringList lines; // standard output
    QByteArray output;
    QString error; // standard error
    QString terminal; // what it wrote on its terminal, when standard input was one

    static CliRun of(const PortFixture &ports, const QStringList &arguments, const QByteArray &typedOnTerminal = {})
    {
        CliProcess process(ports);
        if (!typedOnTerminal.isEmpty() && !process.typeOnTerminal(typedOnTerminal))
            qFatal("cannot make a pseudo-terminal for standard input");
        process.start(arguments);
        CliRun run;
        if (!process.waitForFinished() || !process.exitedNormally()) {
            qWarning("zemtar-cli %s did not end normally", qPrintable(arguments.join(u' ')));
            return run;
        }
        run.exitCode = process.exitCode();
        run.lines = process.lines();
        run.output = process.standardOutput();
        run.error = process.standardError();
        run.terminal = QString::fromUtf8(process.terminalOutput());
        return run;
    }
};

// The requests a module received with the given function code (3 read, 9 command, 10 block write).
inline QList<QByteArray> requestsWithFunction(const virtual_module::VirtualModule &module, char function)
{
    QList<QByteArray> found;
    for (const virtual_module::ReceivedRequest &request : module.requests()) {
        if (request.bytes.size() > 1 && request.bytes.at(1) == function)
            found.append(request.bytes);
    }
    return found;
}
