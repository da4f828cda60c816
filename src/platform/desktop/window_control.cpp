#include "platform/desktop/window_control.h"

WindowControl::~WindowControl() = default;
