#pragma once

// The title of a dialog from the application's language file (the line keyed by the dialog's id, cut to
// fit kLangTitleSize), as the dialog's translation takes it, without making the dialog: a panel names
// its pages in the tree before it makes them. Empty without one.
void LangDialogTitle(int dialogId, char* title);
