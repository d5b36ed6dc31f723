// zemtar-virtual-module: a simulated ZEMTAR module on a pseudo-terminal, for trying the tool
// without the hardware. Prints the pty's device path (and the link, if one was asked for) and
// answers on it until SIGINT or SIGTERM. Its replies take the time they need on a 9600-baud line,
// as a real module's do, so that a tool sees them arrive in pieces; --instant sends them at once.

#include "core/termination_signals.h"
#include "virtual_module/drifting_module.h"
#include "virtual_module/replay.h"
#include "virtual_module/virtual_module.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>
#include <optional>

namespace {

// The status of a command line that cannot be taken.
constexpr int kUsageStatus = 2;
constexpr unsigned kLowestAddress = 1;
constexpr unsigned kHighestAddress = 254;

// Decimal, or hexadecimal after 0x, with an optional minus sign. A leading 0 does not mean octal.
std::optional<long> parseNumber(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^(-?)(?:0[xX]([0-9a-fA-F]{1,8})|([0-9]{1,9}))$"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const long magnitude =
        match.hasCaptured(2) ? match.captured(2).toLong(nullptr, 16) : match.captured(3).toLong(nullptr, 10);
    return match.captured(1).isEmpty() ? magnitude : -magnitude;
}

void complain(const QString &text) { std::fprintf(stderr, "zemtar-virtual-module: %s\n", qPrintable(text)); }

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zemtar-virtual-module"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZEMTAR_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A simulated ZEMTAR module on a pseudo-terminal. Prints the device path of the pty on the\n"
                       "first line of its output and, with --link, the link on the second; then answers on the\n"
                       "line (9600 baud, 8 data bits, no parity, 2 stop bits) until SIGINT or SIGTERM. Replies\n"
                       "go out at the line's rate, 11 bits a byte, as from a real module: the 47 bytes of a read of\n"
                       "21 registers take 54 ms and arrive in pieces."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption linkOption(QStringLiteral("link"),
        QStringLiteral("Make a symbolic link to the pty at <path>, replacing an "
                       "older link there; it is removed on exit."),
        QStringLiteral("path"));
    const QCommandLineOption addressOption(QStringLiteral("address"),
        QStringLiteral("The module's address, 1 to 254 (default 1)."), QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption setOption(QStringLiteral("set"),
        QStringLiteral("Set register REG (0 to 40) to VALUE (0 to 65535, or -32768 to -1 as its 16-bit two's "
                       "complement; decimal, or hexadecimal after 0x). May be given more than once."),
        QStringLiteral("REG=VALUE"));
    const QCommandLineOption driftOption(QStringLiteral("drift"),
        QStringLiteral("Let the values move as a live module's do: output voltage, current and PWM drift around "
                       "their values (those of --set included), and the inputs switch. Without it the values stay "
                       "as set. Either way the DC reading (register 3) follows the calibration coefficient "
                       "(register 27) as a real module's does: 24.00 at 1000 reads 24.50 at 1021."));
    const QCommandLineOption instantOption(
        QStringLiteral("instant"), QStringLiteral("Send each reply at once, whole, instead of at the line's rate."));
    const QCommandLineOption logOption(QStringLiteral("log"),
        QStringLiteral("Print each request taken, with the time in milliseconds and its bytes in hexadecimal, on "
                       "standard error: to see from outside how often a program polls."));
    const QCommandLineOption replayOption(QStringLiteral("replay"),
        QStringLiteral("Answer as the module of a wire trace did (a trace of zemtar-cli --trace, or a window's "
                       "standard error with QT_LOGGING_RULES=\"zemtar.frames.debug=true\"): each request gets the "
                       "reply recorded for the same bytes, in the recorded order, and after the last one the last "
                       "one again; silence where the recording had a time-out; a bad reply as recorded. A request "
                       "the trace does not hold gets no answer. Takes no --address, --set or --drift."),
        QStringLiteral("file"));
    parser.addOptions({linkOption, addressOption, setOption, driftOption, instantOption, logOption, replayOption});
    // A command line it cannot take is a usage error (2), as zemtar-cli's are; Qt's own handling
    // would end with 1. --help and --version are Qt's.
    if (!parser.parse(QCoreApplication::arguments())) {
        QString text = parser.errorText();
        if (text.endsWith(u'.'))
            text.chop(1);
        if (!text.isEmpty())
            text[0] = text[0].toLower();
        complain(text);
        return kUsageStatus;
    }
    parser.process(app);

    if (!parser.positionalArguments().isEmpty()) {
        complain(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().constFirst()));
        return kUsageStatus;
    }

    if (parser.isSet(replayOption)) {
        for (const QCommandLineOption &option : {addressOption, setOption, driftOption}) {
            if (parser.isSet(option)) {
                complain(
                    QStringLiteral("--replay answers as recorded and takes no --%1").arg(option.names().constFirst()));
                return kUsageStatus;
            }
        }
    }
    std::optional<virtual_module::ReplayScript> replay;
    if (parser.isSet(replayOption)) {
        const QString path = parser.value(replayOption);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            complain(QStringLiteral("cannot read the trace %1: %2").arg(path, file.errorString()));
            return 1;
        }
        const core::TraceReadResult trace = core::readTrace(file);
        if (!trace.ok()) {
            complain(QStringLiteral("%1: %2").arg(path, trace.error));
            return 1;
        }
        replay.emplace(trace.records);
        if (replay->exchangeCount() == 0) {
            complain(QStringLiteral("%1: the trace holds no request").arg(path));
            return 1;
        }
    }

    // A drifting module starts from values of its own (a supply read 2 % low, VIN EN on); a plain
    // one from the virtual module's. --set changes either before it opens.
    const bool drift = parser.isSet(driftOption);
    virtual_module::DriftingModule drifting;
    virtual_module::VirtualModule plain;
    virtual_module::VirtualModule &module = drift ? drifting.module() : plain;

    const auto address = parseNumber(parser.value(addressOption));
    if (!address || *address < long {kLowestAddress} || *address > long {kHighestAddress}) {
        complain(QStringLiteral("the address must be a number from 1 to 254, not %1").arg(parser.value(addressOption)));
        return kUsageStatus;
    }
    module.setAddress(static_cast<std::uint8_t>(*address));
    module.setPacing(parser.isSet(instantOption) ? virtual_module::Pacing::Instant : virtual_module::Pacing::LineRate);
    if (replay)
        module.setAnswerSource([&replay](const QByteArray &request) { return replay->answerTo(request); });

    for (const QString &assignment : parser.values(setOption)) {
        const qsizetype equals = assignment.indexOf(u'=');
        const auto index = equals < 0 ? std::nullopt : parseNumber(assignment.left(equals));
        const auto value = equals < 0 ? std::nullopt : parseNumber(assignment.mid(equals + 1));
        if (!index || *index < 0 || *index >= virtual_module::VirtualModule::kRegisterCount || !value || *value < -32768
            || *value > 65535) {
            complain(QStringLiteral("--set wants REG=VALUE with REG 0 to 40 and VALUE -32768 to 65535, not %1")
                         .arg(assignment));
            return kUsageStatus;
        }
        module.setRegister(static_cast<int>(*index), static_cast<std::uint16_t>(*value & 0xFFFF));
    }

    if (parser.isSet(logOption)) {
        QObject::connect(
            &module, &virtual_module::VirtualModule::requestReceived, &app, [&replay](const QByteArray &request) {
                // A replay stays silent to a request its trace does not hold: the log says why.
                const bool unknown = replay && !replay->holds(request);
                std::fprintf(stderr, "%s request %s%s\n",
                    qPrintable(QDateTime::currentDateTime().toString(Qt::ISODateWithMs)),
                    request.toHex(' ').constData(), unknown ? " (not in the trace: no answer)" : "");
            });
    }

    // SIGINT, SIGTERM and SIGHUP end the event loop, so that the module closes the pty and removes
    // its link on the way out.
    core::TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &core::TerminationSignals::received, &app, [] { QCoreApplication::quit(); });
    if (!terminationSignals.isWatching()) {
        complain(QStringLiteral("cannot catch SIGINT, SIGTERM and SIGHUP"));
        return 1;
    }
    if (!(drift ? drifting.open(parser.value(linkOption)) : module.open(parser.value(linkOption)))) {
        complain(module.errorString());
        return 1;
    }

    std::printf("%s\n", qPrintable(module.devicePath()));
    if (!module.linkPath().isEmpty())
        std::printf("%s\n", qPrintable(module.linkPath()));
    std::fflush(stdout);

    return QCoreApplication::exec();
}
