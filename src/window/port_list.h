#pragma once

#include "core/adapters.h"
#include "core/node_access.h"
#include "core/port_locks.h"
#include "core/port_map.h"

#include <QList>
#include <QObject>

class QComboBox;

namespace core {
class Session;
} // namespace core

namespace window {

struct PortNote;
class WindowConfigurationRead;
class WindowPrompts;
class Polling;

// What the port list needs to know of the PC besides its ports: the device node of each port
// number, the lock files that may hold a port, the adapters behind the nodes, and the group that
// may open a node this user may not.
struct PortSystem
{
    core::PortMap portMap;
    core::PortLocks locks;
    core::AdapterLookup adapters;
    core::AccessGroupLookup accessGroup = core::accessGroupOf;
};

// The port list COM_Combo: filled once at start-up with the usable ports, the last one opened and
// selected, and the operator's choice of a port, which reopens it, starts the configuration read
// once after a failed start-up selection, and starts the poll and the clock. Each entry's tooltip
// names its device node and the adapter behind it.
class PortList : public QObject
{
    Q_OBJECT
public:
    // Texts follow `Language`, which the window keeps.
    PortList(core::Session &session, WindowPrompts &prompts, const QString &Language,
        WindowConfigurationRead &configurationRead, Polling &polling, QComboBox &COM_Combo, PortSystem system,
        QObject *parent = nullptr);
    ~PortList() override;

    // Probes ports 1 to 16, lists the usable ones and selects the last that opens. Notes the
    // ports that this user cannot use: device nodes without access, and ports held by the stale
    // lock file of a program that has ended (those are listed, as in use).
    void Scan_Ports();
    const QList<PortNote> &portsWithoutAccess() const { return withoutAccess_; }
    const QList<PortNote> &portsWithStaleLock() const { return staleLocks_; }
    // Whether the scan found a port that opens.
    bool anyPortOpens() const { return anyPortOpens_; }
    // The tooltips of the entries in the chosen language.
    void updateToolTips(bool chinese);
    void Select_Last_Port();
    // Reopens the port named in the list; tells the operator when it cannot.
    bool Open_Selected_Port();
    // The selection event of COM_Combo: the operator chose an entry, or the start-up selected one.
    void onPortListSelection();

    // The start-up selection opened a port, or a later choice has started the configuration read
    // that a failed start-up leaves for the first choice of a port other than 1.
    bool Port_Ready = false;

protected:
    // Runs a held choice once the list is enabled again.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Sets the list's text; an entry equal to it without regard to case is selected, and the
    // selection event runs before this returns.
    void setListText(const QString &text);
    void onOperatorChoice();
    void runPendingChoice();

    core::Session &session_;
    WindowPrompts &prompts_;
    const QString &language_;
    WindowConfigurationRead &configurationRead_;
    Polling &polling_;
    QComboBox &combo_;
    PortSystem system_;
    QList<PortNote> withoutAccess_;
    QList<PortNote> staleLocks_;
    bool anyPortOpens_ = false;
    bool choicePending_ = false;
};

} // namespace window
