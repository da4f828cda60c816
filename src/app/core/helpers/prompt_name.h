#pragma once

#include <QString>
#include <QStringView>

namespace PromptName {

/// A name taken from outside (an attached file, an archive member, a sheet) as a prompt shows it:
/// control characters, line and paragraph separators and bidirectional controls as visible escapes
/// ("\n", "\x1b", "\u202e") and a double quote as \", so a name can neither start a line that looks
/// like a section of the prompt, nor close the quotes it is shown in, nor reorder what follows it.
QString escaped(QStringView name);

}  // namespace PromptName
