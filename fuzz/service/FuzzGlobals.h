#pragma once
// The link-message fuzz programs need the program-wide objects of the mail engine and below
// (the service's own, its TLS listener among them, stay unused).
#include "mailengine/FuzzGlobals.h"
