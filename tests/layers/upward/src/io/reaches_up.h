#pragma once

// An io header that reaches up into links: the layers check must name it.
#include "links/link_list.h"
