#include "core/adapters.h"

#include <QRegularExpression>

#include <windows.h>

#include <setupapi.h>

#include <devguid.h>

namespace core {

namespace {

QString deviceProperty(HDEVINFO devices, SP_DEVINFO_DATA &device, DWORD property)
{
    wchar_t text[256] {};
    if (!::SetupDiGetDeviceRegistryPropertyW(devices, &device, property, nullptr, reinterpret_cast<BYTE *>(text),
            sizeof text - sizeof(wchar_t), nullptr))
        return {};
    return QString::fromWCharArray(text);
}

QString portNameOf(HDEVINFO devices, SP_DEVINFO_DATA &device)
{
    const HKEY key = ::SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE)
        return {};
    wchar_t name[64] {};
    DWORD size = sizeof name - sizeof(wchar_t);
    DWORD type = 0;
    const bool ok =
        ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE *>(name), &size) == ERROR_SUCCESS
        && type == REG_SZ;
    ::RegCloseKey(key);
    return ok ? QString::fromWCharArray(name) : QString();
}

// A USB adapter's instance id ends in its serial number: USB\VID_0403&PID_6001\A50285BI. An id
// that the system made up itself (it holds a '&') is no serial number.
QString serialNumberOf(HDEVINFO devices, SP_DEVINFO_DATA &device)
{
    wchar_t id[256] {};
    if (!::SetupDiGetDeviceInstanceIdW(devices, &device, id, DWORD(std::size(id) - 1), nullptr))
        return {};
    const QString instance = QString::fromWCharArray(id);
    if (!instance.startsWith(QLatin1String("USB\\"), Qt::CaseInsensitive))
        return {};
    const QString last = instance.section(QLatin1Char('\\'), -1);
    return last.contains(QLatin1Char('&')) ? QString() : last;
}

} // namespace

// The ports of the system's device database (the device class "Ports (COM & LPT)"), each under
// its own name (COMn).
QList<ListedAdapter> listSystemAdapters()
{
    QList<ListedAdapter> listed;
    const HDEVINFO devices = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE)
        return listed;
    SP_DEVINFO_DATA device {};
    device.cbSize = sizeof device;
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
        const QString name = portNameOf(devices, device);
        if (!name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
            continue; // a printer port
        listed.append({name.toUpper(),
            {deviceProperty(devices, device, SPDRP_DEVICEDESC), deviceProperty(devices, device, SPDRP_MFG),
                serialNumberOf(devices, device)}});
    }
    ::SetupDiDestroyDeviceInfoList(devices);
    return listed;
}

AdapterDetails AdapterRound::operator()(const QString &devicePath)
{
    // Only the ports' own names have an adapter in the device database.
    static const QRegularExpression comName(QStringLiteral("^COM[0-9]+$"), QRegularExpression::CaseInsensitiveOption);
    if (!comName.match(devicePath).hasMatch())
        return {};
    if (!listed_)
        listed_ = list_();
    for (const ListedAdapter &adapter : *listed_) {
        if (adapter.systemLocation.compare(devicePath, Qt::CaseInsensitive) == 0)
            return adapter.details;
    }
    return {};
}

} // namespace core
