/*
 * Wires a context menu's record and save actions, and History's sampleAdded and eventAdded
 * callbacks, so that while a Recording is open each sample and event becomes a CSV row. A
 * calibration runs in order: calibrationBegan builds a pending record from the current facts,
 * calibrationEnded drops it, finishes it as failed, or on Written leaves sampleAdded to finish it
 * at the first good poll. facts() gathers the port, adapter, address and the newest module version
 * and configuration in the history. start, stop and writeFailed each refresh the menu texts and
 * emit recordingChanged.
 */
#include "window/window_record.h"

#include "core/decoding.h"
#include "core/event_csv.h"
#include "core/failure.h"
#include "core/node_access.h"
#include "core/numbers.h"
#include "core/record_text.h"
#include "core/sample_csv.h"
#include "widgets/message_boxes.h"
#include "window/captions.h"
#include "window/main_window.h"
#include "window/record_texts.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSysInfo>
#include <QTimer>

#ifndef ZEMTAR_VERSION
#error "ZEMTAR_VERSION is set by the build"
#endif

namespace window {
namespace {

// The statuses `zemtar-cli calibrate` ends with for the same ending, which the calibration
// record names.
constexpr int kDone = 0;
// Step unanswered, port failure, and a module that reports a coefficient other than the one
// written.
constexpr int kNoAnswer = 4;
constexpr int kPortFailed = 5;
constexpr int kNotHeld = 6;

// The block write is the third step: before it, the module's coefficient cannot have changed.
constexpr int kStepsBeforeTheWrite = 2;

} // namespace

// Parented to the window, so Qt deletes it with the window; the menu is owned here through the
// unique_ptr instead.
WindowRecord::WindowRecord(MainWindow &window, core::History &history, widgets::MessageBoxes &messageBoxes,
    AskSaveFile askSaveFile, core::AdapterLookup adapters)
    : QObject(&window), window_(window), history_(history), messageBoxes_(messageBoxes),
      askSaveFile_(std::move(askSaveFile)), adapters_(std::move(adapters))
{
    // A menu of its own, not a child of the window, whose controls are all of its design.
    menu_ = std::make_unique<QMenu>();
    menu_->setObjectName(QStringLiteral("contextMenu"));
    recordAction_ = menu_->addAction(QString());
    recordAction_->setObjectName(QStringLiteral("recordAction"));
    recordAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    recordAction_->setShortcutContext(Qt::WindowShortcut);
    // On the window too, so that Ctrl+R works without the menu.
    window.addAction(recordAction_);
    connect(recordAction_, &QAction::triggered, this, &WindowRecord::toggle);
    saveCalibrationAction_ = menu_->addAction(QString());
    saveCalibrationAction_->setObjectName(QStringLiteral("saveCalibrationAction"));
    // Stays disabled until a calibration record is complete; showMenu sets it again each time.
    saveCalibrationAction_->setEnabled(false);
    connect(saveCalibrationAction_, &QAction::triggered, this, &WindowRecord::saveCalibrationRecord);
    applyLanguage();

    // Each callback slot holds one function, so these replace any set before; the destructor
    // clears them so the history never calls into a deleted object.
    history_.sampleAdded = [this](const core::Sample &sample) { sampleAdded(sample); };
    history_.eventAdded = [this](const core::HistoryEvent &event) { eventAdded(event); };
}

WindowRecord::~WindowRecord()
{
    history_.sampleAdded = nullptr;
    history_.eventAdded = nullptr;
}

bool WindowRecord::chinese() const { return isChinese(window_.Language); }

void WindowRecord::applyLanguage()
{
    recordAction_->setText(recordText(recording() ? RecordText::StopAction : RecordText::RecordAction, chinese()));
    saveCalibrationAction_->setText(recordText(RecordText::SaveCalibrationAction, chinese()));
}

QString WindowRecord::titleSuffix() const
{
    return recording() ? recordText(RecordText::TitleSuffix, chinese()) : QString();
}

QString WindowRecord::path() const { return recording_ ? recording_->path() : QString(); }

core::RecordingFacts WindowRecord::facts() const
{
    // Port 0 means none is chosen: port and device then stay empty.
    const std::uint8_t port = window_.state.Com_Port;
    core::RecordingFacts facts;
    facts.toolVersion = QStringLiteral(ZEMTAR_VERSION);
    if (port != 0) {
        facts.port = QStringLiteral("COM%1").arg(port);
        facts.device = window_.deviceOfPort(port);
    }
    // The system's device database is read again only for another device.
    if (facts.device != adapterDevice_) {
        adapterDevice_ = facts.device;
        // The cache fields are mutable so that this const method can keep them; an empty device or
        // an absent lookup gives default details.
        adapter_ = facts.device.isEmpty() || !adapters_ ? core::AdapterDetails {} : adapters_(facts.device);
    }
    facts.adapter = adapter_;
    try {
        // If either step throws, the optional address stays unset.
        facts.address = core::toByte(core::leadingNumber(window_.Soft_ADDR_TextBox->text()));
    } catch (const core::Failure &) {
        // An address that fits no byte polls nothing: there is none to name.
    }
    // The last poll that read each block, however long ago.
    for (std::size_t i = history_.size(); i > 0 && (facts.moduleVersion.isEmpty() || facts.configuration.isEmpty());
         --i) {
        const core::Sample &sample = history_.at(i - 1);
        if (facts.moduleVersion.isEmpty() && sample.hasFirst)
            facts.moduleVersion = core::versionText(sample.first[core::kVersionRegister]);
        if (facts.configuration.isEmpty()) {
            if (const auto configuration = history_.configuration(sample))
                facts.configuration = QList<int>(configuration->begin(), configuration->end());
        }
    }
    // A running record keeps its own start time when setFacts rewrites its facts.
    if (recording_) {
        facts.started = recording_->facts().started;
    }
    return facts;
}

bool WindowRecord::start(const QString &path, core::Recording::Existing existing, QString *error)
{
    // A second start closes the first record, ending it properly, before opening another.
    if (recording_)
        stop();
    core::RecordingFacts startFacts = facts();
    startFacts.started = QDateTime::currentDateTime();
    // Null on failure, with error already filled in by Recording::start.
    recording_ = core::Recording::start(path, existing, core::sampleCsvHeader(), startFacts, error);
    if (!recording_)
        return false;
    applyLanguage();
    Q_EMIT recordingChanged();
    return true;
}

void WindowRecord::stop()
{
    if (!recording_)
        return;
    // Moved out first so that recording() is already false when the menu text and the title
    // change; the object lives on for its path and error text.
    const std::unique_ptr<core::Recording> ending = std::move(recording_);
    const bool written = ending->stop(QDateTime::currentDateTime());
    applyLanguage();
    Q_EMIT recordingChanged();
    if (!written)
        messageBoxes_.show(recordFailedMessage(ending->path(), ending->errorString(), chinese()));
}

void WindowRecord::toggle()
{
    if (recording_) {
        stop();
        return;
    }
    const QString path = askSaveFile_(
        recordText(RecordText::RecordDialogTitle, chinese()), recordText(RecordText::CsvFilter, chinese()));
    // An empty path means the operator cancelled.
    if (path.isEmpty())
        return;
    QString error;
    // The dialog has asked before replacing a file.
    if (!start(path, core::Recording::Existing::Replace, &error))
        messageBoxes_.show(recordFailedMessage(path, error, chinese()));
}

void WindowRecord::showMenu(const QPoint &globalPosition)
{
    applyLanguage();
    saveCalibrationAction_->setEnabled(calibrationRecord_.has_value());
    menu_->popup(globalPosition);
}

void WindowRecord::sampleAdded(const core::Sample &sample)
{
    // The wait is set only by a Written outcome; a poll that is not good leaves it set, so the
    // next good one is awaited.
    if (waitingForPollAfterCalibration_ && sample.good() && pendingCalibration_) {
        // The values after the calibration: the first good poll's.
        waitingForPollAfterCalibration_ = false;
        // Emptying the pending record lets no later poll finish it a second time.
        core::CalibrationFacts record = *std::exchange(pendingCalibration_, std::nullopt);
        const core::PollResult result = history_.result(sample);
        record.dcAfterV = result.numbers.dc_v;
        record.coefficientAfter = result.coefficient;
        record.moduleVersion = result.values.version;
        // For example, written 1020 and read back 1020 gives confirmed and status 0; read back
        // 1000 gives status 6 and "the module holds the coefficient 1000, not 1020".
        if (record.coefficientAfter == record.coefficientWritten) {
            record.verdict = core::CalibrationVerdict::WrittenAndConfirmed;
            record.exitStatus = kDone;
        } else {
            record.verdict = core::CalibrationVerdict::WrittenNotConfirmed;
            record.why = QStringLiteral("the module holds the coefficient %1, not %2")
                             .arg(*record.coefficientAfter)
                             .arg(record.coefficientWritten.value_or(0));
            record.exitStatus = kNotHeld;
        }
        calibrationRecord_ = record;
        saveCalibrationAction_->setEnabled(true);
    }
    // The calibration bookkeeping above runs whether or not a record is open.
    if (!recording_)
        return;
    // If the row fails, setFacts is not tried; either failure ends the record.
    if (!recording_->writeRow(core::sampleCsvRow(sample.wallTime(), history_.result(sample)))
        || !recording_->setFacts(facts()))
        writeFailed();
}

void WindowRecord::eventAdded(const core::HistoryEvent &event)
{
    if (recording_ && !recording_->writeRow(core::eventCsvRow(event)))
        writeFailed();
}

void WindowRecord::calibrationEnded(const core::CalibrationResult &result)
{
    // Nothing is pending when no Set click began a calibration, or when it has already ended.
    if (!pendingCalibration_)
        return;
    core::CalibrationFacts &record = *pendingCalibration_;
    record.coefficientBefore = result.coefficientBefore;
    switch (result.outcome) {
    case core::CalibrationOutcome::Rejected:
    // A rejected or cancelled calibration leaves the previous calibration record as it was.
    case core::CalibrationOutcome::Cancelled: pendingCalibration_.reset(); return;
    case core::CalibrationOutcome::Written:
        // All four steps went out; sampleAdded completes the record at the next good poll.
        record.stepsSent = 4;
        waitingForPollAfterCalibration_ = true;
        return;
    case core::CalibrationOutcome::StepUnanswered:
    case core::CalibrationOutcome::PortFailure:
        // The failing step's request went out, or may have.
        record.stepsSent = result.step + 1;
        break;
    case core::CalibrationOutcome::PortLost: record.stepsSent = result.step; break;
    }
    // Ended early: no poll can confirm what was not written whole.
    record.verdict = record.stepsSent > kStepsBeforeTheWrite ? core::CalibrationVerdict::WrittenNotConfirmed
                                                             : core::CalibrationVerdict::NotWritten;
    // The text numbers steps from one, and a lost port shares the port-failure text and status.
    record.why = result.outcome == core::CalibrationOutcome::StepUnanswered
        ? QStringLiteral("calibration step %1 of 4 got no reply").arg(result.step + 1)
        : QStringLiteral("the port failed at calibration step %1 of 4").arg(result.step + 1);
    record.exitStatus = result.outcome == core::CalibrationOutcome::StepUnanswered ? kNoAnswer : kPortFailed;
    // Moves the finished record out and leaves nothing pending.
    calibrationRecord_ = std::exchange(pendingCalibration_, std::nullopt);
    saveCalibrationAction_->setEnabled(true);
}

void WindowRecord::calibrationBegan(const QString &dcText, const QString &entryText, std::int16_t Cal_Factor)
{
    // The facts as they stand at the Set click, not at the end of the calibration.
    const core::RecordingFacts now = facts();
    core::CalibrationFacts record;
    record.time = QDateTime::currentDateTime();
    record.tool = QStringLiteral("zemtar");
    record.toolVersion = now.toolVersion;
    // The window asks for no operator's name: the one logged in calibrated.
    record.operatorName = core::loginName();
    record.host = QSysInfo::machineHostName();
    record.port = now.port;
    record.device = now.device;
    record.adapterMaker = now.adapter.manufacturer;
    record.adapterProduct = now.adapter.description;
    record.adapterSerial = now.adapter.serialNumber;
    // 0 when the address box held no usable byte.
    record.address = now.address.value_or(0);
    record.moduleVersion = now.moduleVersion;
    record.measuredV = core::leadingNumber(entryText);
    record.coefficientBefore = Cal_Factor;
    // A dc text that is not a number leaves both values unset; a failure only in newCoefficient
    // keeps dcBeforeV but leaves coefficientWritten unset.
    try {
        record.dcBeforeV = core::strictNumber(dcText);
        record.coefficientWritten = core::newCoefficient(dcText, Cal_Factor, entryText);
    } catch (const core::Failure &) {
        // No coefficient follows: the calibration is rejected and leaves no record.
    }
    // Replaces any earlier pending record and clears an old wait, so a poll from before this
    // calibration cannot complete it.
    pendingCalibration_ = record;
    waitingForPollAfterCalibration_ = false;
}

void WindowRecord::saveCalibrationRecord()
{
    // The menu action is disabled in this case too, but a direct call may still arrive.
    if (!calibrationRecord_)
        return;
    const QString path = askSaveFile_(
        recordText(RecordText::CalibrationDialogTitle, chinese()), recordText(RecordText::JsonFilter, chinese()));
    if (path.isEmpty())
        return;
    // replaceWhole gives an empty string on success and otherwise the reason; the JSON is written
    // as UTF-8 ending in a newline.
    const QString failure =
        core::replaceWhole(path, (core::calibrationRecordJson(*calibrationRecord_) + u'\n').toUtf8());
    messageBoxes_.show(failure.isEmpty() ? calibrationRecordSavedMessage(path, chinese())
                                         : calibrationRecordFailedMessage(path, failure, chinese()));
}

void WindowRecord::writeFailed()
{
    // Copied before the reset destroys the Recording that holds them.
    const QString path = recording_->path();
    const QString reason = recording_->errorString();
    // Dropped at once, so later samples and events write nothing.
    recording_.reset();
    applyLanguage();
    Q_EMIT recordingChanged();
    // Told once the cycle that found it has ended: the box waits in the event loop.
    QTimer::singleShot(
        0, this, [this, path, reason] { messageBoxes_.show(recordFailedMessage(path, reason, chinese())); });
}

} // namespace window
