#include "shared/utils/random_nickname_generator.h"

#include <QRandomGenerator>

#include <array>
#include <cstdint>
#include <random>

namespace {

constexpr std::array<const char*, 10> kColours = {"Red",    "Blue", "Green", "Yellow", "Purple",
                                                  "Orange", "Pink", "Black", "White",  "Cyan"};
constexpr std::array<const char*, 10> kAnimals = {"Monkey", "Tiger", "Lion",  "Bear",  "Wolf",
                                                  "Fox",    "Eagle", "Shark", "Panda", "Koala"};

// FNV-1a (32 bit): unlike qHash it is not seeded per process, so a seed keeps its nickname across runs.
std::uint32_t fnv1a(const QByteArray& bytes) {
    std::uint32_t hash = 2166136261u;
    for (const char byte : bytes) {
        hash ^= static_cast<std::uint8_t>(byte);
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace

QString RandomNicknameGenerator::generate(std::optional<QString> seed) {
    std::mt19937 engine(seed ? fnv1a(seed->toUtf8()) : QRandomGenerator::global()->generate());
    // Plain modulo: std::uniform_int_distribution draws differently from one standard library to the next.
    const char* colour = kColours[engine() % kColours.size()];
    const char* animal = kAnimals[engine() % kAnimals.size()];
    return QLatin1String(colour) + u' ' + QLatin1String(animal);
}
