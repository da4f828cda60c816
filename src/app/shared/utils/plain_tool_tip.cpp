#include "shared/utils/plain_tool_tip.h"

#include <QTextDocument>

QString plainToolTip(const QString& text) {
    // A tooltip decides by itself whether its text is rich; escaping alone would show a plain text's
    // entities as written, so only a text that would be read as markup is converted.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}
