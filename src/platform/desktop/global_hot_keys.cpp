/*
 * Defines the hot key interface's destructor out of line, with default behaviour.
 */
#include "platform/desktop/global_hot_keys.h"

GlobalHotKeys::~GlobalHotKeys() = default;
