/*
 * Builds one control state's case helpers: every helper but the store receives the store member,
 * and ops, scope and counts also receive helpers named before them.
 */
#include "control/store/CaseParts.h"

namespace dokarscan::control {

CaseParts::CaseParts(const ControlState& state)
    : store(state),
      lookup(formLookupSourcesOf(state), store),
      customDocs(store),
      ops(store, lookup, customDocs),
      scope(state.tables, store, lookup),
      counts(store, lookup, scope),
      useCase(store) {}

}  // namespace dokarscan::control
