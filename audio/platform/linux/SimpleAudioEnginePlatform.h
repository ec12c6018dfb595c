#pragma once
// Declared with the portable audio layer; the platform's own callers may include it here.
#include "audio/SimpleAudioEnginePlatform.h"
