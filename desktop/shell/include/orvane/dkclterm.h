// Terminal-object classes: what every class library of terminal objects has
// in common, described once per library by a read-only DkclTerminal table.
//
// A terminal class derives from DkProgram, its metaclass from M_DkProgram.
// The shared code builds both from the table and supplies their common
// methods, so that a library states only its pages, its own new methods
// (DoWindowProcessing, DoOurSave) and its values:
//
//   class:     the page-insertion methods (dkclAddPage1 .. dkclAddPage4: the
//              table's page N through dkclInsertPage, its tab text in a
//              module-wide buffer of the shared code), dkRestoreState (the restore frame of dkclRestore with the
//              library's parser), dkAddSettingsPages (the parent's pages,
//              then the library's pages, each inserted first), and
//              dkAddProgramAssociationPage, dkAddProgramPage,
//              dkAddProgramSessionPage, which add nothing and return
//              DK_PAGE_REMOVED;
//   metaclass: the new method clsQueryModuleHandle (the loaded module's
//              handle, cached), dkclsQueryIconData (a resource icon of the
//              module), dkclsQueryDefaultHelp, dkclsQueryTitle and
//              dkclsInitData (the parent's, then clsQueryModuleHandle).
//
// Each of these methods prints its entry trace line with the library's
// class names and labels and the place the table gives (the library's own
// source file). The shared methods find their table from the object's
// class: the table whose class (or metaclass) the object's class is or
// derives from.
#pragma once
#include <stdint.h>
#include "orvane/dkclpage.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Method types of the new methods every terminal class has. */
typedef DkPageId (*DkclAddPageFn)(DkObject *self, OvHwnd notebook);
typedef OvHmod (*DkclClsQueryModuleHandleFn)(DkObject *cls);

/* The class data record of a terminal metaclass. */
typedef struct DkclMetaClassData {
    DkObject *classObject;
    DkToken clsQueryModuleHandle;
} DkclMetaClassData;

/* The place of a library's table, for the trace lines of the shared methods. */
#define DKCL_HERE __FILE__, __LINE__

typedef struct DkclTerminal {
    const char *sourceFile;             /* DKCL_HERE */
    int sourceLine;
    const char *className;              /* "Telnet" */
    const char *metaName;               /* "M_Telnet" */
    const char *label;                  /* "telnet_": trace labels of the class */
    const char *metaLabel;              /* "telnetM_": of the metaclass */
    const char *newClassEntry;          /* "TelnetNewClass", for the version error line */
    const char *newMetaEntry;           /* "M_TelnetNewClass" */
    int major, minor;                   /* version of both */
    DkclNewClassFn newMeta;             /* the exported metaclass entry */

    uint32_t dataSize;                  /* instance data, beginning with validSize */
    DkclParseDetailsFn parseDetails;    /* program details read at restore */
    const DkclMethod *methods;          /* the library's new methods, in table order */
    int methodCount;
    DkToken *const *methodSlots;        /* where each method's token is published */
    const DkclPageSpec *pages;          /* the pages; methods[0 .. pageCount-1] insert */
    int pageCount;                      /* them, and dkAddSettingsPages inserts the
                                           last first, each as the first tab */

    DkObject **classObject;             /* the class data: class object */
    DkCClassDataStructure *cclassData;
    DkclMetaClassData *metaData;
    DkCClassDataStructure *metaCClassData;

    const char *moduleName;             /* "HOSTLINK"; the handle is cached */
    uint32_t iconId;                    /* resource id of the class icon */
    uint32_t helpPanel;                 /* default help panel */
    const char *helpLibrary;            /* "HOSTLINK.HLP" */
    const char *title;                  /* answer of dkclsQueryTitle */
} DkclTerminal;

/* The page-insertion methods: page N of the object's table. */
enum { DKCL_MAX_PAGES = 4 };
DkPageId dkclAddPage1(DkObject *self, OvHwnd notebook);
DkPageId dkclAddPage2(DkObject *self, OvHwnd notebook);
DkPageId dkclAddPage3(DkObject *self, OvHwnd notebook);
DkPageId dkclAddPage4(DkObject *self, OvHwnd notebook);

/* Create (first call) or return the class and the metaclass of t; the
 * errors are those of dkclNewClass. The class's tokens are published in
 * t->methodSlots and the class object in *t->classObject; the metaclass's
 * in t->metaData. */
DkObject *dkclNewTerminalClass(const DkclTerminal *t, int major, int minor);
DkObject *dkclNewTerminalMetaclass(const DkclTerminal *t, int major, int minor);

/* The module handle of t, the same cached value clsQueryModuleHandle
 * answers (looked up by name when not cached yet), without calling the
 * method. */
OvHmod dkclTerminalModule(const DkclTerminal *t);

#ifdef __cplusplus
}
#endif
