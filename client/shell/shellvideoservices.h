#pragma once
#include "shell/shellvideoactions.h"
#include "shell/shellvideomenus.h"
#include "shell/shellvideosettings.h"
#include "shell/shellvideowindows.h"
#include "video/core/videoservices.h"

// What the video layer asks of the program, each role answered by its own adapter.
class CShellVideoServices : public CVideoServices,
                            public CShellVideoSettings,
                            public CShellVideoWindows,
                            public CShellVideoActions,
                            public CShellVideoMenus {};
