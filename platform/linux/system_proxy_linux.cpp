/*
 * Returns an empty string for every URL, consulting no system setting.
 */
#include "platform/system_proxy.h"

namespace platform {

std::string SystemSettingsProxyFor(const std::string& /*url*/) { return std::string(); }

}  // namespace platform
