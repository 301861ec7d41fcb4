#pragma once

// Registers every common control class a dialog template or wrapper of the client may name
// (InitCommonControlsEx), once per process. Windows registers only what is asked for, so a
// template naming an unregistered class fails to load; the control wrappers and the dialog
// code call it before they create a window.
void EnsureCommonControls();
