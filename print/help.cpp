// Help for the settings dialog: a help instance made from the module's help
// table and the help library, tied to the dialog window, and destroyed with
// it. Every failure is shown in a message box titled "InitHelp"; the dialog
// then works without help.
#include "spbui.h"

extern "C" {

OvHelp InitHelp(OvHmod mod, OvHwnd hwnd, const char *helpFile, const char *helpTitle,
                uint32_t helpTableId) {
    OvHelpInit init = {};
    init.tableModule = mod;
    init.tableId = helpTableId;
    init.library = helpFile;
    init.title = helpTitle;
    init.flags = 0;  // panel numbers not shown
    OvHelp help = 0;
    OvRc rc = ovHelpCreate(&init, &help);
    if (rc == OV_OK) {
        if (!ovHelpAssociate(help, hwnd)) {
            wprintf("InitHelp", "ovHelpAssociate failed!\n");
            ovHelpDestroy(help);
            return 0;
        }
        return help;
    }
    const char *file = helpFile != nullptr ? helpFile : "";
    switch (rc) {
    case OV_HERR_LIB_OPEN:
        wprintf("InitHelp", "Could not open %s", file);
        break;
    case OV_HERR_LIB_FORMAT:
    case OV_HERR_LIB_VERSION:
    case OV_HERR_LIB_CORRUPT:
    case OV_HERR_LIB_EMPTY:
        wprintf("InitHelp", "Invalid help file %s", file);
        break;
    default:
        wprintf("InitHelp", "ovHelpCreate failed: rc=%lu\n", (unsigned long)rc);
        break;
    }
    return 0;
}

void TermHelp(OvHwnd hwnd) {
    OvHelp help = ovHelpQueryTied(hwnd);
    if (help != 0) {
        ovHelpDestroy(help);
    }
}

}  // extern "C"
