/*
 * Tells whether a document folder holds no page the server already has: each name in its page list
 * is checked by a lookup built from the control's state, and an empty list gives true.
 */
#include "control/transfer/ServerImages.h"

#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/FormLookup.h"

namespace dokarscan::control {

bool HasNoServerImages(const ControlState& state, const std::filesystem::path& docFolder) {
    const CaseStore store(caseStoreSettingsOf(state));
    const FormLookup lookup(formLookupSourcesOf(state), store);
    for (const auto& name : store.readList(docFolder / kContextFile))
        if (lookup.isExistingServerImage(docFolder / name)) return false;
    return true;
}

}  // namespace dokarscan::control
