#include "identity/windows/processor_registry.h"

#include "platform/windows/win32_handles.h"

namespace identity::windows_host {

ProcessorDescription RegistryProcessorSource::Read() const {
  const platform::win32::RegistryKey key(HKEY_LOCAL_MACHINE,
                                         "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0");
  ProcessorDescription description;
  if (!key.Open()) {
    return description;
  }
  // The identifier counts only when the name could be read: the rewriting rules read them in
  // this order and stop at the first failure.
  description.name = key.Text("ProcessorNameString");
  if (description.name) {
    description.identifier = key.Text("Identifier");
  }
  return description;
}

}  // namespace identity::windows_host
