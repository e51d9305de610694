// hostlink: the desktop class library of line-mode terminal objects.
//
// Resident name "hostlink", description "Telnet Class Library"; loaded by the
// desktop shell as libhostlink.so (module name "HOSTLINK").
//
// Exports (by name; the ordinal column is the order of the module's table):
//   1 TelnetNewClass       create or return the class Telnet
//   2 M_TelnetNewClass     create or return the metaclass M_Telnet
//   3 TelnetClassData      the class object and one token per new method
//   4 TelnetCClassData     the parent's method table, the instance-data token
//   5 M_TelnetClassData    the metaclass object, token of clsQueryModuleHandle
//   6 M_TelnetCClassData   as 4, for the metaclass
//
// A Telnet object keeps its settings only in its program details: the
// executable "HOSTTERM.EXE" (text session) or "HOSTTERMW.EXE" (windowed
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
    TN_HOST_SIZE = 100,
    TN_TERMTYPE_SIZE = 12,
    TN_PORT_SIZE = 20,
    TN_CODEPAGE_SIZE = 9,
    TN_CONFIGFILE_SIZE = 9,
    TN_LOGFILE_SIZE = 260,
    TN_TRACEFILE_SIZE = 260,
    TN_ENVIRONMENT_SIZE = 100,
    /* The parameter string with every field at its longest stays under 900
     * characters; it is built without cutting. */
    TN_PARAMS_SIZE = 1024,
};

/* Session types and the shell's session categories they map to. */
enum { TN_SESSION_WINDOWED_CLIENT = 0, TN_SESSION_TEXT_WINDOW = 1, TN_SESSION_FULL_SCREEN = 2 };

/* Instance data of one Telnet object. */
typedef struct TelnetData {
    uint32_t validSize;                     /* 0 until initialised, then sizeof(TelnetData) */
    char host[TN_HOST_SIZE];                /* remote host, no blanks */
    char termType[TN_TERMTYPE_SIZE];        /* terminal type; empty = client's default */
    char port[TN_PORT_SIZE];                /* remote port as typed */
    int32_t rows;                           /* screen rows; 0 = not set (25) */
    int32_t cols;                           /* screen columns; 0 = not set (80) */
    int32_t sessionType;                    /* TN_SESSION_* */
    char codePage[TN_CODEPAGE_SIZE];        /* translation table name */
    char configFile[TN_CONFIGFILE_SIZE];    /* client configuration file */
    char logFile[TN_LOGFILE_SIZE];
    char traceFile[TN_TRACEFILE_SIZE];
    int32_t keyboard;                       /* country keyboard 1..15; 0 = not set */
    char environment[TN_ENVIRONMENT_SIZE];  /* "NAME=value" settings separated by ";" */
} TelnetData;

/* Method types of the new methods, in method-table order. */
typedef DkclAddPageFn TelnetAddPageFn;
typedef DkclDoWindowProcessingFn TelnetDoWindowProcessingFn;
typedef DkclDoOurSaveFn TelnetDoOurSaveFn;
typedef DkclClsQueryModuleHandleFn TelnetClsQueryModuleHandleFn;

typedef struct TelnetClassDataStructure {
    DkObject *classObject;
    DkToken AddTelnetNoteBookPage1;
    DkToken AddTelnetNoteBookPage2;
    DkToken AddTelnetNoteBookPage3;
    DkToken DoWindowProcessing;
    DkToken DoOurSave;
} TelnetClassDataStructure;

/* The metaclass object and the token of clsQueryModuleHandle. */
typedef DkclMetaClassData M_TelnetClassDataStructure;

extern TelnetClassDataStructure TelnetClassData;
extern DkCClassDataStructure TelnetCClassData;
extern M_TelnetClassDataStructure M_TelnetClassData;
extern DkCClassDataStructure M_TelnetCClassData;

enum { TELNET_MAJOR = 1, TELNET_MINOR = 2 };
/* Create (first call) or return the class objects. Major 0 or 1 and minor 0
 * to 2 are accepted; NULL after a raised runtime error (bad version 20079,
 * no class manager 20149, parent 20219, metaclass 20229). */
DkObject *TelnetNewClass(int major, int minor);
DkObject *M_TelnetNewClass(int major, int minor);

/* The resident name and description of the module. */
extern const char hostlinkResidentName[];
extern const char hostlinkDescription[];

#ifdef __cplusplus
}
#endif
