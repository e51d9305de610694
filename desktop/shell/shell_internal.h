// Pieces of the shell library shared between its files; not for class
// libraries.
#pragma once
#include "orvane/dkprogram.h"
#include "orvane/dkstore.h"

/* The store of this process, opened on first use (NULL when it cannot be). */
DkStore *dkShellStore(void);
/* The shell library's own module handle (its resources: pages, icon). */
OvHmod dkShellModule(void);
enum { DK_SHELL_ICON_PROGRAM = 1 };

/* The shell's own pages. */
enum { DK_SHELL_PAGE_GENERAL, DK_SHELL_PAGE_PROGRAM, DK_SHELL_PAGE_SESSION, DK_SHELL_PAGE_ASSOCIATION };
DkPageId dkShellAddGeneralPage(DkObject *self, OvHwnd notebook);
DkPageId dkShellAddProgramPage(DkObject *self, OvHwnd notebook, int kind);
/* dkInsertSettingsPage's work. */
DkPageId dkShellInsertPage(DkObject *self, OvHwnd notebook, const DkPageInfo *page);

void dkShellSetObjectId(DkObject *obj, int64_t id);
/* Frees the texts and memory blocks of the object's DkProgram record. */
void dkShellReleaseProgramData(DkObject *obj);
