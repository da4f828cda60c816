#pragma once

/// The font families the theme names. The headline face is a free display serif standing in for the
/// commercial face the design was drawn with.
namespace ZunoFonts {
constexpr char kLexend[] = "Lexend";
constexpr char kHeadline[] = "Playfair Display";
constexpr char kSpaceGrotesk[] = "Space Grotesk";
/// The recipe screens' face for typed values; bundled only when the build found it.
constexpr char kChewy[] = "Chewy";

/// Registers the bundled font files with the application once; later calls do nothing.
void load();
}  // namespace ZunoFonts
