#include "engine/stream_handler.h"

StreamHandler::~StreamHandler() = default;
