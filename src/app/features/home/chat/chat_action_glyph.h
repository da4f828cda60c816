#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

/// The pictures of the chat bubble's actions.
enum class ChatActionGlyph { copyMarkdown, copyText, saveMessage, buildingBlock };

/// Draws `glyph` filling `box` in `color`.
void paintChatActionGlyph(QPainter& painter, ChatActionGlyph glyph, const QRectF& box, const QColor& color);
