#include "window_rig.h"

#include "widgets/filled_shape.h"
#include "widgets/indicator_button.h"
#include "window/poll_view.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTest>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

// The window's look, pixel for pixel, against pictures of it kept in tests/data/window. The
// pictures were made by this program itself (the target window-pictures runs it with
// ZEMTAR_WRITE_WINDOW_PICTURES set to that folder) from the window as it was painted before its
// painting was made cheaper, so any change in how the controls paint that changes a pixel shows
// here. Each picture is compared twice: with a fresh rendering of the whole window, and with what
// the window shows on screen after the poll has changed its values one after the other, so that a
// control that repaints only part of itself, or leaves the old text behind, shows too.
//
// The rendering is made repeatable: the Fusion style, a device pixel ratio of 1, a fixed clock and
// a module with fixed registers. The fonts come from the machine, but only those that the test's
// font configuration (tests/data/fonts.conf) lets it see: Liberation Sans for "Arial", DejaVu Sans,
// WenQuanYi Micro Hei for Chinese. A machine whose fonts or Qt differ from those the pictures were
// made with skips the comparison and says why, and fails under scripts/test, which installs them.

namespace {

// Registers of the first block the poll shows: (register, value).
using Registers = QList<std::pair<int, std::uint16_t>>;

// The texts the registers below give, as the poll shows them (DC, Vout, Iout, PWM, Mult, Time,
// Preset, Limit, PWM set-point, version), written out so that a picture of other values cannot
// pass for these.
const Registers kEverydayRegisters {
    {0, 245}, {1, 12}, {2, 505}, {3, 2412}, {5, 25}, {7, 15}, {9, 75}, {11, 20}, {13, 35}, {19, 12}, {20, 0x14}};
const QStringList kEverydayTexts {QStringLiteral("24.12"), QStringLiteral("24.5V"), QStringLiteral("1.2A"),
    QStringLiteral("50.5%"), QStringLiteral("1.5"), QStringLiteral("2.5s(3.75s)"), QStringLiteral("75%(2.5V)"),
    QStringLiteral("20%((1.5)V-(3.5)V)"), QStringLiteral("35%"), QStringLiteral("V1.2")};

// Long and negative texts, wider than some of their labels, and every input on.
const Registers kExtremeRegisters {{0, 65436}, {1, 32769}, {2, 32768}, {3, 65036}, {5, 65535}, {7, 40000}, {9, 33},
    {11, 300}, {13, 100}, {19, 999}, {20, 0x1E}};
const QStringList kExtremeTexts {QStringLiteral("-5.00"), QStringLiteral("-10.0V"), QStringLiteral("-3276.7A"),
    QStringLiteral("3276.8%"), QStringLiteral("4000.0"), QStringLiteral("6553.5s(26214000s)"),
    QStringLiteral("33%(-1.7V)"), QStringLiteral("300%((-10.0)V-(10.0)V)"), QStringLiteral("100%"),
    QStringLiteral("V99.9")};

// What the window showed before the last poll: other texts of other lengths, other inputs.
const Registers kEarlierRegisters {
    {0, 1234}, {1, 5}, {2, 0}, {3, 100}, {5, 7}, {7, 123}, {9, 100}, {11, 1}, {13, 0}, {19, 7}, {20, 0x08}};

const QDateTime kClockReading(QDate(2024, 2, 29), QTime(23, 59, 58));

constexpr int kModulePort = 5;

QString picturesDir() { return QStringLiteral(ZEMTAR_WINDOW_PICTURES_DIR); }

QString writeDir() { return qEnvironmentVariable("ZEMTAR_WRITE_WINDOW_PICTURES"); }

// What the pictures depend on besides the code: Qt, the style, the fonts the window's families
// resolve to, and the fonts that can supply Chinese glyphs.
QString renderingEnvironment()
{
    QStringList lines;
    lines << QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion()));
    lines << QStringLiteral("style %1").arg(QApplication::style()->name());
    for (const QString &family : {QStringLiteral("Arial"), QStringLiteral("Arial Black"), QStringLiteral("宋体")})
        lines << QStringLiteral("%1 -> %2").arg(family, QFontInfo(QFont(family, 9)).family());
    lines << QStringLiteral("Chinese: %1").arg(QFontDatabase::families(QFontDatabase::SimplifiedChinese).join(u", "));
    return lines.join(u'\n') + u'\n';
}

// Empty when the pictures are the same; otherwise where and how they differ.
QString differences(const QImage &actualImage, const QImage &expectedImage)
{
    if (expectedImage.isNull())
        return QStringLiteral("no reference picture");
    if (actualImage.size() != expectedImage.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actualImage.width())
            .arg(actualImage.height())
            .arg(expectedImage.width())
            .arg(expectedImage.height());
    const QImage actual = actualImage.convertToFormat(QImage::Format_RGB32);
    const QImage expected = expectedImage.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    QRect where;
    QString first;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            if (a == e)
                continue;
            if (count++ == 0)
                first = QStringLiteral("first at (%1, %2): %3, expected %4")
                            .arg(x)
                            .arg(y)
                            .arg(QColor(a).name(), QColor(e).name());
            where |= QRect(x, y, 1, 1);
        }
    }
    if (count == 0)
        return {};
    return QStringLiteral("%1 pixels differ within x %2-%3, y %4-%5; %6")
        .arg(count)
        .arg(where.left())
        .arg(where.right())
        .arg(where.top())
        .arg(where.bottom())
        .arg(first);
}

// Runs the window's own poll cycle once, as a tick of its timer runs it (the cycle's repaints held
// until it ends), against the module holding these registers.
void pollOnce(WindowRig &rig, const Registers &registers)
{
    for (const auto &[index, value] : registers)
        rig.ports.module(kModulePort).setRegister(index, value);
    Q_EMIT rig.main().Sample_Timer.tick();
}

// Lets the window repaint what changed, as the event loop does between two cycles.
void repaintChanges()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The window after its start-up, on screen, with the poll and the clock stopped.
void showStill(WindowRig &rig)
{
    window::MainWindow &main = rig.main();
    main.startUp();
    main.Sample_Timer.setEnabled(false);
    main.PCTime_Timer.setEnabled(false);
    main.showCentred();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    repaintChanges();
}

// The names of the widgets that receive a paint event while it listens.
class PaintRecorder : public QObject
{
public:
    QStringList painted;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted << watched->objectName();
        return false;
    }
};

enum class Change { Text, IndicatorColour, LampColour };

enum class Shape { Lamp, Indicator };

// The control painted on its own into a picture of the given pixel ratio.
QImage paintedAlone(QWidget &control, qreal ratio)
{
    QImage image(control.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    control.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// The same control as drawRect draws it: a lamp is its fill with a window-text outline, an
// indicator its colour with an outline in the palette's dark colour.
QImage drawnByDrawRect(Shape shape, const QSize &size, const QColor &fill, const QPalette &palette, qreal ratio)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    const QRect rect(QPoint(0, 0), size);
    if (shape == Shape::Lamp) {
        painter.setPen(palette.color(QPalette::WindowText));
        painter.setBrush(fill);
    } else {
        painter.fillRect(rect, fill);
        painter.setPen(palette.color(QPalette::Active, QPalette::Dark));
    }
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    return image;
}

} // namespace

class TestWindowPixels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QVERIFY(QApplication::style());
        if (!writeDir().isEmpty()) {
            QVERIFY(QDir().mkpath(writeDir()));
            QFile file(QDir(writeDir()).filePath(QStringLiteral("environment.txt")));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(renderingEnvironment().toUtf8());
            return;
        }
        QFile file(QDir(picturesDir()).filePath(QStringLiteral("environment.txt")));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QString madeWith = QString::fromUtf8(file.readAll());
        if (madeWith != renderingEnvironment()) {
            const QString why = QStringLiteral("the pictures were made with\n%1and this machine has\n%2")
                                    .arg(madeWith, renderingEnvironment());
            // scripts/test installs what the pictures were made with: there a difference is a
            // fault, not a reason to compare nothing.
            if (qEnvironmentVariableIsSet("ZEMTAR_PICTURES_REQUIRED"))
                QFAIL(qPrintable(why));
            QSKIP(qPrintable(why));
        }
    }

    void window_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("english");
        QTest::addColumn<Registers>("registers");
        QTest::addColumn<QStringList>("texts");
        // clang-format off
        QTest::newRow("design texts") << "design" << false << Registers() << QStringList();
        QTest::newRow("Chinese, everyday values") << "chinese-everyday" << false << kEverydayRegisters
                                                  << kEverydayTexts;
        QTest::newRow("English, everyday values") << "english-everyday" << true << kEverydayRegisters
                                                  << kEverydayTexts;
        QTest::newRow("Chinese, long and negative values") << "chinese-extreme" << false << kExtremeRegisters
                                                           << kExtremeTexts;
        // clang-format on
    }
    void window()
    {
        QFETCH(QString, picture);
        QFETCH(bool, english);
        QFETCH(Registers, registers);
        QFETCH(QStringList, texts);

        WindowRig rig({kModulePort});
        rig.clock.readings = {kClockReading};
        window::MainWindow &main = rig.main();
        // The cycles and the clock run by hand here, at the moments the test chooses.
        showStill(rig);
        QCOMPARE(main.devicePixelRatio(), 1.0);
        if (english)
            QTest::mouseClick(main.Option1.at(1), Qt::LeftButton);
        repaintChanges();

        if (!registers.isEmpty()) {
            pollOnce(rig, kEarlierRegisters);
            main.onPCTimeTimerTick();
            repaintChanges();
            pollOnce(rig, registers);
            repaintChanges();
            QCOMPARE(main.pollControls().shownTexts(), texts);
        }

        const QImage rendered = main.grab().toImage();
        const QString file = picture + QStringLiteral(".png");
        if (!writeDir().isEmpty()) {
            QVERIFY(rendered.save(QDir(writeDir()).filePath(file), "PNG"));
            return;
        }
        const QImage reference(QDir(picturesDir()).filePath(file));
        const QString renderedDiffers = differences(rendered, reference);
        QVERIFY2(renderedDiffers.isEmpty(), qPrintable(QStringLiteral("rendered: ") + renderedDiffers));
        const QImage shown = main.screen()->grabWindow(main.winId()).toImage();
        const QString shownDiffers = differences(shown, reference);
        QVERIFY2(shownDiffers.isEmpty(), qPrintable(QStringLiteral("on screen: ") + shownDiffers));
    }

    // A new value, input state or lamp colour repaints that control alone: the frame, the
    // captions and the window under it are not painted again (they are what made a poll cycle
    // cost several times what it does now). The pictures above show that the look is the same.
    // The clock alone is transparent, on the box and the strip under it, which repaint with it
    // once a second.
    void aChangeRepaintsTheControlAlone_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<Change>("change");
        QTest::addColumn<QStringList>("painted");
        // clang-format off
        QTest::newRow("Mult value") << "Mains_ULL_label(1)" << Change::Text << QStringList {};
        QTest::newRow("DC value, centred") << "Mains_ULN_label(0)" << Change::Text << QStringList {};
        QTest::newRow("Vout value") << "Mains_ULN_label(16)" << Change::Text << QStringList {};
        QTest::newRow("module version, on the status strip") << "ModVer_Label" << Change::Text << QStringList {};
        QTest::newRow("clock, in its box on the status strip") << "PCTime_Label" << Change::Text << QStringList {};
        QTest::newRow("UP indicator, over its caption") << "OUT1_LED" << Change::IndicatorColour << QStringList {};
        QTest::newRow("receive lamp") << "RXD_Lamp" << Change::LampColour << QStringList {};
        // clang-format on
    }
    void aChangeRepaintsTheControlAlone()
    {
        QFETCH(QString, control);
        QFETCH(Change, change);
        QFETCH(QStringList, painted);
        if (!writeDir().isEmpty())
            QSKIP("making pictures");
        WindowRig rig({kModulePort});
        showStill(rig);
        PaintRecorder recorder;
        qApp->installEventFilter(&recorder);
        switch (change) {
        case Change::Text: rig.control<QLabel>(control)->setText(QStringLiteral("-327.67")); break;
        case Change::IndicatorColour:
            rig.control<widgets::IndicatorButton>(control)->setBackgroundColour(widgets::kGreen);
            break;
        case Change::LampColour: rig.control<widgets::FilledShape>(control)->setFillColor(widgets::kGreen); break;
        }
        repaintChanges();
        qApp->removeEventFilter(&recorder);
        painted << control;
        QCOMPARE(recorder.painted, painted);
    }

    // Lamps and indicators fill their outline by hand where drawRect would stroke it: the same
    // pixels, at every pixel ratio, for every colour they show (and a translucent one, which
    // takes drawRect's own path).
    void lampsAndIndicatorsLookAsDrawnByDrawRect_data()
    {
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<qreal>("ratio");
        const std::array shapes {std::pair {Shape::Lamp, QSize(17, 13)}, std::pair {Shape::Indicator, QSize(33, 17)}};
        const std::array fills {std::pair {"white", QColor(0xFF, 0xFF, 0xFF)},
            std::pair {"green", QColor(0x00, 0xFF, 0x00)}, std::pair {"red", QColor(0xFF, 0x00, 0x00)},
            std::pair {"translucent", QColor(0x00, 0x80, 0x00, 0x80)}};
        for (const auto &[shape, size] : shapes) {
            for (const auto &[name, fill] : fills) {
                for (const qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
                    QTest::addRow("%s %s x%.2f", shape == Shape::Lamp ? "lamp" : "indicator", name, ratio)
                        << shape << size << fill << ratio;
                }
            }
        }
        QTest::newRow("lamp of three pixels") << Shape::Lamp << QSize(3, 3) << QColor(0x00, 0xFF, 0x00) << 1.0;
        QTest::newRow("lamp too small to have an inside")
            << Shape::Lamp << QSize(2, 5) << QColor(0x00, 0xFF, 0x00) << 1.0;
    }
    void lampsAndIndicatorsLookAsDrawnByDrawRect()
    {
        QFETCH(Shape, shape);
        QFETCH(QSize, size);
        QFETCH(QColor, fill);
        QFETCH(qreal, ratio);
        std::unique_ptr<QWidget> control;
        if (shape == Shape::Lamp) {
            auto lamp = std::make_unique<widgets::FilledShape>();
            lamp->setFillColor(fill);
            control = std::move(lamp);
        } else {
            auto indicator = std::make_unique<widgets::IndicatorButton>();
            indicator->setBackgroundColour(fill);
            control = std::move(indicator);
        }
        control->resize(size);
        const QString differs =
            differences(paintedAlone(*control, ratio), drawnByDrawRect(shape, size, fill, control->palette(), ratio));
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }
};

QTEST_MAIN(TestWindowPixels)
#include "tst_window_pixels.moc"
