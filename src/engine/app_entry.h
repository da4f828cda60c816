#pragma once

class Engine;

/// The function libApp exports under kAppEntrySymbol; the host calls it once on the UI thread.
using AppEntryFunction = void (*)(Engine*);

inline constexpr char kAppEntrySymbol[] = "quilloxAppMain";
