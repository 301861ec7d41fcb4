#pragma once

// Installs the program's answers into the libraries that ask for them (toolkit, video, device windows,
// menus) and the realtime registry's reads into the device trees; once, at start-up.
void InstallProgramServices();
void RemoveProgramServices();
