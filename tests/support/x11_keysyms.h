#pragma once

#include <cstdint>

/// The X keysyms the tests press through XTest.
namespace Keysym {
constexpr std::uint32_t kReturn = 0xff0d;
constexpr std::uint32_t kEscape = 0xff1b;
constexpr std::uint32_t kEnd = 0xff57;
constexpr std::uint32_t kKeypadEnter = 0xff8d;
constexpr std::uint32_t kF5 = 0xffc2;
constexpr std::uint32_t kShiftL = 0xffe1;
constexpr std::uint32_t kControlL = 0xffe3;
constexpr std::uint32_t kCapsLock = 0xffe5;
constexpr std::uint32_t kSuperL = 0xffeb;
}  // namespace Keysym
