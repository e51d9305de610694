// Settings-notebook scripts of dkshell (see notescript.cpp for the lines).
#pragma once
#include "orvane/dkprogram.h"

/* Opens the object's notebook and acts on it as the script file at path
 * says, then closes it. 0 on success; 1 when the file cannot be read, the
 * notebook cannot be opened or a line was refused (reported on stderr). */
int dkshellRunSettingsScript(DkObject *obj, const char *path);
/* Opens the object's notebook and closes it at once, so the pages it
 * creates apply their defaults and save them. 0 on success, 1 (reported)
 * when the notebook cannot be opened. */
int dkshellApplyPageDefaults(DkObject *obj);
