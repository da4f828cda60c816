#include "core/auth/auth_state_source.h"
