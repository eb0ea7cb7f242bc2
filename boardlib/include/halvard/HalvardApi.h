#pragma once
// Symbols of libhalvard.so that a host may use; everything else stays inside.
#ifndef HALVARD_API
#define HALVARD_API __attribute__((visibility("default")))
#endif
