#pragma once
// Symbols of the platform layer that other modules of the process may call.
#define PLATFORM_API __attribute__((visibility("default")))
