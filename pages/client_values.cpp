/*
 * Holds one ClientValues for the whole process, created on first use.
 */
#include "pages/client_values.h"

#include <utility>

namespace pages {
namespace {
ClientValues& Storage() {
  static ClientValues values;
  return values;
}
}  // namespace

const ClientValues& Client() { return Storage(); }
// Takes no lock; references Client() returned earlier see the change.
void SetClient(ClientValues values) { Storage() = std::move(values); }

}  // namespace pages
