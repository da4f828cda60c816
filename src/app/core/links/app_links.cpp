#include "core/links/app_links.h"
