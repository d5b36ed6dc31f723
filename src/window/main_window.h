#pragma once

#include "core/adapters.h"
#include "core/calibration.h"
#include "core/history.h"
#include "core/module_state.h"
#include "core/node_access.h"
#include "core/port_locks.h"
#include "core/port_map.h"
#include "core/session.h"
#include "core/system_serial.h"
#include "core/timer.h"
#include "widgets/repaint_hold.h"
#include "window/captions.h"
#include "window/poll_view.h"
#include "window/polling.h"
#include "window/port_list.h"
#include "window/window_record.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace widgets {
class CaptionFrame;
class FilledShape;
class IndicatorButton;
class LineShape;
class MessageBoxes;
class UpDownSpinner;
} // namespace widgets

namespace core {
class PollCycle;
} // namespace core

namespace window {

class Clock;
class EntryFields;
class WindowCalibration;
class WindowConfigurationRead;
class WindowPoll;
class WindowPrompts;
class WindowTrend;

// What the window talks to outside itself. Each left empty takes the real thing: the PC's serial
// ports through the fixed device table, QMessageBox, the PC's clock, and the end of the process.
struct MainWindowSeams
{
    core::PortMap portMap = core::systemDeviceForPort;
    core::SerialControl *serialControl = nullptr; // not owned; when empty, a QSerialPort over portMap
    widgets::MessageBoxes *messageBoxes = nullptr; // not owned
    const Clock *clock = nullptr; // not owned
    // Called once the operator has confirmed the exit and the port has been released. The real
    // one ends the process at once and does not return.
    std::function<void()> endProgram;
    // Where the serial library keeps its port lock files, and what the system says of them.
    core::LockSystem lockSystem {};
    // What the system knows of the adapter behind a device node, for the port list's tooltips. The
    // port list looks its ports up once, at start-up: one round, one read of the device database.
    core::AdapterLookup adapterLookup = core::AdapterRound {};
    // The group that may read and write a device node this user may not, for the start-up's advice.
    core::AccessGroupLookup accessGroup = core::accessGroupOf;
    // Where the start-up's warning about unusable ports is written besides its message box; when
    // empty, standard error.
    std::function<void(const QString &text)> standardError {};
    // Asks for a file to record to or to save a calibration record in; when empty, the system's file dialog.
    AskSaveFile askSaveFile {};
};

// The window `main`: the tool's only window, a view of one module's session (the serial control
// Com1, Rxd_Timer and the module-level state) for the whole run. It owns every control and the
// poll's, the clock's and the calibration's timers. The controls carry the names of the layout
// table (src/window/window_layout.cpp) as object names; arrays are maps by index.
class MainWindow : public QWidget
{
    Q_OBJECT
    // Made first: the state below is the session's.
    std::unique_ptr<core::Session> session_;

public:
    explicit MainWindow(MainWindowSeams seams = {});
    ~MainWindow() override;

    // The start-up, before the window is first shown: Chinese captions, the port scan and the
    // selection of the last listed port, Open_Port, and the first two bytes of Tx_Data.
    void startUp();
    // Shows the window in the middle of its screen.
    void showCentred();

    // The click handling of Option1: Option1(0) selected means Chinese, whichever was clicked.
    // It runs whenever an option becomes selected, by a click, a key or a screen reader, and when
    // the operator clicks the option that is already selected.
    void onOption1Click(int index);
    void onPCTimeTimerTick();
    // Ends the program as the exit question's OK does, without asking: for a request to end that
    // comes from the system (a logout, a service manager, Ctrl+C in a terminal).
    void endWithoutAsking();

    // A control by its table name; null when the window has none of that name.
    QWidget *control(QStringView name) const;

    core::Session &session() const { return *session_; }
    core::SerialControl &com1() const { return session_->com1(); }
    core::Transactions &transactions() const { return session_->transactions(); }
    core::Ports &ports() const { return session_->ports(); }
    PortList &portList() const { return *portList_; }
    Polling &polling() { return polling_; }
    core::PollCycle &pollCycle() const { return *pollCycle_; }
    widgets::RepaintHold &repaintHold() { return repaintHold_; }
    WindowCalibration &calibration() const { return *calibration_; }
    WindowConfigurationRead &configurationRead() const { return *configurationRead_; }
    // What the poll found while the window ran, and the record written from it.
    core::History &history() { return history_; }
    WindowRecord &record() const { return *record_; }
    // The trend: Trend… in the context menu and Ctrl+T.
    WindowTrend &trend() const { return *trend_; }
    // The device node of a port number, as the window opens it.
    QString deviceOfPort(int port) const { return seams_.portMap(port); }

    // The controls the poll cycle reads and fills, by name: the one place that says which value
    // label shows what, for the window, the soak run, the benchmark and the tests.
    PollControls pollControls() const;

    core::ModuleState &state;
    // The language of the captions and messages: "Chinese" or "English".
    QString Language;

    // Frames and the status strip.
    std::map<int, widgets::CaptionFrame *> Frame2;
    QFrame *Hint_Frame = nullptr;
    // Captions and fixed texts.
    std::map<int, QLabel *> Label2;
    std::map<int, QLabel *> Out_Label;
    std::map<int, QLabel *> Label66;
    std::map<int, QLabel *> Label7;
    std::map<int, QLabel *> Label54;
    std::map<int, QLabel *> Label55;
    // Values.
    std::map<int, QLabel *> Mains_ULL_label;
    std::map<int, QLabel *> Mains_ULN_label; // (8) and (3) are the fixed "V" beside the calibration
    QLabel *ModVer_Label = nullptr;
    QLabel *PCDate_Label = nullptr;
    QLabel *PCTime_Label = nullptr;
    widgets::IndicatorButton *OUT1_LED = nullptr;
    widgets::IndicatorButton *OUT2_LED = nullptr;
    widgets::IndicatorButton *OUT3_LED = nullptr;
    widgets::IndicatorButton *OUT4_LED = nullptr;
    widgets::FilledShape *TXD_Lamp = nullptr;
    widgets::FilledShape *RXD_Lamp = nullptr;
    // The operator's controls.
    QComboBox *COM_Combo = nullptr;
    std::map<int, QPushButton *> Cmd_Set;
    std::map<int, QLineEdit *> Txt_Update;
    QLineEdit *Soft_ADDR_TextBox = nullptr;
    widgets::UpDownSpinner *Soft_ADDR_UpDown = nullptr;
    std::map<int, QRadioButton *> Option1;
    // Drawing only.
    std::map<int, widgets::LineShape *> Line9;
    QFrame *Alarms_Label = nullptr;
    std::map<int, QFrame *> Label4;
    std::map<int, QFrame *> Hint_Label;

    // The invisible members besides the session's Rxd_Timer and the calibration's Timer1.
    core::Timer Sample_Timer {kSampleTimerDesignInterval};
    core::Timer PCTime_Timer {kClockInterval};

Q_SIGNALS:
    // The language handling has run: captions, fonts and what screen readers say are set.
    void languageApplied();

protected:
    void closeEvent(QCloseEvent *event) override;
    // The context menu: the right mouse button anywhere on the window, the Menu key, Shift+F10.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void buildControls();
    void collectControls();
    void wireBehaviours();
    void wireRecord();
    void releasePortAndEnd();
    void warnAboutUnusablePorts();
    void describeInputs();
    void describeInput(widgets::IndicatorButton &led);
    // Gives the texts of the labels and option buttons the room a line of them needs.
    void fitControlsToText();
    void sizeDateToText();
    // The caption, with the record's mark while one is written.
    void updateTitle();

    MainWindowSeams seams_;
    std::unique_ptr<widgets::MessageBoxes> ownedMessageBoxes_;
    widgets::MessageBoxes *messageBoxes_ = nullptr;
    std::unique_ptr<const Clock> ownedClock_;
    const Clock *clock_ = nullptr;

    QHash<QString, QWidget *> controls_;

    Polling polling_ {Sample_Timer, PCTime_Timer};
    std::unique_ptr<WindowPrompts> prompts_;
    std::unique_ptr<WindowPoll> pollView_;
    core::History history_;
    std::unique_ptr<core::HistoryFeed> historyFeed_;
    std::unique_ptr<WindowRecord> record_;
    WindowTrend *trend_ = nullptr; // a child
    std::unique_ptr<core::PollCycle> pollCycle_;
    std::unique_ptr<WindowCalibration> calibration_;
    std::unique_ptr<WindowConfigurationRead> configurationRead_;
    std::unique_ptr<PortList> portList_;
    std::unique_ptr<EntryFields> entryFields_;
    widgets::RepaintHold repaintHold_ {*this};
    // Whether the option being clicked was selected before the click: such a click selects
    // nothing new, so only the click itself runs the language handling.
    bool optionSelectedAtPress_ = false;
};

} // namespace window
