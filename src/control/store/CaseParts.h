#pragma once

#include "control/properties/ControlState.h"
#include "control/store/CaseCounts.h"
#include "control/store/CaseStore.h"
#include "control/store/CustomDocs.h"
#include "control/store/DocOperations.h"
#include "control/store/FormLookup.h"
#include "control/store/UseCaseMarks.h"
#include "control/store/WarehouseScope.h"

namespace dokarscan::control {

// The case store and the rules over it, wired to one control's state: the
// store's settings and the lookups' tables are read from the state at every
// use, so the state is the only copy. The form and the test fixtures build
// their parts through this one wiring.
struct CaseParts {
    explicit CaseParts(const ControlState& state);
    CaseParts(const CaseParts&) = delete;
    CaseParts& operator=(const CaseParts&) = delete;

    CaseStore store;
    FormLookup lookup;
    CustomDocs customDocs;
    DocOperations ops;
    WarehouseScope scope;
    CaseCounts counts;
    UseCaseMarks useCase;
};

}  // namespace dokarscan::control
