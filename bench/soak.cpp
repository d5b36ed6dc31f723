// The soak run: the real main window, on the offscreen platform, polls a virtual module for a
// given time while the module misbehaves at random (corrupt, short, long, split, late and missing
// replies, noise on the line, the adapter unplugged and plugged back). At the end it prints the
// cycles run, the failed cycles by cause, how many good cycles showed exactly what the module
// holds, and the resident memory at start and end. Not a test: run it by hand (scripts/soak).

#include "core/decoding.h"
#include "core/transactions.h"
#include "virtual_module/virtual_module.h"
#include "widgets/message_boxes.h"
#include "window/main_window.h"
#include "window/poll_view.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <array>
#include <cstdio>
#include <deque>
#include <vector>

using namespace std::chrono_literals;
using virtual_module::Fault;

namespace {

// The window's port number that leads to the virtual module; main's port map sends every other
// port number to a path that does not exist.
constexpr int kPort = 5;
// How long unplugForAWhile keeps the module closed before it reopens the link.
constexpr auto kUnpluggedFor = 2s;
constexpr auto kMemorySampleInterval = 10s;

// Reads the VmRSS line of /proc/self/status, which the kernel gives in kB; for "VmRSS:   12345 kB"
// the text after the label trims to "12345 kB" and its first word gives 12345. Returns -1 when the
// file cannot be opened or has no such line.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Stands in for the window's message boxes: each box is counted for the report and answered with
// Cancel at once, so no dialog can hold up the event loop during the run.
class QuietBoxes : public widgets::MessageBoxes
{
public:
    widgets::MessageAnswer show(const widgets::Message &) override
    {
        ++shown;
        return widgets::MessageAnswer::Cancel;
    }
    int shown = 0;
};

// Gives the text used as the key of the failure table for each fault kind; "?" covers a value
// outside the listed kinds.
const char *faultName(Fault fault)
{
    switch (fault) {
    case Fault::NoAnswer: return "no answer";
    case Fault::Late: return "late answer";
    case Fault::Split: return "answer split with gaps";
    case Fault::MissingBytes: return "bytes missing";
    case Fault::ExtraBytes: return "bytes too many";
    case Fault::BadCrc: return "bad CRC";
    case Fault::SwappedCrc: return "CRC bytes swapped";
    case Fault::WrongAddress: return "other address byte";
    }
    return "?";
}

// What the display should show for one set of register values: the decoded texts and the
// calibration register read as signed.
struct Snapshot
{
    QStringList texts;
    std::int16_t calFactor = 0;
};

class Soak : public QObject
{
public:
    Soak(window::MainWindow &window, virtual_module::VirtualModule &module, QString linkPath, double faultRate,
        quint32 seed)
        : window_(window), module_(module), linkPath_(std::move(linkPath)), faultRate_(faultRate), random_(seed)
    {
        // Each request the window sends makes onRequest append one entry to faults_, so entry 0
        // belongs to the first read of a cycle and entry 1 to the second.
        connect(&module_, &virtual_module::VirtualModule::requestReceived, this,
            [this](const QByteArray &) { onRequest(); });
        connect(&window_.pollCycle(), &core::PollCycle::cycleEnded, this,
            [this](core::CycleOutcome outcome) { onCycleEnded(outcome); });
        // Takes the module's starting values, so the first good cycle has a snapshot to be
        // compared with.
        remember();
    }

    void unplugForAWhile()
    {
        // While unplugged_ is set, causeOf blames every failure on the unplugging. If the link
        // cannot be reopened, the error is printed and the run goes on with the module closed, but
        // later failures are no longer put down to the unplugging.
        module_.close();
        unplugged_ = true;
        QTimer::singleShot(kUnpluggedFor, this, [this] {
            if (!module_.open(linkPath_))
                std::fprintf(stderr, "cannot bring the module back: %s\n", qPrintable(module_.errorString()));
            unplugged_ = false;
        });
    }

    void report(
        QTextStream &out, double seconds, long rssStart, long rssOneMinute, long rssEnd, long rssMax, int boxes) const
    {
        // Each outcome other than Good and Skipped adds one to exactly one failures_ entry, so
        // this sum counts the failed cycles. QMap keeps its keys sorted, so the causes print in
        // alphabetical order.
        int failed = 0;
        for (int n : failures_)
            failed += n;
        out << "soak: " << seconds << " s of polling, fault rate " << faultRate_ << " per reply\n";
        out << "cycles run:                  " << cycles_ << "\n";
        out << "cycles good:                 " << good_ << "\n";
        out << "  display matched the module:  " << matched_ << "\n";
        out << "  display showed an older but whole reading (a late reply): " << stale_ << "\n";
        out << "  display matched nothing (corrupt value shown): " << corrupt_ << "\n";
        out << "cycles failed:               " << failed << "\n";
        for (auto it = failures_.cbegin(); it != failures_.cend(); ++it)
            out << "  " << it.key() << ": " << it.value() << "\n";
        out << "ticks skipped while a cycle ran: " << skipped_ << "\n";
        out << "message boxes shown:         " << boxes << "\n";
        out << "resident memory, KiB:        start " << rssStart << ", after 1 min " << rssOneMinute << ", end "
            << rssEnd << ", max " << rssMax << "\n";
    }

    // main turns a nonzero count into exit status 2.
    int corrupt() const { return corrupt_; }

private:
    void onRequest()
    {
        QString label;
        // With probability faultRate_ one fault is queued, its kind drawn evenly from the eight;
        // bounded(n) gives 0 to n-1, so count is 1 to 6, pieceSize 1 to 16, and the delay is 300
        // to 699 ms for a late reply, 0 to 59 ms otherwise.
        if (random_.generateDouble() < faultRate_) {
            static constexpr std::array kFaults {Fault::NoAnswer, Fault::Late, Fault::Split, Fault::MissingBytes,
                Fault::ExtraBytes, Fault::BadCrc, Fault::SwappedCrc, Fault::WrongAddress};
            virtual_module::FaultSpec fault;
            fault.kind = kFaults[random_.bounded(int(kFaults.size()))];
            fault.count = 1 + random_.bounded(6);
            fault.pieceSize = 1 + random_.bounded(16);
            fault.delay =
                std::chrono::milliseconds(fault.kind == Fault::Late ? 300 + random_.bounded(400) : random_.bounded(60));
            module_.queueFault(fault);
            label = QString::fromLatin1(faultName(fault.kind));
            lateThisCycle_ = lateThisCycle_ || fault.kind == Fault::Late;
        }
        // Now and then noise on the line just before the answer.
        if (random_.generateDouble() < faultRate_ / 10) {
            module_.sendRaw(QByteArray::fromHex("55aa0103") + QByteArray(random_.bounded(20), '\x42'));
            label = label.isEmpty() ? QStringLiteral("noise on the line") : label + QStringLiteral(" and noise");
        }
        // An empty label is appended as well when nothing was injected, so entry positions stay in
        // step with the request order.
        faults_.append(label);
    }

    // Blame goes in this order: the unplugging, then a fault injected into that read's reply, then
    // a late reply left over from the previous cycle. An index with no entry, as when no request
    // reached the module, falls through to the later checks.
    QString causeOf(int readIndex) const
    {
        if (unplugged_)
            return QStringLiteral("adapter unplugged");
        if (readIndex < faults_.size() && !faults_[readIndex].isEmpty())
            return faults_[readIndex];
        if (lateAnswerOut_)
            return QStringLiteral("a late answer to an earlier request landed in it");
        return QStringLiteral("no fault injected (unexplained)");
    }

    QStringList shownTexts() const { return window_.pollControls().shownTexts(); }

    Snapshot expected() const
    {
        // Lays the registers out as a first-block reply, each big-endian at offset 3 + 2r, and
        // decodes it with the window's own decoder so the texts are formatted alike; register 0 =
        // 250 gives bytes 0x00 and 0xFA at offsets 3 and 4.
        QByteArray reply(core::kFirstBlockReplyLength, '\0');
        for (int r = 0; r < core::kFirstBlockCount; ++r) {
            reply[3 + 2 * r] = char(module_.registerValue(r) >> 8);
            reply[4 + 2 * r] = char(module_.registerValue(r) & 0xFF);
        }
        const auto block = core::decodeFirstBlock(reply);
        return {block.texts(), std::int16_t(module_.registerValue(core::kCalFactorRegister))};
    }

    void remember()
    {
        history_.push_front(expected());
        // Keeps the four newest snapshots, the newest at the front.
        if (history_.size() > 4)
            history_.pop_back();
    }

    void onCycleEnded(core::CycleOutcome outcome)
    {
        using core::CycleOutcome;
        // A skipped tick is not a cycle: it leaves the fault log, the late-reply flag and the
        // registers as they are.
        if (outcome == CycleOutcome::Skipped) {
            ++skipped_;
            return;
        }
        ++cycles_;
        switch (outcome) {
        case CycleOutcome::Good: {
            ++good_;
            const QStringList shown = shownTexts();
            const auto calFactor = window_.state.Cal_Factor;
            // A match needs both the texts and the calibration factor. Otherwise texts equal to
            // any kept snapshot, the newest included when only the factor differs, count as stale;
            // anything else counts as corrupt.
            if (shown == history_.front().texts && calFactor == history_.front().calFactor) {
                ++matched_;
            } else {
                bool older = false;
                for (const auto &snapshot : history_)
                    older = older || (shown == snapshot.texts);
                older ? ++stale_ : ++corrupt_;
            }
            break;
        }
        case CycleOutcome::PortNotOpen: ++failures_[causeOf(0) + QStringLiteral(" (port not open)")]; break;
        case CycleOutcome::Failure: ++failures_[causeOf(0) + QStringLiteral(" (port failure)")]; break;
        case CycleOutcome::FirstReadFailed: ++failures_[QStringLiteral("first read: ") + causeOf(0)]; break;
        case CycleOutcome::SecondReadFailed: ++failures_[QStringLiteral("second read: ") + causeOf(1)]; break;
        case CycleOutcome::CalFactorInvalid: ++failures_[QStringLiteral("register 27 out of range")]; break;
        case CycleOutcome::Skipped: break;
        }
        // A late reply queued in this cycle explains failures in the next cycle only; clearing
        // faults_ restarts the per-request indexes.
        lateAnswerOut_ = lateThisCycle_;
        lateThisCycle_ = false;
        faults_.clear();
        // The module's log of requests is for tests; here it would only grow.
        module_.clearRequests();

        // The module's values move between cycles, as a live module's do.
        module_.setRegister(0, std::uint16_t(200 + random_.bounded(100)));
        // Register 0 ranges over 200 to 299, 1 over 0 to 49, 3 over 2300 to 2499, 20 over 0 to 255
        // and 27 over 900 to 1099.
        module_.setRegister(1, std::uint16_t(random_.bounded(50)));
        module_.setRegister(3, std::uint16_t(2300 + random_.bounded(200)));
        module_.setRegister(20, std::uint16_t(random_.bounded(256)));
        module_.setRegister(27, std::uint16_t(900 + random_.bounded(200)));
        // The snapshot is taken after the new values are set, so the next good cycle is checked
        // against them, and older snapshots still accept a late reply.
        remember();
    }

    window::MainWindow &window_;
    virtual_module::VirtualModule &module_;
    QString linkPath_;
    double faultRate_;
    QRandomGenerator random_;
    QStringList faults_; // what went wrong with the answer to each request of this cycle, if anything
    bool unplugged_ = false;
    // Set from lateThisCycle_ when a cycle ends, so it covers the whole of the next cycle.
    bool lateAnswerOut_ = false;
    bool lateThisCycle_ = false;
    std::deque<Snapshot> history_;
    int cycles_ = 0, good_ = 0, matched_ = 0, stale_ = 0, corrupt_ = 0, skipped_ = 0;
    QMap<QString, int> failures_;
};

} // namespace

int main(int argc, char **argv)
{
    // Runs without a display unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Polls a misbehaving virtual module with the real window."));
    parser.addHelpOption();
    QCommandLineOption minutes(QStringLiteral("minutes"), QStringLiteral("How long to poll (default 10)."),
        QStringLiteral("N"), QStringLiteral("10"));
    QCommandLineOption seconds(
        QStringLiteral("seconds"), QStringLiteral("How long to poll, in seconds."), QStringLiteral("N"));
    QCommandLineOption faultRate(QStringLiteral("fault-rate"),
        QStringLiteral("Share of replies that go wrong (default 0.2)."), QStringLiteral("P"), QStringLiteral("0.2"));
    QCommandLineOption unplugEvery(QStringLiteral("unplug-every"),
        QStringLiteral("Unplug the adapter for 2 s every N seconds (default 60; 0: never)."), QStringLiteral("N"),
        QStringLiteral("60"));
    QCommandLineOption seed(
        QStringLiteral("seed"), QStringLiteral("Random seed (default 1)."), QStringLiteral("N"), QStringLiteral("1"));
    parser.addOptions({minutes, seconds, faultRate, unplugEvery, seed});
    parser.process(app);

    // --seconds, when given, overrides --minutes.
    const double runSeconds =
        parser.isSet(seconds) ? parser.value(seconds).toDouble() : parser.value(minutes).toDouble() * 60.0;
    QTemporaryDir dir;
    const QString linkPath = dir.filePath(QStringLiteral("COM%1").arg(kPort));
    virtual_module::VirtualModule module;
    // A failed temporary directory ends the run before the module is asked to open anything.
    if (!dir.isValid() || !module.open(linkPath)) {
        std::fprintf(stderr, "cannot start the virtual module: %s\n", qPrintable(module.errorString()));
        return 1;
    }

    QuietBoxes boxes;
    window::MainWindowSeams seams;
    seams.portMap = [&](int port) {
        return port == kPort ? linkPath : dir.filePath(QStringLiteral("absent-COM%1").arg(port));
    };
    seams.messageBoxes = &boxes;
    // A no-op, so nothing the window does can end the process in the middle of the run.
    seams.endProgram = [] {};
    window::MainWindow window(seams);
    window.startUp();
    window.show();

    // Built after startUp but before the event loop, so its connections see the first cycle.
    Soak soak(window, module, linkPath, parser.value(faultRate).toDouble(), parser.value(seed).toUInt());
    const long rssStart = residentKiB();
    long rssMax = rssStart;
    long rssOneMinute = -1;
    // Stays -1 when the run is shorter than a minute.
    QTimer::singleShot(1min, &app, [&] { rssOneMinute = residentKiB(); });
    QTimer memory;
    QObject::connect(&memory, &QTimer::timeout, &app, [&] { rssMax = std::max(rssMax, residentKiB()); });
    memory.start(kMemorySampleInterval);
    QTimer unplug;
    // toInt gives 0 for text that is not a number, so such a value, like 0 or a negative count,
    // turns the unplugging off.
    if (const int every = parser.value(unplugEvery).toInt(); every > 0) {
        QObject::connect(&unplug, &QTimer::timeout, &app, [&] { soak.unplugForAWhile(); });
        unplug.start(std::chrono::seconds(every));
    }
    QElapsedTimer elapsed;
    elapsed.start();
    // Ends the event loop after the run length; the measured time is reported, not this nominal
    // one.
    QTimer::singleShot(std::chrono::milliseconds(qint64(runSeconds * 1000)), &app, [] { QCoreApplication::exit(0); });
    app.exec();

    const long rssEnd = residentKiB();
    QTextStream out(stdout);
    soak.report(
        out, double(elapsed.elapsed()) / 1000.0, rssStart, rssOneMinute, rssEnd, std::max(rssMax, rssEnd), boxes.shown);
    out.flush();
    // Only corrupt values shown on the display fail the run; failed and stale cycles do not change
    // the exit status.
    return soak.corrupt() == 0 ? 0 : 2;
}
