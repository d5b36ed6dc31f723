/*
 * Drives window::WindowPrompts through a table of prompts, languages and answers, and checks each
 * message box the prompts hand to the scripted boxes. everyMessage_data builds one row per case:
 * the prompt to call, the Language string given to the prompts, the port a port failure names, the
 * answer the boxes return, the message expected on screen and the bool expected back. everyMessage
 * gives a ScriptedMessageBoxes that one answer and builds the prompts over it. It then calls the
 * single method the row names and compares the one shown message field by field, then the returned
 * value.
 */
#include "scripted_message_boxes.h"

#include "window/window_prompts.h"

#include <QTest>

using widgets::Message;
using widgets::MessageAnswer;
using widgets::MessageButtons;
using widgets::MessageIcon;

namespace {

// One value per case the table exercises; the three Configuration values all go to
// configurationReadEnded, each with a different core::ConfigurationOutcome.
enum class Prompt {
    RetryCommand, // a calibration command got no reply
    PortOpenFailed, // the chosen port cannot be opened
    CalibrationPortFailed, // a calibration step cannot open the port
    ConfigurationReadError,
    ConfigurationComplete,
    ConfigurationNoConnection,
    Exit,
};

// The three outcome texts of the configuration read are followed by a carriage return and a line
// feed.
const QString kLineEnd = QStringLiteral("\r\n");

// Builds n ASCII spaces so the padding in the expected texts reads as a count: blanks(7) yields
// seven spaces, blanks(0) an empty string.
QString blanks(int n) { return QString(n, QLatin1Char(' ')); }

// The full-width exclamation and question marks, spelt by their code points so that an ASCII
// mark in their place shows.
const QString kBang = QStringLiteral("\uFF01");
const QString kQuestion = QStringLiteral("\uFF1F");

} // namespace

// Prompt and the two widget types are registered so they can be table columns; QFETCH and
// addColumn need every column type known to the meta-type system.
Q_DECLARE_METATYPE(Prompt)
Q_DECLARE_METATYPE(widgets::MessageAnswer)
Q_DECLARE_METATYPE(widgets::Message)

// Every message the tool shows, in both languages, as the window's prompts put it on screen
// through the message boxes: text (blanks and full-width marks included), title, icon, buttons,
// and what the operator's answer does. The texts are written out here, apart from the tool's own
// table of messages.
class TestMessages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyMessage_data()
    {
        QTest::addColumn<Prompt>("prompt");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("port"); // the port a port failure names
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<Message>("message");
        QTest::addColumn<bool>("result"); // what the prompt tells its caller: retry, or exit

        const QString chinese = QStringLiteral("Chinese");
        const QString english = QStringLiteral("English");
        // Fixes the Warning icon so most rows differ only in text, title and buttons; the
        // completion message is built without it because its icon is None.
        const auto warning = [](const QString &text, const QString &title, MessageButtons buttons) {
            return Message {text, title, MessageIcon::Warning, buttons};
        };

        // With this message Retry must return true and Cancel false, which the caller takes as
        // whether to send the command again.
        const Message commandChinese =
            warning(QStringLiteral("通讯失败") + kBang, QStringLiteral("写入错误"), MessageButtons::RetryCancel);
        const Message commandEnglish =
            warning(QStringLiteral("The COM error!"), QStringLiteral("Error"), MessageButtons::RetryCancel);
        QTest::newRow("command, Chinese, Retry")
            << Prompt::RetryCommand << chinese << 0 << MessageAnswer::Retry << commandChinese << true;
        QTest::newRow("command, Chinese, Cancel")
            << Prompt::RetryCommand << chinese << 0 << MessageAnswer::Cancel << commandChinese << false;
        QTest::newRow("command, English, Retry")
            << Prompt::RetryCommand << english << 0 << MessageAnswer::Retry << commandEnglish << true;
        QTest::newRow("command, English, Cancel")
            << Prompt::RetryCommand << english << 0 << MessageAnswer::Cancel << commandEnglish << false;
        // Chinese only when Language is exactly "Chinese".
        QTest::newRow("command, Language \"chinese\"") << Prompt::RetryCommand << QStringLiteral("chinese") << 0
                                                       << MessageAnswer::Cancel << commandEnglish << false;
        // A null Language also gets English, like the lower-case spelling above, so any value but
        // the exact string falls to English in these rows.
        QTest::newRow("command, Language empty")
            << Prompt::RetryCommand << QString() << 0 << MessageAnswer::Cancel << commandEnglish << false;

        // "Com" (capital C), the port number without leading zeros, the message, seven blanks.
        const auto portChinese = [](int port) {
            return Message {QStringLiteral("Com%1打开错误").arg(port) + kBang + blanks(7), QStringLiteral("错误"),
                MessageIcon::Warning, MessageButtons::Ok};
        };
        const Message portEnglish =
            warning(QStringLiteral("The COM can't open!"), QStringLiteral("Error"), MessageButtons::Ok);
        QTest::newRow("port 3, Chinese") << Prompt::PortOpenFailed << chinese << 3 << MessageAnswer::Ok
                                         << portChinese(3) << false;
        QTest::newRow("port 16, Chinese")
            << Prompt::PortOpenFailed << chinese << 16 << MessageAnswer::Ok << portChinese(16) << false;
        // The number goes into the text as given, with no check for an empty selection: port 0
        // yields Com0打开错误, the full-width mark and seven blanks.
        QTest::newRow("nothing selected: port 0, Chinese")
            << Prompt::PortOpenFailed << chinese << 0 << MessageAnswer::Ok << portChinese(0) << false;
        QTest::newRow("port 3, English") << Prompt::PortOpenFailed << english << 3 << MessageAnswer::Ok << portEnglish
                                         << false;

        const Message calibrationPortChinese =
            warning(QStringLiteral("COM口打开错误") + kBang + blanks(7), QStringLiteral("错误"), MessageButtons::Ok);
        QTest::newRow("calibration port, Chinese")
            << Prompt::CalibrationPortFailed << chinese << 0 << MessageAnswer::Ok << calibrationPortChinese << false;
        // The English calibration failure expects the same message as the English port failure, so
        // only the Chinese texts tell the two apart.
        QTest::newRow("calibration port, English")
            << Prompt::CalibrationPortFailed << english << 0 << MessageAnswer::Ok << portEnglish << false;

        // The configuration read speaks Chinese in both languages.
        const Message readError = warning(blanks(4) + QStringLiteral("读配置错误") + kBang + blanks(13) + kLineEnd,
            QStringLiteral("读配置错误"), MessageButtons::RetryCancel);
        // The only message here with no icon; its OK answer must still give false.
        const Message complete {blanks(5) + QStringLiteral("读配置完成") + kBang + blanks(5) + kLineEnd,
            QStringLiteral("完成"), MessageIcon::None, MessageButtons::Ok};
        const Message noConnection =
            warning(blanks(6) + QStringLiteral("通讯不能正常连接") + kBang + blanks(11) + kLineEnd,
                QStringLiteral("通讯失败"), MessageButtons::RetryCancel);
        // Each configuration row is added once per language with the same expected message, so a
        // Language-dependent text in these prompts fails one of the pair.
        for (const QString &language : {chinese, english}) {
            // addRow takes a printf-style format, so the language goes in as Latin-1 bytes; in
            // outlives each addRow call that reads its constData.
            const QByteArray in = language.toLatin1();
            QTest::addRow("read error, Retry (%s)", in.constData())
                << Prompt::ConfigurationReadError << language << 0 << MessageAnswer::Retry << readError << true;
            QTest::addRow("read error, Cancel (%s)", in.constData())
                << Prompt::ConfigurationReadError << language << 0 << MessageAnswer::Cancel << readError << false;
            QTest::addRow("read complete (%s)", in.constData())
                << Prompt::ConfigurationComplete << language << 0 << MessageAnswer::Ok << complete << false;
            QTest::addRow("no connection, Retry (%s)", in.constData())
                << Prompt::ConfigurationNoConnection << language << 0 << MessageAnswer::Retry << noConnection << true;
            QTest::addRow("no connection, Cancel (%s)", in.constData())
                << Prompt::ConfigurationNoConnection << language << 0 << MessageAnswer::Cancel << noConnection << false;
        }

        // Two blanks between the two characters of the Chinese title.
        const Message exitChinese {QStringLiteral("你确信退出ZEMTAR吗") + kQuestion,
            QStringLiteral("警") + blanks(2) + QStringLiteral("告"), MessageIcon::Information,
            MessageButtons::OkCancel};
        const Message exitEnglish {QStringLiteral("Are you sure to exit ZEMTAR?"), QStringLiteral("Warn"),
            MessageIcon::Information, MessageButtons::OkCancel};
        // For the exit question OK must return true and Cancel false; the caller uses the value to
        // decide whether the program ends.
        QTest::newRow("exit, Chinese, OK") << Prompt::Exit << chinese << 0 << MessageAnswer::Ok << exitChinese << true;
        QTest::newRow("exit, Chinese, Cancel")
            << Prompt::Exit << chinese << 0 << MessageAnswer::Cancel << exitChinese << false;
        QTest::newRow("exit, English, OK") << Prompt::Exit << english << 0 << MessageAnswer::Ok << exitEnglish << true;
        QTest::newRow("exit, English, Cancel")
            << Prompt::Exit << english << 0 << MessageAnswer::Cancel << exitEnglish << false;
    }
    void everyMessage()
    {
        QFETCH(Prompt, prompt);
        QFETCH(QString, language);
        QFETCH(int, port);
        QFETCH(MessageAnswer, answer);
        QFETCH(Message, message);
        QFETCH(bool, result);
        ScriptedMessageBoxes boxes;
        boxes.answers = {answer};
        // The prompts get the row's language and show every box through boxes, which answers the
        // first box with the row's answer.
        window::WindowPrompts prompts(language, boxes);

        // told stays false for the two port failures, whose methods return nothing here, so those
        // rows all expect false.
        bool told = false;
        switch (prompt) {
        case Prompt::RetryCommand: told = prompts.retryUnansweredCommand(); break;
        // The port is narrowed to std::uint8_t; the rows use 0, 3 and 16, all within that range.
        case Prompt::PortOpenFailed: prompts.portOpenFailed(std::uint8_t(port)); break;
        case Prompt::CalibrationPortFailed: prompts.calibrationPortFailed(); break;
        case Prompt::ConfigurationReadError:
            told = prompts.configurationReadEnded(core::ConfigurationOutcome::ReadError);
            break;
        case Prompt::ConfigurationComplete:
            told = prompts.configurationReadEnded(core::ConfigurationOutcome::Complete);
            break;
        case Prompt::ConfigurationNoConnection:
            told = prompts.configurationReadEnded(core::ConfigurationOutcome::CommunicationFailure);
            break;
        case Prompt::Exit: told = prompts.exitConfirmed(); break;
        }

        // Exactly one box per prompt: a prompt that shows a second box, or none, fails here before
        // any field is compared.
        QCOMPARE(boxes.shown.size(), 1);
        const Message &shown = boxes.shown.first().message;
        // Comparing each field on its own makes a failure point at the text, title, icon or
        // buttons, with blanks and full-width marks shown in the mismatch.
        QCOMPARE(shown.text, message.text);
        QCOMPARE(shown.title, message.title);
        QCOMPARE(shown.icon, message.icon);
        QCOMPARE(shown.buttons, message.buttons);
        QCOMPARE(told, result);
    }
};

// The table needs no widgets of its own, so the tests run under a non-GUI application object.
QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
