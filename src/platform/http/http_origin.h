#pragma once

class QUrl;

/// Whether both addresses share scheme, host and port (the scheme's default port when none is given).
bool isSameOrigin(const QUrl& left, const QUrl& right);
