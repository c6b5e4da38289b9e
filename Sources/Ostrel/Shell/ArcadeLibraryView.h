// The shell pieces the games share: the controller input bar, the saloon pictures and the colours.
#pragma once

#include "Shell/GameInputBar.h"
#include "Shell/Theme.h"
#include "Shell/WesternArt.h"
