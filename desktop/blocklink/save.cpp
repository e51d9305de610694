// DoOurSave: turns the instance data of a TN3270 object into its program
// details and has the shell save the object.
//
// Unlike the line-terminal class it always writes the details, also with an
// empty parameter string, and keeps no busy flag.
#include <string.h>

#include "blocklink_internal.h"
#include "orvane/dkclasslib.h"

int bkDoOurSave(DkObject *self) {
    DKCL_TRACE("TN3270", "tn3270_DoOurSave");
    // Templates never get details written and are not saved.
    if ((dkQueryStyle(self) & DK_STYLE_TEMPLATE) != 0) {
        return 0;
    }
    TN3270Data *t = bkData(self);
    if (t->rows == 0) {
        t->rows = BK_ROWS_DEFAULT;
    }
    if (t->cols == 0) {
        t->cols = BK_COLS_DEFAULT;
    }
    const char *title = dkQueryTitle(self);
    char params[TN3270_PARAMS_SIZE];
    bkBuildParameters(t, title, params, sizeof params);

    DkProgDetails details;
    memset(&details, 0, sizeof details);
    details.size = sizeof details;
    details.category = bkSessionCategory(t->sessionType);
    details.visibility = DK_VIS_DEFAULT;
    details.title = title;
    details.executable = bkExecutable(t->sessionType);
    details.parameters = params[0] != '\0' ? params : nullptr;
    details.placement.flags = DK_SWP_RESTORE | DK_SWP_ACTIVATE | DK_SWP_SHOW | DK_SWP_ZORDER;
    details.placement.insertBehind = DK_HWND_TOP;
    DkSetProgDetailsFn set = reinterpret_cast<DkSetProgDetailsFn>(dkResolveByName(self, "dkSetProgDetails"));
    if (set != nullptr) {
        set(self, &details);
    }
    return dkSaveImmediate(self);
}
