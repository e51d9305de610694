// Resource ids of the shell library's own module ("ORVANE_DESKTOP").
#pragma once

enum {
    DK_DLG_SETTINGS = 10,       /* notebook frame */
    DK_CTL_NOTEBOOK = 11,
    DK_DLG_GENERAL = 20,        /* title */
    DK_CTL_TITLE = 21,
    DK_DLG_PROGRAM = 30,        /* executable, parameters, start-up directory */
    DK_CTL_EXECUTABLE = 31,
    DK_CTL_PARAMETERS = 32,
    DK_CTL_STARTDIR = 33,
    DK_DLG_SESSION = 40,        /* session category */
    DK_CTL_FULLSCREEN = 41,
    DK_CTL_TEXTWINDOW = 42,
    DK_CTL_GRAPHICAL = 43,
    DK_DLG_ASSOCIATION = 50,
    DK_STR_GENERAL = 60,        /* tab texts */
    DK_STR_PROGRAM = 61,
    DK_STR_SESSION = 62,
    DK_STR_ASSOCIATION = 63,
};

/* Fields of the program page, in characters with the NUL: its entry fields
 * take one less. */
enum {
    DK_EXECUTABLE_SIZE = 260,   /* path and file name */
    DK_PARAMETERS_SIZE = 1024,
    DK_STARTDIR_SIZE = 260      /* working directory */
};
