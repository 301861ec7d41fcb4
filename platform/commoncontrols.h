#pragma once

// Registers the common control classes once per process (InitCommonControlsEx); every control
// wrapper calls it before it creates a window.
void EnsureCommonControls();
