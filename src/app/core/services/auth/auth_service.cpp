#include "core/services/auth/auth_service.h"
