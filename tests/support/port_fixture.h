#pragma once

#include "core/port_map.h"
#include "virtual_module/virtual_module.h"

#include <QTemporaryDir>
#include <QTest>
#include <map>

#include <memory>

// Maps port numbers to pseudo-terminals of the test's own: COMn is the path <tempdir>/COMn, where
// a virtual module links its pty when the test adds one for that number. Numbers without a
// module map to a path that does not exist, like an absent adapter.
class PortFixture
{
public:
    PortFixture()
    {
        if (!dir_.isValid())
            qFatal("no temporary folder: %s", qPrintable(dir_.errorString()));
    }

    QString pathOf(int port) const { return dir_.filePath(QStringLiteral("COM%1").arg(port)); }

    core::PortMap portMap() const
    {
        return
            [this](int port) { return port >= core::kFirstPort && port <= core::kLastPort ? pathOf(port) : QString(); };
    }

    virtual_module::VirtualModule &addModule(int port)
    {
        auto module = std::make_unique<virtual_module::VirtualModule>();
        if (!module->open(pathOf(port)))
            qFatal("cannot open a virtual module: %s", qPrintable(module->errorString()));
        auto &ref = *module;
        modules_[port] = std::move(module);
        return ref;
    }

    virtual_module::VirtualModule &module(int port) { return *modules_.at(port); }

private:
    QTemporaryDir dir_;
    std::map<int, std::unique_ptr<virtual_module::VirtualModule>> modules_;
};
