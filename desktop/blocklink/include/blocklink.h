// blocklink: the desktop class library of 3270 terminal objects.
//
// Resident name "blocklink", description "TN3270 Class Library"; loaded by
// the desktop shell as libblocklink.so (module name "BLOCKLINK").
//
// Exports (by name; the ordinal column is the order of the module's table):
//   1 TN3270NewClass       create or return the class TN3270
//   2 M_TN3270NewClass     create or return the metaclass M_TN3270
//   3 TN3270ClassData      the class object and one token per new method
//   4 TN3270CClassData     the parent's method table, the instance-data token
//   5 M_TN3270ClassData    the metaclass object, token of clsQueryModuleHandle
//   6 M_TN3270CClassData   as 4, for the metaclass
//
// A TN3270 object keeps its settings only in its program details: the
// executable "BLOCKTERM.EXE" (text session) or "BLOCKTERMW.EXE" (windowed
// client), the session category, and the parameter string, which is parsed
// back into the instance data on every restore.
#pragma once
#include <stdint.h>
#include "orvane/dkclterm.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Field sizes, NUL included. */
enum {
    TN3270_HOST_SIZE = 100,
    TN3270_PORT_SIZE = 20,
    TN3270_TRANSLATION_SIZE = 14,
    TN3270_TITLE_PIECE = 19,     /* characters of the title in "-t" */
    /* The longest parameter string has about 215 characters. */
    TN3270_PARAMS_SIZE = 256,
};

/* Session types. 0 (a fresh record) acts as the windowed client. */
enum { TN3270_SESSION_WINDOWED_CLIENT = 1, TN3270_SESSION_TEXT_WINDOW = 2, TN3270_SESSION_FULL_SCREEN = 3 };

/* Instance data of one TN3270 object. Flags are 0 or 1. */
typedef struct TN3270Data {
    uint32_t validSize;                         /* 0 until initialised, then sizeof(TN3270Data) */
    char host[TN3270_HOST_SIZE];                /* remote host name or address */
    char port[TN3270_PORT_SIZE];                /* remote port (the page allows 4 digits) */
    int32_t rows;                               /* screen rows; 0 = not set (24) */
    int32_t cols;                               /* screen columns; 0 = not set (80) */
    int32_t sessionType;                        /* TN3270_SESSION_* */
    char translation[TN3270_TRANSLATION_SIZE];  /* translation table (the page allows 12) */
    uint32_t extendedDataStream;
    uint32_t squareBrackets;
    uint32_t noBell;
    uint32_t keepScreenSize;
} TN3270Data;

/* Method types of the new methods, in method-table order. */
typedef DkclAddPageFn TN3270AddPageFn;
typedef DkclDoWindowProcessingFn TN3270DoWindowProcessingFn;
typedef DkclDoOurSaveFn TN3270DoOurSaveFn;
typedef DkclClsQueryModuleHandleFn TN3270ClsQueryModuleHandleFn;

typedef struct TN3270ClassDataStructure {
    DkObject *classObject;
    DkToken AddTN3270NoteBookPage1;
    DkToken AddTN3270NoteBookPage2;
    DkToken DoWindowProcessing;
    DkToken DoOurSave;
} TN3270ClassDataStructure;

/* The metaclass object and the token of clsQueryModuleHandle. */
typedef DkclMetaClassData M_TN3270ClassDataStructure;

extern TN3270ClassDataStructure TN3270ClassData;
extern DkCClassDataStructure TN3270CClassData;
extern M_TN3270ClassDataStructure M_TN3270ClassData;
extern DkCClassDataStructure M_TN3270CClassData;

enum { TN3270_MAJOR = 1, TN3270_MINOR = 2 };
/* Create (first call) or return the class objects. Major 0 or 1 and minor 0
 * to 2 are accepted; NULL after a raised runtime error (bad version 20079,
 * no class manager 20149, parent 20219, metaclass 20229). */
DkObject *TN3270NewClass(int major, int minor);
DkObject *M_TN3270NewClass(int major, int minor);

/* The resident name and description of the module. */
extern const char blocklinkResidentName[];
extern const char blocklinkDescription[];

#ifdef __cplusplus
}
#endif
