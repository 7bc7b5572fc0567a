// Translated dialogs: texts of a built dialog, and the template font of every dialog of the tool.
#pragma once

#include "AfxWin.h"

// Translates the window's caption and the text of each direct child that has one.
void LocalizeDialog(CWnd* pWnd);

// Loads the template nIDTemplate with the translated "MS Sans Serif/8" face; nPointSize 0 takes the
// translated size as well, another value replaces it. FALSE when there is no such template.
BOOL LocPrepareTemplate(CDialogTemplate& dlgTemplate, UINT nIDTemplate, int nPointSize = 0);

// The run of every dialog of the tool: the prepared template, a modal run without a parent.
// -1 when the template cannot be loaded.
INT_PTR LocDoModal(CDialog& dlg, UINT nIDTemplate, int nPointSize = 0);
