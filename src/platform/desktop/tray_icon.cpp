/*
 * Defines the tray interface's destructor out of line, with default behaviour.
 */
#include "platform/desktop/tray_icon.h"

TrayIcon::~TrayIcon() = default;
