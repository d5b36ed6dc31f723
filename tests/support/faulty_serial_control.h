#pragma once

#include "link/serial_control.h"
#include "ui/toolkit/failure.h"

#include <QMap>
#include <QSet>
#include <QString>

// Wraps a real serial control and makes chosen property accesses fail, for the failures a pty
// cannot produce on demand: failAt("setOutput", 1) makes the first setOutput fail.
class FaultySerialControl : public modlink::SerialControl
{
public:
    explicit FaultySerialControl(modlink::SerialControl &real) : real_(real) { }

    void failAt(const QString &property, int nthCall)
    {
        failures_.insert(property + QLatin1Char('#') + QString::number(nthCall));
    }
    int calls(const QString &property) const { return calls_.value(property); }

    void setCommPort(int port) override
    {
        check(QStringLiteral("setCommPort"));
        real_.setCommPort(port);
    }
    int commPort() const override { return real_.commPort(); }
    bool portOpen() override
    {
        check(QStringLiteral("portOpen"));
        return real_.portOpen();
    }
    void setPortOpen(bool open) override
    {
        check(QStringLiteral("setPortOpen"));
        real_.setPortOpen(open);
    }
    void setSettings(const QString &s) override
    {
        check(QStringLiteral("setSettings"));
        real_.setSettings(s);
    }
    void setInputLen(int n) override
    {
        check(QStringLiteral("setInputLen"));
        real_.setInputLen(n);
    }
    void setRThreshold(int n) override
    {
        check(QStringLiteral("setRThreshold"));
        real_.setRThreshold(n);
    }
    int inBufferCount() override
    {
        check(QStringLiteral("inBufferCount"));
        return real_.inBufferCount();
    }
    void setInBufferCount(int n) override
    {
        check(QStringLiteral("setInBufferCount"));
        real_.setInBufferCount(n);
    }
    void setOutput(const QByteArray &b) override
    {
        check(QStringLiteral("setOutput"));
        real_.setOutput(b);
    }
    QByteArray input() override
    {
        check(QStringLiteral("input"));
        return real_.input();
    }

private:
    void check(const QString &property)
    {
        const int n = ++calls_[property];
        if (failures_.contains(property + QLatin1Char('#') + QString::number(n)))
            throw toolkit::Failure(modlink::kPortGone, QStringLiteral("injected failure of %1").arg(property));
    }

    modlink::SerialControl &real_;
    QSet<QString> failures_;
    QMap<QString, int> calls_;
};
