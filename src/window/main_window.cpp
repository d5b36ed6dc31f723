#include "window/main_window.h"

#include "core/failure.h"
#include "core/poll_cycle.h"
#include "core/ports.h"
#include "core/serial_control.h"
#include "core/transactions.h"
#include "widgets/accessibility.h"
#include "widgets/caption_frame.h"
#include "widgets/filled_shape.h"
#include "widgets/indicator_button.h"
#include "widgets/line_shape.h"
#include "widgets/up_down_spinner.h"
#include "widgets/value_label.h"
#include "widgets/widget_message_boxes.h"
#include "window/calibration_view.h"
#include "window/captions.h"
#include "window/clock.h"
#include "window/configuration_view.h"
#include "window/entry_fields.h"
#include "window/file_dialogs.h"
#include "window/text_fit.h"
#include "window/trend_window.h"
#include "window/window_layout.h"
#include "window/window_prompts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "window/zemtar_icon.xpm"

namespace window {

namespace {

// The window's palette has no scroll-bar colour; the status strip takes the shade that scroll-bar
// grooves have in the common styles, a little darker than the button face.
constexpr QPalette::ColorRole kScrollBarColourRole = QPalette::Midlight;

void setPaletteColour(QWidget &widget, QPalette::ColorRole role, QRgb rgb)
{
    QPalette palette = widget.palette();
    palette.setColor(role, QColor::fromRgb(rgb));
    widget.setPalette(palette);
}

// Every control stands where the layout table puts it, at a fixed size: no Qt layout sizes it.
// Fixed, a control also tells Qt that a new text of its own cannot move anything, so a value
// shown at each poll cycle asks its frame for no new layout (a posted event and a wake-up each).
void place(QWidget &control, const QRect &box)
{
    control.setFixedSize(box.size());
    control.move(box.topLeft());
}

QWidget *createControl(const ControlSpec &spec, QWidget &container)
{
    const QString text = spec.text.toString();
    switch (spec.kind) {
    case ControlKind::Frame: {
        auto *frame = new widgets::CaptionFrame(&container);
        frame->setTitle(text);
        frame->setCaptionColour(QColor::fromRgb(kFrameCaptionColour));
        return frame;
    }
    case ControlKind::StatusStrip: {
        auto *strip = new QFrame(&container);
        strip->setFrameShape(QFrame::NoFrame);
        strip->setAutoFillBackground(true);
        strip->setBackgroundRole(kScrollBarColourRole);
        return strip;
    }
    case ControlKind::Label:
    case ControlKind::ValueLabel:
    case ControlKind::ClockLabel: {
        // A value, new at each poll cycle, and the clock, new each second, repaint themselves
        // alone, with the same look: the status strip under the clock is not painted again.
        auto *label =
            spec.kind == ControlKind::Label ? new QLabel(text, &container) : new widgets::ValueLabel(text, &container);
        // Label texts stand at the top of their box.
        label->setAlignment(spec.alignment | Qt::AlignTop);
        label->setTextFormat(Qt::PlainText);
        return label;
    }
    case ControlKind::Box: {
        auto *box = new QFrame(&container);
        box->setFrameStyle(QFrame::Box | QFrame::Plain);
        box->setLineWidth(1);
        return box;
    }
    case ControlKind::Indicator: return new widgets::IndicatorButton(&container);
    case ControlKind::DropDownList: return new QComboBox(&container);
    case ControlKind::Button: return new QPushButton(text, &container);
    case ControlKind::TextBox: {
        auto *field = new QLineEdit(text, &container);
        field->setAlignment(spec.alignment | Qt::AlignVCenter);
        return field;
    }
    case ControlKind::OptionButton: {
        auto *option = new QRadioButton(text, &container);
        option->setChecked(spec.selected);
        return option;
    }
    case ControlKind::Spinner: {
        auto *spinner = new widgets::UpDownSpinner(&container);
        spinner->setRange(kLowestAddress, kHighestAddress);
        spinner->setValue(kLowestAddress);
        return spinner;
    }
    case ControlKind::Lamp: return new widgets::FilledShape(&container);
    case ControlKind::Line:
    case ControlKind::DottedLine: {
        auto *line = new widgets::LineShape(&container);
        line->setDotted(spec.kind == ControlKind::DottedLine);
        return line;
    }
    }
    return nullptr;
}

void applyLook(const ControlSpec &spec, QWidget &widget)
{
    // Every control gets a whole font of its own, so that a font name later set on a frame
    // changes only the frame's caption and nothing inside it.
    widget.setFont(toFont(spec.font));
    if (spec.textColour) {
        const bool field = qobject_cast<QLineEdit *>(&widget) != nullptr;
        setPaletteColour(widget, field ? QPalette::Text : QPalette::WindowText, *spec.textColour);
    }
    if (spec.backColour) {
        if (auto *lamp = qobject_cast<widgets::FilledShape *>(&widget)) {
            lamp->setFillColor(QColor::fromRgb(*spec.backColour));
        } else if (qobject_cast<QLineEdit *>(&widget)) {
            setPaletteColour(widget, QPalette::Base, *spec.backColour);
        } else {
            setPaletteColour(widget, QPalette::Window, *spec.backColour);
            widget.setAutoFillBackground(true);
        }
    }
    if (!spec.toolTip.isEmpty())
        widget.setToolTip(spec.toolTip.toString());
    // Lines and empty boxes only decorate: a screen reader has nothing to read in them.
    if (spec.kind == ControlKind::Box || spec.kind == ControlKind::Line || spec.kind == ControlKind::DottedLine)
        widgets::markDecoration(widget);
}

// The index of an array element's name, "Frame2(80)" -> 80, or -1 when the name is not one of
// `base`'s elements.
int elementIndex(const QString &name, QStringView base)
{
    if (!name.startsWith(base) || name.size() < base.size() + 3 || name.at(base.size()) != QLatin1Char('(')
        || !name.endsWith(QLatin1Char(')')))
        return -1;
    bool ok = false;
    const int index = QStringView(name).sliced(base.size() + 1, name.size() - base.size() - 2).toInt(&ok);
    return ok ? index : -1;
}

[[noreturn]] void endProcessNow()
{
    // No handler runs after the operator's OK, not even one waiting inside the event pump: the
    // process ends here, from wherever the close request came.
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}

} // namespace

MainWindow::MainWindow(MainWindowSeams seams)
    : session_(std::make_unique<core::Session>(seams.portMap, seams.serialControl)), state(session_->state),
      seams_(std::move(seams))
{
    widgets::installAccessibility();
    setObjectName(QStringLiteral("main"));
    setWindowTitle(kWindowCaption.toString());
    setWindowIcon(QIcon(QPixmap(zemtar_icon_xpm)));
    // A sizing border and a minimise button, no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(toFont(kDefaultFont));
    resize(toPixels(kClientWidthTwips), toPixels(kClientHeightTwips));

    if (seams_.messageBoxes) {
        messageBoxes_ = seams_.messageBoxes;
    } else {
        ownedMessageBoxes_ = std::make_unique<widgets::WidgetMessageBoxes>(this);
        messageBoxes_ = ownedMessageBoxes_.get();
    }
    if (seams_.clock) {
        clock_ = seams_.clock;
    } else {
        ownedClock_ = std::make_unique<Clock>();
        clock_ = ownedClock_.get();
    }

    buildControls();
    collectControls();
    wireBehaviours();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls()
{
    // The table lists every container before its contents.
    for (const ControlSpec &spec : windowLayout()) {
        QWidget *container = spec.container.isEmpty() ? this : control(spec.container);
        Q_ASSERT_X(container, "MainWindow", "a control's frame comes before it in the layout table");
        QWidget *widget = createControl(spec, *container);
        widget->setObjectName(spec.name.toString());
        if (auto *line = qobject_cast<widgets::LineShape *>(widget))
            line->setLine(toPixels(spec.line));
        else
            place(*widget, toPixels(spec.box));
        applyLook(spec, *widget);
        controls_.insert(widget->objectName(), widget);
    }

    for (const ControlSpec &spec : windowLayout()) {
        QWidget *widget = control(spec.name);
        if (spec.stacking == Stacking::Below)
            widget->lower();
        else if (spec.stacking == Stacking::Above)
            widget->raise();
    }

    for (QWidget *widget : std::as_const(controls_)) {
        if (std::find(focusOrder().begin(), focusOrder().end(), widget->objectName()) == focusOrder().end())
            widget->setFocusPolicy(Qt::NoFocus);
    }
    for (std::size_t i = 1; i < focusOrder().size(); ++i)
        setTabOrder(control(focusOrder()[i - 1]), control(focusOrder()[i]));
    control(focusOrder().front())->setFocus();

    // A screen reader reads each value, indicator and the port list as labelled by the caption
    // beside it ("Vout", "25.0V").
    for (const CaptionedControl &pair : captionedControls())
        qobject_cast<QLabel *>(control(pair.caption))->setBuddy(control(pair.control));
}

QWidget *MainWindow::control(QStringView name) const { return controls_.value(name.toString()); }

void MainWindow::collectControls()
{
    const auto collect = [this](QStringView base, auto &into) {
        using Widget = std::remove_pointer_t<typename std::remove_reference_t<decltype(into)>::mapped_type>;
        for (auto it = controls_.cbegin(); it != controls_.cend(); ++it) {
            const int index = elementIndex(it.key(), base);
            if (index >= 0)
                into[index] = qobject_cast<Widget *>(it.value());
        }
    };
    const auto single = [this](QStringView name, auto *&into) {
        using Widget = std::remove_pointer_t<std::remove_reference_t<decltype(into)>>;
        into = qobject_cast<Widget *>(control(name));
    };

    collect(u"Frame2", Frame2);
    single(u"Hint_Frame", Hint_Frame);
    collect(u"Label2", Label2);
    collect(u"Out_Label", Out_Label);
    collect(u"Label66", Label66);
    collect(u"Label7", Label7);
    collect(u"Label54", Label54);
    collect(u"Label55", Label55);
    collect(u"Mains_ULL_label", Mains_ULL_label);
    collect(u"Mains_ULN_label", Mains_ULN_label);
    single(u"ModVer_Label", ModVer_Label);
    single(u"PCDate_Label", PCDate_Label);
    single(u"PCTime_Label", PCTime_Label);
    single(u"OUT1_LED", OUT1_LED);
    single(u"OUT2_LED", OUT2_LED);
    single(u"OUT3_LED", OUT3_LED);
    single(u"OUT4_LED", OUT4_LED);
    single(u"TXD_Lamp", TXD_Lamp);
    single(u"RXD_Lamp", RXD_Lamp);
    single(u"COM_Combo", COM_Combo);
    collect(u"Cmd_Set", Cmd_Set);
    collect(u"Txt_Update", Txt_Update);
    single(u"Soft_ADDR_TextBox", Soft_ADDR_TextBox);
    single(u"Soft_ADDR_UpDown", Soft_ADDR_UpDown);
    collect(u"Option1", Option1);
    collect(u"Line9", Line9);
    single(u"Alarms_Label", Alarms_Label);
    collect(u"Label4", Label4);
    collect(u"Hint_Label", Hint_Label);
}

namespace {

// A label the layout table makes a value label.
widgets::ValueLabel &valueLabel(QLabel *label)
{
    auto *value = qobject_cast<widgets::ValueLabel *>(label);
    if (!value)
        qFatal("%s is not a value label", qPrintable(label->objectName()));
    return *value;
}

} // namespace

PollControls MainWindow::pollControls() const
{
    return {.Soft_ADDR_TextBox = *Soft_ADDR_TextBox,
        .dcLabel = valueLabel(Mains_ULN_label.at(0)),
        .voutLabel = valueLabel(Mains_ULN_label.at(16)),
        .ioutLabel = valueLabel(Mains_ULN_label.at(17)),
        .pwmOutLabel = valueLabel(Mains_ULN_label.at(9)),
        .timeLabel = valueLabel(Mains_ULL_label.at(0)),
        .multLabel = valueLabel(Mains_ULL_label.at(1)),
        .presetLabel = valueLabel(Mains_ULL_label.at(2)),
        .limitLabel = valueLabel(Mains_ULL_label.at(3)),
        .pwmSetPointLabel = valueLabel(Mains_ULL_label.at(4)),
        .ModVer_Label = valueLabel(ModVer_Label),
        .inputLeds = {OUT1_LED, OUT2_LED, OUT3_LED, OUT4_LED},
        .TXD_Lamp = *TXD_Lamp,
        .RXD_Lamp = *RXD_Lamp};
}

void MainWindow::wireBehaviours()
{
    prompts_ = std::make_unique<WindowPrompts>(Language, *messageBoxes_);
    pollView_ = std::make_unique<WindowPoll>(pollControls());
    // Each cycle is kept in the history on its way to the window's view.
    historyFeed_ = std::make_unique<core::HistoryFeed>(*pollView_, history_);
    pollCycle_ = std::make_unique<core::PollCycle>(*session_, *historyFeed_);
    // The calibration and the configuration read begin by reopening the port chosen in the list.
    const auto openSelectedPort = [this] { return portList_->Open_Selected_Port(); };
    calibration_ = std::make_unique<WindowCalibration>(*session_, *prompts_, polling_,
        CalibrationControls {.main = *this, .dcLabel = *Mains_ULN_label.at(0), .Txt_Update0 = *Txt_Update.at(0)},
        openSelectedPort);
    configurationRead_ = std::make_unique<WindowConfigurationRead>(*session_, *prompts_, polling_,
        ConfigurationReadControls {
            .main = *this, .Soft_ADDR_TextBox = *Soft_ADDR_TextBox, .TXD_Lamp = *TXD_Lamp, .RXD_Lamp = *RXD_Lamp},
        openSelectedPort);
    portList_ = std::make_unique<PortList>(*session_, *prompts_, Language, *configurationRead_, polling_, *COM_Combo,
        PortSystem {seams_.portMap, core::PortLocks(seams_.lockSystem), seams_.adapterLookup, seams_.accessGroup});
    entryFields_ = std::make_unique<EntryFields>(*Txt_Update.at(0), *Soft_ADDR_TextBox, *Soft_ADDR_UpDown);
    wireRecord();

    connect(&Sample_Timer, &core::Timer::tick, pollCycle_.get(), [this] {
        // The lamps and values a cycle changes are painted together when it ends, or a frame into
        // a cycle that waits longer (a slow or silent module).
        const widgets::RepaintHold::Scope held(repaintHold_);
        pollCycle_->run();
    });
    connect(&PCTime_Timer, &core::Timer::tick, this, &MainWindow::onPCTimeTimerTick);
    for (const auto &[index, button] : Cmd_Set)
        connect(button, &QPushButton::clicked, this, [this, i = index] { calibration_->onCmdSetClick(i); });
    // An option that becomes selected runs the language handling once, however it was selected:
    // a click, an arrow key, or a screen reader's toggle, which selects it without a click. A
    // click on the option that is already selected selects nothing new and runs it too.
    for (const auto &[index, option] : Option1) {
        connect(option, &QRadioButton::pressed, this,
            [this, button = option] { optionSelectedAtPress_ = button->isChecked(); });
        connect(option, &QRadioButton::toggled, this, [this, i = index](bool selected) {
            if (selected)
                onOption1Click(i);
        });
        connect(option, &QRadioButton::clicked, this, [this, i = index] {
            if (std::exchange(optionSelectedAtPress_, false))
                onOption1Click(i);
        });
    }
    for (widgets::IndicatorButton *led : {OUT1_LED, OUT2_LED, OUT3_LED, OUT4_LED}) {
        connect(led, &widgets::IndicatorButton::colourChanged, this, [this, led] {
            describeInput(*led);
            widgets::notifyCheckedChanged(*led); // a screen reader reads the input's state as checked
        });
    }
    // Before the start-up has chosen a language, what screen readers say follows Language as the
    // message boxes do.
    applyAccessibleTexts(isChinese(Language), [this](QStringView name) -> QWidget & { return *control(name); });
    describeInputs();
}

void MainWindow::wireRecord()
{
    AskSaveFile askSaveFile = seams_.askSaveFile;
    if (!askSaveFile) {
        // The system's dialog asks before it gives the name of a file that is there.
        askSaveFile = [this](
                          const QString &title, const QString &filter) { return askFileToSave(this, title, filter); };
    }
    record_ = std::make_unique<WindowRecord>(*this, history_, *messageBoxes_, askSaveFile, seams_.adapterLookup);
    connect(record_.get(), &WindowRecord::recordingChanged, this, &MainWindow::updateTitle);
    connect(this, &MainWindow::languageApplied, record_.get(), [this] {
        record_->applyLanguage();
        updateTitle();
    });
    trend_ = new WindowTrend(*this, record_->menu());
    calibration_->began = [this](const QString &dcText, const QString &entryText, std::int16_t Cal_Factor) {
        record_->calibrationBegan(dcText, entryText, Cal_Factor);
    };
    calibration_->ended = [this](const core::CalibrationResult &result) {
        record_->calibrationEnded(result);
        history_.addEvent(core::calibrationEvent(result));
    };
    configurationRead_->ended = [this](std::int16_t before, const core::ConfigurationResult &result) {
        history_.addEvent(core::configurationReadEvent(before, result, state.Cal_Factor));
    };
    // The keys of the context menu: Qt gives the Menu key to the focused control, which may keep
    // it (an entry field's own menu); Shift+F10 it does not give at all.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            const QWidget *focus = focusWidget() ? focusWidget() : this;
            record_->showMenu(focus->mapToGlobal(focus->rect().center()));
        });
    }
}

void MainWindow::updateTitle() { setWindowTitle(kWindowCaption.toString() + record_->titleSuffix()); }

void MainWindow::contextMenuEvent(QContextMenuEvent *event) { record_->showMenu(event->globalPos()); }

void MainWindow::describeInputs()
{
    for (widgets::IndicatorButton *led : {OUT1_LED, OUT2_LED, OUT3_LED, OUT4_LED})
        describeInput(*led);
}

void MainWindow::describeInput(widgets::IndicatorButton &led)
{
    // Setting a description tells a screen reader it changed, even when it is the same text.
    const QString description = inputStateDescription(!led.showsButtonFace(), isChinese(Language));
    if (led.accessibleDescription() != description)
        led.setAccessibleDescription(description);
}

void MainWindow::startUp()
{
    Language = kChinese;
    onOption1Click(0);
    portList_->Scan_Ports();
    warnAboutUnusablePorts();
    // Makes sure a port is open even where the selection gave up; the result is not used.
    session_->ports().Open_Port();
    core::prepareCalibrationBlock(state);
}

void MainWindow::showCentred()
{
    if (const QScreen *screen = this->screen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    show();
}

void MainWindow::warnAboutUnusablePorts()
{
    const QList<PortNote> &withoutAccess = portList_->portsWithoutAccess();
    const QList<PortNote> &staleLocks = portList_->portsWithStaleLock();
    if (withoutAccess.isEmpty() && staleLocks.isEmpty())
        return;
    // Said once, in both languages: the operator has not chosen one yet. The lines go to standard
    // error, for whoever started the tool from a terminal; the box only when no port of the list
    // opens, since a technician whose own port opens needs no word about the others.
    const widgets::Message warning = portAccessWarning(withoutAccess, staleLocks);
    const QString lines = warning.title + u'\n' + warning.text + u'\n';
    if (seams_.standardError) {
        seams_.standardError(lines);
    } else {
        std::fputs(lines.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }
    if (!portList_->anyPortOpens())
        messageBoxes_->show(warning);
}

void MainWindow::onOption1Click(int)
{
    const bool chinese = Option1.at(0)->isChecked();
    Language = chinese ? kChinese : kEnglish;
    const auto byName = [this](QStringView name) -> QWidget & { return *control(name); };
    applyCaptions(chinese, byName);
    applyAccessibleTexts(chinese, byName);
    describeInputs();
    portList_->updateToolTips(chinese);
    fitControlsToText();
    Q_EMIT languageApplied();
}

void MainWindow::fitControlsToText()
{
    for (const ControlSpec &spec : windowLayout()) {
        QWidget *widget = control(spec.name);
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            // Label texts stand at the top of their box: it grows downwards.
            if (label != PCDate_Label)
                place(*label, grownToHeight(toPixels(spec.box), lineRoom(label->font(), label->text(), label), false));
        } else if (auto *option = qobject_cast<QRadioButton *>(widget)) {
            // The circle and the caption are centred in the option's box: it grows evenly.
            QStyleOptionButton look;
            look.initFrom(option);
            const int circle = option->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &look, option);
            const int needed = std::max(circle + 1, lineRoom(option->font(), option->text(), option));
            place(*option, grownToHeight(toPixels(spec.box), needed, true));
        }
    }
    sizeDateToText();
}

void MainWindow::sizeDateToText()
{
    // The date label is sized to its text, around the middle of its design box, and kept clear of
    // the border of the box that frames it.
    static const QRect design = [] {
        const auto spec = std::find_if(windowLayout().begin(), windowLayout().end(),
            [](const ControlSpec &s) { return s.name == u"PCDate_Label"; });
        return toPixels(spec->box);
    }();
    QFrame *frame = Hint_Label.at(7);
    const int border = frame->frameWidth() + 1;
    place(*PCDate_Label,
        sizedToText(*PCDate_Label, design, frame->geometry().marginsRemoved({border, border, border, border})));
}

void MainWindow::onPCTimeTimerTick()
{
    // Date and time come from one reading of the clock: read apart, a tick at midnight could show
    // the old date with the new day's time.
    const QDateTime now = clock_->now();
    const QString date = now.toString(u"yyyy-MM-dd");
    // The date, and so the room its label needs, changes once a day.
    if (date != PCDate_Label->text()) {
        PCDate_Label->setText(date);
        sizeDateToText();
    }
    PCTime_Label->setText(now.toString(u"HH:mm:ss"));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The window is never hidden: a close request either ends the program or is cancelled.
    event->ignore();
    // While a calibration or a configuration read runs, the window is disabled and stays.
    if (!isEnabled())
        return;
    // The question can come from inside an exchange that waits for its reply; on Cancel that
    // exchange simply goes on.
    if (prompts_->exitConfirmed())
        releasePortAndEnd();
}

void MainWindow::endWithoutAsking() { releasePortAndEnd(); }

void MainWindow::releasePortAndEnd()
{
    // A record says when it stopped.
    record_->stop();
    try {
        if (session_->com1().portOpen())
            session_->com1().setPortOpen(false);
    } catch (const core::Failure &) {
        // The program ends all the same; the system closes the device with the process.
    }
    if (seams_.endProgram)
        seams_.endProgram();
    else
        endProcessNow();
}

} // namespace window
