#pragma once

// A links header that includes from a folder that is in no layer: the check must name it.
#include "nowhere/thing.h"
