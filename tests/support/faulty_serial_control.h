#pragma once

#include "core/failure.h"
#include "core/serial_control.h"

#include <QList>
#include <QMap>

// Wraps a real serial control and makes chosen accesses fail, for the failures a pty cannot
// produce on demand. Failures are named by the access, and placed in time by what happens:
// failNext(Access::Output) fails the next send; failAfter(Access::Discard, Access::Output) fails
// the first discard of the input that comes after the next send (even a failed one).
class FaultySerialControl : public core::SerialControl
{
public:
    enum class Access {
        SetCommPort,
        ReadPortOpen, // portOpen()
        Open, // setPortOpen(true)
        Close, // setPortOpen(false)
        Settings,
        InputLen,
        RThreshold,
        InBufferCount, // inBufferCount()
        Discard, // setInBufferCount(0)
        Output,
        Input,
    };

    explicit FaultySerialControl(core::SerialControl &real) : real_(real) { }

    // The next `times` accesses of this kind fail.
    void failNext(Access access, int times = 1) { pending_[access] += times; }
    // The first access of kind `access` after the next access of kind `after` fails.
    void failAfter(Access access, Access after) { armedBy_.append({after, access}); }

    void setCommPort(int port) override
    {
        check(Access::SetCommPort);
        real_.setCommPort(port);
    }
    int commPort() const override { return real_.commPort(); }
    bool portOpen() override
    {
        check(Access::ReadPortOpen);
        return real_.portOpen();
    }
    void setPortOpen(bool open) override
    {
        check(open ? Access::Open : Access::Close);
        real_.setPortOpen(open);
    }
    void setSettings(const QString &s) override
    {
        check(Access::Settings);
        real_.setSettings(s);
    }
    void setInputLen(int n) override
    {
        check(Access::InputLen);
        real_.setInputLen(n);
    }
    void setRThreshold(int n) override
    {
        check(Access::RThreshold);
        real_.setRThreshold(n);
    }
    int inBufferCount() override
    {
        check(Access::InBufferCount);
        return real_.inBufferCount();
    }
    void setInBufferCount(int n) override
    {
        check(Access::Discard);
        real_.setInBufferCount(n);
    }
    void setOutput(const QByteArray &b) override
    {
        check(Access::Output);
        real_.setOutput(b);
    }
    QByteArray input() override
    {
        check(Access::Input);
        return real_.input();
    }
    QByteArray peekInput() override { return real_.peekInput(); }

private:
    void check(Access access)
    {
        const bool fail = pending_.value(access) > 0;
        if (fail)
            --pending_[access];
        for (qsizetype i = 0; i < armedBy_.size();) {
            if (armedBy_[i].first == access) {
                ++pending_[armedBy_[i].second];
                armedBy_.removeAt(i);
            } else {
                ++i;
            }
        }
        if (fail)
            throw core::Failure(core::kPortGone, QStringLiteral("injected failure"));
    }

    core::SerialControl &real_;
    QMap<Access, int> pending_;
    QList<std::pair<Access, Access>> armedBy_; // (after, access)
};
