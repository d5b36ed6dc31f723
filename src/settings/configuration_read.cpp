#include "settings/configuration_read.h"

// Placeholder bodies: the configuration read is being written.
namespace settings {

ConfigurationRead::ConfigurationRead(modlink::ModuleState &, modlink::SerialControl &, modlink::Transactions &,
                                     modlink::PortSelection &, toolkit::MessageBoxes &, toolkit::Timer &,
                                     toolkit::Timer &, const ConfigurationReadControls &, QObject *parent)
    : QObject(parent)
{
}
void ConfigurationRead::Read_Command_Click() {}
void ConfigurationRead::EditConfig_Value() {}

} // namespace settings
