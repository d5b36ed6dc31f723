#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// A sysfs tree of the test's own, laid out as the kernel lays out USB serial adapters:
//   class/tty/<tty>/device -> devices/usb1/<usb>/<usb>:1.0/<tty>   (latency_timer for ftdi_sio)
//   devices/usb1/<usb>/<usb>:1.0/<tty>/driver -> bus/usb-serial/drivers/<driver>
//   devices/usb1/<usb>/{idVendor,serial}
class SysfsFixture
{
public:
    SysfsFixture()
    {
        if (!dir_.isValid())
            qFatal("no temporary folder: %s", qPrintable(dir_.errorString()));
    }

    ~SysfsFixture()
    {
        if (exported_)
            qunsetenv("ZEMTAR_SYSFS_ROOT");
    }

    QString root() const { return dir_.path(); }

    // zemtar-cli processes started from now on read this tree in place of /sys.
    void exportToPrograms()
    {
        qputenv("ZEMTAR_SYSFS_ROOT", QFile::encodeName(root()));
        exported_ = true;
    }

    // Plugs in an adapter at USB position `usb` ("1-1") that the kernel names `tty`.
    void plug(const QString &tty, const QString &usb, const QString &driver, const QString &serialNumber,
        std::optional<int> latencyTimerMs = std::nullopt)
    {
        const QString usbDevice = root() + QStringLiteral("/devices/usb1/") + usb;
        const QString port = usbDevice + u'/' + usb + QStringLiteral(":1.0/") + tty;
        const QString drivers = root() + QStringLiteral("/bus/usb-serial/drivers/") + driver;
        const QString classEntry = root() + QStringLiteral("/class/tty/") + tty;
        if (!QDir().mkpath(port) || !QDir().mkpath(drivers) || !QDir().mkpath(classEntry))
            qFatal("cannot make the sysfs fixture");
        write(usbDevice + QStringLiteral("/idVendor"), QStringLiteral("0403"));
        if (!serialNumber.isEmpty())
            write(usbDevice + QStringLiteral("/serial"), serialNumber);
        if (latencyTimerMs)
            write(port + QStringLiteral("/latency_timer"), QString::number(*latencyTimerMs));
        if (!QFile::link(drivers, port + QStringLiteral("/driver"))
            || !QFile::link(port, classEntry + QStringLiteral("/device")))
            qFatal("cannot link the sysfs fixture");
    }

    // The adapter goes away: its tty and its USB device.
    void unplug(const QString &tty, const QString &usb)
    {
        QDir(root() + QStringLiteral("/class/tty/") + tty).removeRecursively();
        QDir(root() + QStringLiteral("/devices/usb1/") + usb).removeRecursively();
    }

private:
    static void write(const QString &path, const QString &text)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write((text + u'\n').toUtf8()) < 0)
            qFatal("cannot write %s", qPrintable(path));
    }

    QTemporaryDir dir_;
    bool exported_ = false;
};
