#pragma once

#include <QString>

/// `fileName` spelt with only the characters the hosted object storage takes in a key: ASCII letters and
/// digits, blank and ! - _ . * ' ( ) & $ @ = ; : + , ?. Accented letters lose their accents, a few Latin
/// letters are written out (ß as ss, æ as ae) and every other character, the folder separator "/" among
/// them, becomes "_"; so the extension stays as it was unless it held such characters itself.
QString storageSafeName(const QString& fileName);
