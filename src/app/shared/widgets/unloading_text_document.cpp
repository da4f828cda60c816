/*
 * Answers each resource request with an invalid variant, leaving its address unread.
 */
#include "shared/widgets/unloading_text_document.h"

QVariant UnloadingTextDocument::loadResource(int, const QUrl&) {
    return {};
}
