/*
 * Both bodies are empty, so calling them has no effect.
 */
#include "shared/utils/haptic_utils.h"

void HapticUtils::lightFeedback() {}

void HapticUtils::heavyFeedback() {}
