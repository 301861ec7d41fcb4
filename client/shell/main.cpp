#include <windows.h>
#include "shell/clientapp.h"
#include "shell/shellservices.h"

namespace {
// The client program: the application with the program's services.
class CVexraApp : public CClientApp {
protected:
    void InstallServices() override { InstallProgramServices(); }
    void RemoveServices() override { RemoveProgramServices(); }
};
}  // namespace

// The one application object; InitInstance runs the client and returns FALSE, so the exit follows.
static CVexraApp theApp;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) { return AfxWinMain(instance); }
