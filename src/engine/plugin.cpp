#include "engine/plugin.h"

Plugin::~Plugin() = default;
