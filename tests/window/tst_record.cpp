/*
 * Tests the window's recording of poll cycles to a CSV file with a JSON facts file beside it, the
 * calibration record, and the record option of a separate demo program. RecordRig starts a
 * MainWindow on a virtual module at COM5 whose registers are preset. Its seams answer file dialogs
 * from fileToGive, collect message boxes and return fixed adapter details. Tests start and stop
 * records through WindowRecord, wait on the history's count of added cycles, and read the written
 * files back. Two tests run the demo as a child process, and one of them kills it mid-run.
 */
#include "cli_rig.h"
#include "port_fixture.h"
#include "scripted_message_boxes.h"

#include "core/recording.h"
#include "window/main_window.h"
#include "window/window_record.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>

using namespace std::chrono_literals;

namespace {

// The COM number of the rig's only module; the facts and calibration files are expected to name it
// as COM5.
constexpr int kPort = 5;
// A poll cycle every 500 ms: a few of them, with room for a busy machine.
constexpr int kCyclesDeadlineMs = 20000;

// Fixed details that the adapter lookup seam returns; the facts and calibration files must repeat
// them under the keys maker, product and serial.
const core::AdapterDetails kAdapter {.description = QStringLiteral("FT232R USB UART"),
    .manufacturer = QStringLiteral("FTDI"),
    .serialNumber = "A10K1234"};

// The window on a virtual module at COM5, with file dialogs and message boxes answered by the test.
struct RecordRig
{
    PortFixture ports;
    // Declared after ports, so it is initialised from an already built fixture; the register
    // presets in the constructor go to this module.
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    ScriptedMessageBoxes boxes;
    QString fileToGive; // what the file dialog answers
    // Held by pointer so that a test can destroy the window with reset and free the port before
    // other code opens it.
    std::unique_ptr<window::MainWindow> window;

    RecordRig()
    {
        // DC 24.00 V with the coefficient 1000, the texts of the window's manual.
        for (const auto &[index, value] : std::initializer_list<std::pair<int, int>> {{0, 245}, {1, 12}, {2, 505},
                 {3, 2400}, {5, 25}, {7, 15}, {9, 75}, {11, 20}, {13, 35}, {19, 12}, {20, 0x14}, {27, 1000}})
            module.setRegister(index, std::uint16_t(value));
        // The seams take the place of the window's outside contacts: the fixture's port map, the
        // scripted boxes, an end-program hook that does nothing, the adapter lookup and the save
        // dialog. As a result, no real dialog blocks a test and nothing ends the program.
        window::MainWindowSeams seams;
        seams.portMap = ports.portMap();
        seams.messageBoxes = &boxes;
        seams.endProgram = [] {};
        seams.adapterLookup = [](const QString &) { return kAdapter; };
        // Reads fileToGive at call time, so a test can change the answer between two saves.
        seams.askSaveFile = [this](const QString &, const QString &) { return fileToGive; };
        window = std::make_unique<window::MainWindow>(std::move(seams));
        window->startUp();
    }

    window::WindowRecord &record() { return window->record(); }
    // Waits until the history holds `count` more cycles.
    bool waitForCycles(std::size_t count)
    {
        // The target counts from the history's total at call time, so only cycles added after the
        // call count toward it.
        const std::uint64_t until = window->history().added() + count;
        // qWaitFor keeps the event loop running, which lets polling go on, and returns false once
        // kCyclesDeadlineMs has passed.
        return QTest::qWaitFor([&] { return window->history().added() >= until; }, kCyclesDeadlineMs);
    }
};

QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty piece after a final newline, so a file holding "a\nb\n" gives
    // two lines; a file that cannot be opened gives an empty list.
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QJsonObject jsonOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A parse error is only logged; the returned object is then empty, so the comparisons that
    // follow fail and show the values they got.
    if (error.error != QJsonParseError::NoError)
        qWarning("%s: %s", qPrintable(path), qPrintable(error.errorString()));
    return document.object();
}

// A row without its time and round trip, which differ from one run to the next.
QStringList comparable(const QString &row)
{
    // For a row "t,a,b,r" the result is a and b; the row needs at least two fields for both
    // removals.
    QStringList fields = row.split(u',');
    fields.removeFirst();
    fields.removeLast();
    return fields;
}

// Matches a local time with milliseconds and a numeric offset such as +02:00; a Z suffix or a time
// without milliseconds does not match.
const QRegularExpression kIsoTime(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)"));

} // namespace

class TestRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsAreWatchCsvRows();
    void titleAndMenuFollowTheLanguage();
    void aWriteThatFailsStopsTheRecord_data();
    void aWriteThatFailsStopsTheRecord();
    void calibrationRecord();
    void recordOptionRefuses_data();
    void recordOptionRefuses();
    void killedMidRunLeavesWholeRows();
};

void TestRecord::rowsAreWatchCsvRows()
{
    // Compares a window record with a run of the command line's watch --csv on the same module.
    // Both must have the same header. Apart from time and round trip, each window row must equal
    // the watch's first data row, which holds because the module's registers stay fixed.
    RecordRig rig;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.csv"));
    QString error;
    // start reports its reason in error, which the failure message then prints.
    QVERIFY2(rig.record().start(path, core::Recording::Existing::Refuse, &error), qPrintable(error));
    QVERIFY(rig.waitForCycles(3));
    rig.record().stop();
    rig.window.reset(); // the port is the command line's now

    const CliRun watch = CliRun::of(rig.ports, {"watch", "--port=COM5", "--csv", "--interval=150", "--count=3"});
    QCOMPARE(watch.exitCode, 0);
    const QStringList rows = fileLines(path);
    // At least the header and three data rows.
    QVERIFY2(rows.size() >= 4, qPrintable(rows.join(u'\n')));
    QCOMPARE(rows.first(), watch.lines.first());
    for (qsizetype i = 1; i < rows.size(); ++i) {
        QCOMPARE(comparable(rows[i]), comparable(watch.lines.at(1)));
        QVERIFY2(kIsoTime.match(rows[i].section(u',', 0, 0)).hasMatch(), qPrintable(rows[i]));
    }
    // The field at index 16 of the whole row, counting the time as index 0, must read ok for this
    // module.
    QCOMPARE(comparable(rows[1]).at(15), QStringLiteral("ok"));

    // The facts file is the CSV path with .json appended.
    const QJsonObject facts = jsonOf(path + QStringLiteral(".json"));
    QCOMPARE(facts.value("port").toString(), QStringLiteral("COM5"));
    QCOMPARE(facts.value("device").toString(), rig.ports.pathOf(kPort));
    QCOMPARE(facts.value("adapter").toObject().value("maker").toString(), QStringLiteral("FTDI"));
    QCOMPARE(facts.value("adapter").toObject().value("product").toString(), QStringLiteral("FT232R USB UART"));
    QCOMPARE(facts.value("adapter").toObject().value("serial").toString(), QStringLiteral("A10K1234"));
    QCOMPARE(facts.value("address").toInt(), 1);
    QCOMPARE(facts.value("module_version").toString(), QStringLiteral("V1.2"));
    // The configuration holds twenty values, and the coefficient 1000 preset at register 27 shows
    // up at index 6.
    QCOMPARE(facts.value("configuration").toArray().size(), 20);
    QCOMPARE(facts.value("configuration").toArray().at(6).toInt(), 1000);
    QVERIFY(kIsoTime.match(facts.value("started").toString()).hasMatch());
    // Both times are set because the record was stopped before the window went away.
    QVERIFY(kIsoTime.match(facts.value("stopped").toString()).hasMatch());
}

void TestRecord::titleAndMenuFollowTheLanguage()
{
    // Checks the title and both actions' texts in Chinese, the starting language, and in English
    // after the second language option is clicked, while Ctrl+R toggles the record on and off.
    RecordRig rig;
    rig.window->show();
    rig.window->activateWindow();
    // The key clicks go to the window, and the shortcut fires only once the window is active, so
    // the test waits for that first.
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    QCOMPARE(rig.window->windowTitle(), QStringLiteral("ZEMTAR"));
    QCOMPARE(rig.record().recordAction().text(), QStringLiteral("记录…"));
    QCOMPARE(rig.record().saveCalibrationAction().text(), QStringLiteral("保存校准记录…"));

    QTemporaryDir folder;
    rig.fileToGive = folder.filePath(QStringLiteral("r.csv"));
    QTest::keyClick(rig.window.get(), Qt::Key_R, Qt::ControlModifier);
    QVERIFY(rig.record().recording());
    QCOMPARE(rig.window->windowTitle(), QStringLiteral("ZEMTAR — ● 记录中"));
    QCOMPARE(rig.record().recordAction().text(), QStringLiteral("停止记录"));

    // Switching language during a record changes the title's marker as well as the menu texts.
    rig.window->Option1.at(1)->click();
    QCOMPARE(rig.window->windowTitle(), QStringLiteral("ZEMTAR — ● REC"));
    QCOMPARE(rig.record().recordAction().text(), QStringLiteral("Stop recording"));
    QCOMPARE(rig.record().saveCalibrationAction().text(), QStringLiteral("Save calibration record…"));

    QTest::keyClick(rig.window.get(), Qt::Key_R, Qt::ControlModifier);
    QVERIFY(!rig.record().recording());
    QCOMPARE(rig.window->windowTitle(), QStringLiteral("ZEMTAR"));
    QCOMPARE(rig.record().recordAction().text(), QStringLiteral("Record…"));
    // Stopping through the shortcut also writes the stopped time into the facts file.
    QVERIFY(jsonOf(rig.fileToGive + QStringLiteral(".json")).value("stopped").isString());
    QVERIFY(rig.boxes.shown.isEmpty());
}

void TestRecord::aWriteThatFailsStopsTheRecord_data()
{
    // true links the record path to /dev/full, where every write fails for lack of space; false
    // lets the record start and then removes its folder under it.
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("a full disk") << true;
    QTest::newRow("its folder removed") << false;
}

void TestRecord::aWriteThatFailsStopsTheRecord()
{
    QFETCH(bool, fullDisk);
    RecordRig rig;
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("bench")));
    const QString path = folder.filePath(QStringLiteral("bench/r.csv"));
    if (fullDisk)
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
    rig.fileToGive = path;
    rig.record().toggle();
    if (!fullDisk) {
        QVERIFY(rig.record().recording());
        // Waiting one cycle first lets at least one row be written before the folder goes away.
        QVERIFY(rig.waitForCycles(1));
        QVERIFY(QDir(folder.filePath(QStringLiteral("bench"))).removeRecursively());
    }
    // Polling goes on, and the failure is told once.
    QVERIFY(rig.waitForCycles(3));
    // The failed write ended the record and gave back the plain title.
    QVERIFY(!rig.record().recording());
    QCOMPARE(rig.window->windowTitle(), QStringLiteral("ZEMTAR"));
    // Exactly one box, although several cycles ran after the failure.
    QCOMPARE(rig.boxes.shown.size(), 1);
    QCOMPARE(rig.boxes.shown[0].message.title, QStringLiteral("记录已停止"));
    QVERIFY2(rig.boxes.shown[0].message.text.startsWith(QStringLiteral("无法写入记录 %1：").arg(path)),
        qPrintable(rig.boxes.shown[0].message.text));
    if (fullDisk) {
        // The box carries the system's error text for the full disk.
        QVERIFY2(rig.boxes.shown[0].message.text.contains(QStringLiteral("No space left on device")),
            qPrintable(rig.boxes.shown[0].message.text));
        // With the full disk no facts file is left beside the path.
        QVERIFY(!QFile::exists(path + QStringLiteral(".json")));
    }
}

void TestRecord::calibrationRecord()
{
    // Runs a calibration through the first channel's entry and set button, with a measured 24.5 V
    // against the 24.00 V the module reports, then saves the calibration record and checks its
    // keys.
    RecordRig rig;
    QVERIFY(rig.waitForCycles(1));
    // Before any calibration there is no record to save.
    QVERIFY(!rig.record().calibrationRecord());
    rig.window->Txt_Update.at(0)->setText(QStringLiteral("24.5"));
    rig.window->Cmd_Set.at(0)->click();
    // Four steps a second apart, then the first good poll.
    QVERIFY(QTest::qWaitFor([&] { return rig.record().calibrationRecord().has_value(); }, 30000));
    QVERIFY(rig.record().saveCalibrationAction().isEnabled());

    QTemporaryDir folder;
    rig.fileToGive = folder.filePath(QStringLiteral("calibration.json"));
    // trigger asks the save seam for a path, which returns fileToGive, and reports the outcome in
    // a box.
    rig.record().saveCalibrationAction().trigger();
    QCOMPARE(rig.boxes.shown.size(), 1);
    QCOMPARE(rig.boxes.shown[0].message.text, QStringLiteral("校准记录已保存到 %1。").arg(rig.fileToGive));
    const QJsonObject record = jsonOf(rig.fileToGive);
    QCOMPARE(record.value("format").toInt(), 2);
    QCOMPARE(record.value("tool").toString(), QStringLiteral("zemtar"));
    QCOMPARE(record.value("port").toString(), QStringLiteral("COM5"));
    QCOMPARE(record.value("adapter").toObject().value("serial").toString(), QStringLiteral("A10K1234"));
    QCOMPARE(record.value("address").toInt(), 1);
    QCOMPARE(record.value("module_version").toString(), QStringLiteral("V1.2"));
    QCOMPARE(record.value("measured_v").toDouble(), 24.5);
    QCOMPARE(record.value("dc_before_v").toDouble(), 24.0);
    QCOMPARE(record.value("coefficient_before").toInt(), 1000);
    // The coefficient goes from the preset 1000 to 1021 and reads back as 1021, and the DC reading
    // becomes 24.5, matching the verdict checked below.
    QCOMPARE(record.value("coefficient_written").toInt(), 1021);
    QCOMPARE(record.value("coefficient_after").toInt(), 1021);
    QCOMPARE(record.value("dc_after_v").toDouble(), 24.5);
    QCOMPARE(record.value("steps_sent").toInt(), 4);
    QCOMPARE(record.value("verdict").toString(), QStringLiteral("written and confirmed"));
    // isNull is true for an explicit JSON null, so why must be present and null when nothing went
    // wrong.
    QVERIFY(record.value("why").isNull());
    QVERIFY(kIsoTime.match(record.value("time").toString()).hasMatch());

    // Written whole or not at all.
    rig.fileToGive = folder.filePath(QStringLiteral("gone/calibration.json"));
    // The folder gone does not exist, so the save fails, a second box tells why, and no file
    // appears at the given path.
    rig.record().saveCalibrationAction().trigger();
    QCOMPARE(rig.boxes.shown.size(), 2);
    QVERIFY2(rig.boxes.shown[1].message.text.startsWith(QStringLiteral("校准记录未保存到 %1：").arg(rig.fileToGive)),
        qPrintable(rig.boxes.shown[1].message.text));
    QVERIFY(!QFile::exists(rig.fileToGive));
}

void TestRecord::recordOptionRefuses_data()
{
    // Each row makes the demo's --record refuse before writing: an existing file, /dev/full, which
    // exists as well, and a path whose folder is missing; %1 becomes the full path.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("line");
    QTest::newRow("a file that exists") << "exists.csv"
                                        << "zemtar-demo: %1 exists already; a record never replaces a file";
    QTest::newRow("/dev/full, which exists") << "/dev/full"
                                             << "zemtar-demo: %1 exists already; a record never replaces a file";
    QTest::newRow("a folder that is not there") << "none/r.csv"
                                                << "zemtar-demo: cannot create %1: No such file or directory";
}

void TestRecord::recordOptionRefuses()
{
    QFETCH(QString, file);
    QFETCH(QString, line);
    QTemporaryDir folder;
    // Absolute paths are used as given; the others go into the temporary folder.
    const QString path = file.startsWith(u'/') ? file : folder.filePath(file);
    if (file == QLatin1String("exists.csv")) {
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        // A file with one known line, which the refusal must leave untouched.
        existing.write("kept\n");
    }
    QProcess demo;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the runtime folder variable at the temporary folder, so whatever the child keeps
    // there stays inside it and goes with it.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    demo.setProcessEnvironment(environment);
    // ZEMTAR_DEMO is a macro holding the demo program's path.
    demo.start(QStringLiteral(ZEMTAR_DEMO), {QStringLiteral("--record"), path});
    QVERIFY(demo.waitForFinished(30000));
    QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(demo.exitCode(), 2);
    // Standard error must hold exactly this one line, ending in a newline.
    QCOMPARE(QString::fromUtf8(demo.readAllStandardError()), line.arg(path) + u'\n');
    QVERIFY(!QFile::exists(path + QStringLiteral(".json")));
    if (file == QLatin1String("exists.csv"))
        QCOMPARE(fileLines(path), QStringList {QStringLiteral("kept")});
}

void TestRecord::killedMidRunLeavesWholeRows()
{
    // Kills the demo while it records. With SIGKILL it cannot finish a row or write its stop time.
    // Every row must still have the header's 32 fields, and the facts file must hold stopped as
    // null.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.csv"));
    QProcess demo;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    demo.setProcessEnvironment(environment);
    demo.start(QStringLiteral(ZEMTAR_DEMO), {QStringLiteral("--record"), path});
    QVERIFY(demo.waitForStarted());
    // Five lines are the header and at least four rows, so several writes have happened before the
    // kill.
    QVERIFY(QTest::qWaitFor([&] { return fileLines(path).size() >= 5; }, kCyclesDeadlineMs));
    demo.kill(); // SIGKILL
    QVERIFY(demo.waitForFinished());

    const QStringList rows = fileLines(path);
    const qsizetype columns = rows.first().split(u',').size();
    QCOMPARE(columns, 32);
    for (const QString &row : rows)
        QVERIFY2(row.split(u',').size() == columns, qPrintable(row));
    const QJsonObject facts = jsonOf(path + QStringLiteral(".json"));
    QCOMPARE(facts.value("port").toString(), QStringLiteral("COM5"));
    QCOMPARE(facts.value("module_version").toString(), QStringLiteral("V1.2"));
    QVERIFY(facts.value("started").isString());
    // isNull is true only for an explicit JSON null, so the key must be present with null rather
    // than missing.
    QVERIFY(facts.value("stopped").isNull());
}

QTEST_MAIN(TestRecord)
#include "tst_record.moc"
